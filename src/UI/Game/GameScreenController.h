#pragma once

#include "Core/GameState.h"
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Component.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"
#include "Systems/NightFlow.h"
#include "Systems/ReadNodeStore.h"
#include "Systems/ReaderTiming.h"
#include "Systems/SaveService.h"
#include "Systems/StagingMap.h"
#include "Systems/StoryMigrations.h"
#include "UI/Game/DialogueBox.h"
#include "UI/Game/NightViews.h"
#include "UI/Game/ReaderDriver.h"
#include "UI/Game/ScreenSettings.h"
#include "UI/Theme.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::UI {

class HistoryPanel;
class NightOpening;
class PrototypeAudioController;
class SessionHistory;
class SettingsPanel;
class UnsavedState;

// Drives the game scene for one night: the night itself (the run's state, the story, the
// saves, the end of the night) is a Systems::NightFlow; this draws what it says through the
// scene's views, forwards the taps to it, saves when the app leaves the foreground, and
// offers pause and quit. The next night starts by loading the game scene again.
//
// A tap anywhere (TapScreen), on continue or on a choice finishes a line that is being
// revealed; the choices then are ready. The one tap that follows within a moment
// (RevealDebounceSeconds) is dropped, so a double tap cannot finish a line and skip it at
// once. A found clue or a moved meter shows in a short toast. A night opened at its first
// line opens with its title card (NightOpening); pause and leaving are the LeaveDialog's, the
// end of the night is drawn on the NightEndPanel.
//
// The reader's comforts: a history of the lines read in this run (a button beside pause, a
// drag up or the wheel on the dialogue box, the pause menu); auto, which goes on by itself
// once a line is complete and silent; skip, which goes through the lines this device has
// read before (both a ReaderDriver's); and the settings panel in the pause menu, applied to
// the line on screen (ScreenSettings). A tap, an opened panel or focus loss turns auto and
// skip off (the tap does nothing else).
//
// The public fields are the scene's bindings, read and never set by the code; each may be
// left empty and its part of the behaviour is then skipped. Must not be copied.
class GameScreenController : public Engine::Component {
public:
    // Entry k-1 holds night k; an empty entry is a night without a file.
    std::vector<std::shared_ptr<const Engine::TextAsset>> narrativeNights;
    Engine::Ref<DialogueBox> dialogue;
    Engine::Ref<Scenery> scenery;
    Engine::Ref<NightHeader> header;
    Engine::Ref<Engine::Button> continueButton;
    Engine::Ref<PrototypeAudioController> prototypeAudio;
    Engine::Ref<ChoiceList> choices;
    Engine::Ref<NightEndPanel> settlement;
    Engine::Ref<LeaveDialog> leave;
    Engine::Ref<ChangeToast> toast;
    Engine::Ref<ReaderBar> readerBar;
    Engine::Ref<HistoryPanel> historyPanel;
    Engine::Ref<SettingsPanel> settingsPanel;          // opened from the pause panel
    std::shared_ptr<Systems::ReadNodeStore> readNodes; // none: no line counts as read
    std::shared_ptr<SessionHistory> history;           // none: the screen keeps one of its own
    std::shared_ptr<UnsavedState> unsaved;             // none: a new screen always reads the save
    // The save slot the run is continued from and saved to; unbound, nothing is saved.
    std::shared_ptr<Systems::SaveService> saveService;
    // The nights' story version and the migrations the save service applies; a new run is
    // stamped with the version, and the read lines follow the renames. None: version 1.
    std::shared_ptr<const Systems::StoryMigrations> storyMigrations;
    Engine::Ref<NoticeCard> notice;             // about the save; hidden while there is nothing to say
    Engine::Ref<NightOpening> opening;          // the night's title card over its first line
    Engine::Ref<ScreenSettings> screenSettings; // none: every text at the standard size

    // Name of the single upgrade-area button offered when every catalogue piece is owned.
    static constexpr const char* NoUpgradeButtonName = NightEndPanel::NoUpgradeButtonName;
    // After a tap finished a line, how long further taps on continue and the choices wait.
    static constexpr double RevealDebounceSeconds = Systems::ReaderTiming::RevealDebounceSeconds;
    static constexpr double ToastSeconds = ChangeToast::Seconds; // and ToastSecondsPerLine a line
    static constexpr double ToastSecondsPerLine = ChangeToast::SecondsPerLine;
    static constexpr double VoiceRetrySeconds = DialogueBox::VoiceRetrySeconds;

    // The continue button: completes a reveal, else goes on or closes the night.
    void Advance();
    // A tap outside the controls: completes a reveal, else goes on where continue is offered
    // (never on a choice node, and never into the end of the night).
    void TapScreen();
    // A tap on a choice: completes a reveal, else takes the choice.
    void TapChoice(const std::string& choiceId);
    void TogglePause();
    // The pause panel's question asks for the save first; leaving saves again.
    LeaveDialog::Saving SaveBeforeLeaving();
    void Leave(LeaveDialog::Way way);
    // The settlement panel's buttons: a piece picked, nothing to pick, and on.
    void SelectUpgrade(const std::string& equipmentId);
    void CompleteNightWithoutUpgrade();
    void CompleteSettlement();

    void OpenHistory();
    void OpenSettings();
    // The settings panel changed: applied to the line on screen.
    void ApplySettingsChange();
    // Each switches its mode on or off (the other off) and stores it as the mode a night
    // opens with.
    void ToggleAuto() { _reader.Toggle(ReaderDriver::Mode::Auto, Open(), Closed()); }
    void ToggleSkip() { _reader.Toggle(ReaderDriver::Mode::Skip, Open(), Closed()); }
    ReaderDriver::Mode ReaderMode() const { return _reader.CurrentMode(); }

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;
    std::unique_ptr<Engine::Component> Clone() const override { return nullptr; }

private:
    void ShowStartFailure(std::string_view error);
    void ApplyPresentationSettings(const ScreenSettings::Applied& applied);
    void RenderCurrentNode();
    void ReleaseVoice();
    // The flow's log in the screen's, and what its saves changed on screen.
    void Forward();
    // True when the state is saved (or there is nothing to save).
    bool SaveCheckpoint();
    void WatchDeferredStoreError();
    void ShowError(std::string_view error);
    // What a step changed: the story update's notice gone, the save's said, the next node.
    void AfterStep(const Systems::Standing& before);

    void CloseNight();
    void ShowSettled(const std::optional<Systems::SettledView>& settled);

    // Continues as the continue button does once no reveal is running: into the end of the
    // night at a terminal node, else the next node.
    void GoOn();
    void ReaderStep();
    bool PanelOpen() const;
    bool Closed() const { return _flow && _flow->Closed(); }
    bool Open() const { return _flow && _flow->HasSession() && !Closed(); }
    const Narrative::EventNode* Line() const;
    Core::GameState* CurrentState() const { return _flow ? _flow->State() : nullptr; }

    std::unique_ptr<Systems::NightFlow> _flow;
    bool _isTerminal{false};
    bool _storeRefusing{false}; // the storage's deferred error was set at the last look
    ReaderDriver _reader;
    float _captionSize{Theme::Type::Caption}; // the player's text size, for the labels made later
    Systems::TextSize _textSize{Systems::TextSize::Standard};
};

} // namespace Quietwick::UI
