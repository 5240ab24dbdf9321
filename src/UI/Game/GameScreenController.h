#pragma once

#include "Core/GameState.h"
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Audio/AudioClip.h"
#include "Engine/Scene/Component.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/ScrollView.h"
#include "Narrative/NarrativeData.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/NightFlow.h"
#include "Systems/ReadNodeStore.h"
#include "Systems/SaveService.h"
#include "Systems/StagingMap.h"
#include "Systems/StoryMigrations.h"
#include "UI/Game/NightViews.h"
#include "UI/Game/ReaderControls.h"
#include "UI/Theme.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::UI {

class EndingSequence;
class HistoryPanel;
class PrototypeAudioController;
class SceneStage;
class SessionHistory;
class SoundscapeController;
class SettingsPanel;
class SettlementReceipt;
class TypewriterText;
class UnsavedState;

// One entry of the game screen's portrait list: the id nodes name and its picture. A picture
// bound by asset path is decoded the first time a node shows it, so opening the screen does
// not pay for every portrait of the game.
struct PortraitBinding {
    std::string id;
    std::optional<Engine::Picture> sprite; // none (and no asset to load): the portrait is hidden
    std::string spriteAsset;               // loaded into sprite on first use when sprite is none
};

// Drives the game scene for one night: the night itself (the run's state, the story, the
// saves, the end of the night) is a Systems::NightFlow; this draws what it says, forwards the
// taps to it, saves when the app leaves the foreground, and offers pause and quit. The next
// night starts by loading the game scene again.
//
// A tap anywhere (TapScreen), on continue or on a choice finishes a line that is being
// revealed; the choices then are ready. The one tap that follows within a moment
// (RevealDebounceSeconds) is dropped, so a double tap cannot finish a line and skip it at
// once. A found clue or a moved meter shows in a short toast.
//
// The reader's comforts: a history of the lines read in this run (a button beside pause, a
// drag up or the wheel on the dialogue box, the pause menu); auto, which goes on by itself
// once a line is complete and silent; skip, which goes through the lines this device has
// read before; and the settings panel in the pause menu, applied to the line on screen. A
// tap, an opened panel or focus loss turns auto and skip off (the tap does nothing else).
// Every node shown is marked read, and the read set is written with the checkpoints.
//
// The public fields are the scene's bindings, read and never set by the code; each may be
// left empty and its part of the behaviour is then skipped. Must not be copied.
class GameScreenController : public Engine::Component {
public:
    // Entry k-1 holds night k; an empty entry is a night without a file.
    std::vector<std::shared_ptr<const Engine::TextAsset>> narrativeNights;
    std::vector<PortraitBinding> portraits;
    Engine::Ref<Engine::Label> dialogueText;
    Engine::Ref<Engine::Label> speakerText;
    Engine::Ref<Engine::Label> statsText;
    Engine::Ref<Engine::Label> nightText;
    Engine::Ref<Engine::Button> continueButton;
    Engine::Ref<TypewriterText> typewriter;
    Engine::Ref<Engine::Image> characterImage;
    Engine::Ref<PrototypeAudioController> prototypeAudio;
    Engine::Ref<SoundscapeController> soundscape;
    Engine::Ref<ChoiceList> choices;
    Engine::Ref<NightEndPanel> settlement;
    Engine::Ref<Engine::GameObject> pausePanel;
    Engine::Ref<Engine::GameObject> quitConfirmationPanel;
    Engine::Ref<Engine::Button> pauseButton;    // not clickable while the night is closing
    Engine::Ref<Engine::GameObject> lineMarker; // shown once the line is complete
    Engine::Ref<ChangeToast> toast;
    Engine::Ref<Engine::Button> historyButton; // like pause, not clickable while the night is closing
    Engine::Ref<Engine::Button> autoButton;    // the reading modes, marked while on
    Engine::Ref<Engine::Button> skipButton;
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
    // A small card for the player about the save (not saving, a damaged save kept); hidden
    // while there is nothing to say.
    Engine::Ref<NoticeCard> notice;
    // The quit confirmation's question, which says whether the progress is saved; the panel
    // also asks before going back to the menu from a night whose progress is not saved.
    Engine::Ref<Engine::Label> quitConfirmationText;
    Engine::Ref<Engine::Label> quitConfirmationTitle;
    Engine::Ref<Engine::Button> confirmQuitButton;
    // The picture layers: the scene, the figure in it, the atmosphere, the night's title card.
    Engine::Ref<SceneStage> stage;
    std::shared_ptr<const Systems::StagingMap> staging; // none: every line in the default store
    Engine::Ref<EndingSequence> endingSequence;         // an ending told before its archive entry

    // Name of the single upgrade-area button offered when every catalogue piece is owned.
    static constexpr const char* NoUpgradeButtonName = NightEndPanel::NoUpgradeButtonName;
    // After a tap finished a line, how long further taps on continue and the choices wait.
    static constexpr double RevealDebounceSeconds = 0.25;
    static constexpr double ToastSeconds = ChangeToast::Seconds; // and ToastSecondsPerLine a line
    static constexpr double ToastSecondsPerLine = ChangeToast::SecondsPerLine;
    // How often a line whose voice was not there yet looks for it again.
    static constexpr double VoiceRetrySeconds = 0.25;

    // The continue button: completes a reveal, else goes on or closes the night.
    void Advance();
    // A tap outside the controls: completes a reveal, else goes on where continue is offered
    // (never on a choice node, and never into the end of the night).
    void TapScreen();
    void TogglePause();
    void ResumeGame();
    void ShowQuitConfirmation();
    void CancelQuit();
    void QuitGame();
    void ReturnToMenu();
    // The pause menu's 返回主菜单: goes at once when the progress is saved, else asks first.
    void RequestReturnToMenu();
    // The confirmation's confirm button: quits, or goes back to the menu when that was asked.
    void ConfirmLeave();
    // Hides the notice about the save until it has something new to say.
    void DismissNotice();
    // The settlement panel's continue button.
    void CompleteSettlement();

    void OpenHistory();
    void CloseHistory();
    void OpenSettings();
    // Each switches its mode on or off (the other off) and stores it as the mode a night
    // opens with.
    void ToggleAuto();
    void ToggleSkip();
    ReaderControls::Mode ReaderMode() const { return _reader.CurrentMode(); }

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;
    std::unique_ptr<Engine::Component> Clone() const override { return nullptr; }

private:
    void InitializeSession();
    void ShowStartFailure(std::string_view error);
    void StartHeldLine();
    void ApplyPresentationSettings();
    void RenderCurrentNode();
    void RenderCharacter(const Narrative::EventNode* node);
    void PlayNodeFeedback(const Narrative::EventNode* node);
    void ReleaseDialogueVoice();
    void LookForLateVoice();
    void SelectChoice(const std::string& choiceId);
    // The flow's log in the screen's, and what its saves changed on screen.
    void Forward();
    // True when the state is saved (or there is nothing to save).
    bool SaveCheckpoint();
    void ShowSaveNotice();
    void ShowStats(const Core::GameState& state);
    void WatchDeferredStoreError();
    void ShowError(std::string_view error);

    void CloseNight();
    void SelectUpgrade(const std::string& equipmentId);
    void CompleteNightWithoutUpgrade();
    void ShowSettled(const Systems::SettledView& settled);

    void CompleteReveal();
    void RefreshLineMarker();
    bool HoldsTapBack();
    void TapChoice(const std::string& choiceId);
    // Continues as the continue button does once no reveal is running: into the end of the
    // night at a terminal node, else the next node.
    void GoOn();
    void ReaderStep();
    ReaderLine CurrentLine() const;
    bool PanelOpen() const;
    void StoreReaderMode();
    void RefreshReaderButtons();
    void ApplySettingsChange();
    bool Closed() const { return _flow && _flow->Closed(); }
    Core::GameState* CurrentState() const { return _flow ? _flow->State() : nullptr; }

    std::unique_ptr<Systems::NightFlow> _flow;
    bool _isTerminal{false};
    std::string _lastRenderedNodeId;
    bool _leavingForMenu{false};        // the confirmation asks about the menu, not quitting
    bool _holdNextLine{false};          // the line about to render is under the title card
    bool _lineHeldForTitle{false};      // the line on screen waits for the title card to go
    bool _storeRefusing{false};         // the storage's deferred error was set at the last look
    Engine::AudioClip _activeVoiceClip; // empty when the node has none
    double _revealCompletedAt{-1.0e9};  // realtime of the last tap that finished a line
    bool _tapHeldBack{false};           // the one tap after it was dropped already
    ReaderControls _reader;
    bool _offersChoices{false};
    bool _lineRead{false}; // the node on screen had been read before this showing
    std::size_t _lineCharacters{0};
    std::int32_t _textSpeed{1}; // auto's pace, from the settings
    bool _autoWaitsForVoice{true};
    bool _voiceAwaited{false}; // the line on screen had no voice yet; looked for while it appears
    double _voiceRetryAt{0};
    float _bodySize{Theme::Type::Body}; // the player's text size, for the labels made later
    float _captionSize{Theme::Type::Caption};
};

} // namespace Quietwick::UI
