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
#include "Systems/ReadNodeStore.h"
#include "Systems/SaveService.h"
#include "Systems/StagingMap.h"
#include "Systems/StoryMigrations.h"
#include "UI/ReaderControls.h"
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

// Drives the game scene for one night: obtains the run's state (new or saved, by the launch
// mode), starts the night's story session, renders its current node, moves the story on,
// saves after every step and when the app leaves the foreground, offers pause and quit,
// and closes the night on the settlement panel (settlement and upgrade, an ending, or the
// end of a replayed chapter). The next night starts by loading the game scene again.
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
    Engine::Ref<Engine::GameObject> choicesRoot;
    Engine::Ref<Engine::Button> choiceButtonTemplate;
    Engine::Ref<Engine::GameObject> settlementPanel;
    Engine::Ref<Engine::Label> settlementSummary;
    Engine::Ref<Engine::GameObject> upgradeRoot;
    Engine::Ref<Engine::Button> upgradeButtonTemplate;
    Engine::Ref<Engine::Button> settlementContinueButton;
    Engine::Ref<Engine::GameObject> pausePanel;
    Engine::Ref<Engine::GameObject> quitConfirmationPanel;
    Engine::Ref<Engine::Button> pauseButton;          // not clickable while the night is closing
    Engine::Ref<Engine::ScrollView> choiceScroll;     // shown from its top at every node
    Engine::Ref<Engine::ScrollView> summaryScroll;    // likewise for the end-of-night summary
    Engine::Ref<SettlementReceipt> settlementReceipt; // draws the summary as the shift's receipt
    Engine::Ref<Engine::GameObject> lineMarker;       // shown once the line is complete
    Engine::Ref<Engine::GameObject> toast;
    Engine::Ref<Engine::Label> toastText;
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
    // A small line for the player about the save (not saving, a damaged save kept);
    // hidden while there is nothing to say.
    Engine::Ref<Engine::Label> noticeText;
    Engine::Ref<Engine::GameObject> notice; // the card around noticeText, with its dismiss button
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
    static constexpr const char* NoUpgradeButtonName = "Upgrade_None";
    // After a tap finished a line, how long further taps on continue and the choices wait.
    static constexpr double RevealDebounceSeconds = 0.25;
    static constexpr double ToastSeconds = 2.0; // and ToastSecondsPerLine for each of its lines
    static constexpr double ToastSecondsPerLine = 1.0;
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
    Core::GameState CreateOrLoadState();
    // The night the state stands on, resumed; false with the reason when it cannot open.
    bool TryOpenNight(std::string& error);
    // A continued save whose night does not open: its backup, when that opens.
    bool TryOpenBackupNight(std::string& error);
    void LogRuleFaults(const Narrative::NarrativeDatabase& database);
    void StartHeldLine();
    // What loading changed for a story update: the old file kept, the log, the player's line.
    std::string_view ReportStoryUpdate();
    void ShowStoryUpdateNotice(std::string_view line);
    void DismissStoryUpdateNotice();
    bool TryPassTakenChoice(const Narrative::EventNode& node, std::string_view choiceId);
    void ShowStartFailure(std::string_view error);
    void KeepUnreadMainAside();
    void ApplyPresentationSettings();
    void RenderCurrentNode();
    void RenderCharacter(const Narrative::EventNode* node);
    void PlayNodeFeedback(const Narrative::EventNode* node);
    void ReleaseDialogueVoice();
    void LookForLateVoice();
    void CreateChoiceButton(const Narrative::ChoiceData& choice);
    void SelectChoice(const std::string& choiceId);
    // True when the state is saved (or there is nothing to save).
    bool SaveCheckpoint();
    void ShowSaveNotice();
    void ShowNoticeCard(const std::string& text);
    void ShowStats(const Core::GameState& state);
    void WatchDeferredStoreError();
    void ClearChoices();
    void ShowError(std::string_view error);
    static void SetButtonLabel(Engine::Button* button, std::string_view label);

    void ShowSettlement();
    void RenderUpgradeCandidates();
    void SelectUpgrade(const std::string& equipmentId);
    void CompleteNightWithoutUpgrade();
    void FinishSettledNight(std::string_view acquiredLine, std::int32_t completedNight);
    std::int32_t BoundNightCount() const;
    void ClearUpgradeButtons();
    void ShowEnding();
    void ShowChapterReplayComplete();

    // What a step may change that the toast reports.
    struct Standing {
        std::int32_t money{0};
        std::int32_t sanity{0};
        std::int32_t anomaly{0};
        std::size_t clues{0};
    };
    Standing CurrentStanding() const;
    void ShowChangeToast(const Standing& before);
    void CompleteReveal();
    void RefreshLineMarker();
    bool HoldsTapBack();
    void TapChoice(const std::string& choiceId);
    void DropUpgradePrompt();
    static std::string UpgradeName(const std::string& equipmentId);

    // Continues as the continue button does once no reveal is running: into the end of the
    // night at a terminal node, else the next node.
    void GoOn();
    void ReaderStep();
    ReaderLine CurrentLine() const;
    bool PanelOpen() const;
    void StoreReaderMode();
    void RefreshReaderButtons();
    void ApplySettingsChange();
    void RebuildHistory(const Narrative::NarrativeDatabase& currentNight);
    void MarkCurrentNodeRead();

    Core::GameState* CurrentState() const;
    Engine::Button* CopyButton(const Engine::Button& original, Engine::GameObject& parent, std::string name);

    std::vector<Engine::Ref<Engine::Button>> _spawnedChoices;
    std::vector<Engine::Ref<Engine::Button>> _spawnedUpgrades;
    // The session walks the night's nodes and the state in place, so both are declared
    // before it and outlive it.
    std::optional<Narrative::NarrativeDatabase> _database;
    std::unique_ptr<Core::GameState> _state;
    std::unique_ptr<Narrative::NarrativeSession> _session;
    bool _isTerminal{false};
    bool _settlementVisible{false};
    bool _upgradeSelected{false};
    bool _finalEnding{false};
    std::string _lastRenderedNodeId;
    bool _saveFailing{false};    // the last checkpoint failed
    bool _leavingForMenu{false}; // the confirmation asks about the menu, not quitting
    std::string _dismissedNotice;
    Systems::SaveProblem _saveProblem{Systems::SaveProblem::None};
    std::vector<std::string> _setAside;             // damaged save files set aside by this screen
    std::optional<Systems::SaveLoadResult> _loaded; // the save this screen continued, if any
    std::string _resumedFrom;                       // a saved node this night could not enter, and why
    bool _fromBackupAfterFailure{false};
    bool _startFailed{false};
    bool _storyNoticeShown{false};      // the story update's line is in the notice
    bool _passTakenChoices{false};      // resumed before its saved node: taken choices lead on
    bool _holdNextLine{false};          // the line about to render is under the title card
    bool _lineHeldForTitle{false};      // the line on screen waits for the title card to go
    bool _storeRefusing{false};         // the storage's deferred error was set at the last look
    std::string _keptUnread;            // the main file this screen could not read, kept aside
    Engine::AudioClip _activeVoiceClip; // empty when the node has none
    double _revealCompletedAt{-1.0e9};  // realtime of the last tap that finished a line
    bool _tapHeldBack{false};           // the one tap after it was dropped already
    double _toastUntil{-1.0};
    ReaderControls _reader;
    bool _offersChoices{false};
    bool _lineRead{false}; // the node on screen had been read before this showing
    std::size_t _lineCharacters{0};
    std::int32_t _textSpeed{1}; // auto's pace, from the settings
    bool _autoWaitsForVoice{true};
    bool _voiceAwaited{false}; // the line on screen had no voice yet; looked for while it appears
    double _voiceRetryAt{0};
    std::string _chosenUpgrade;         // the piece picked on this settlement, while it may change
    std::int32_t _completedNight{0};    // the night the settlement closed
    std::string _receiptBeforeUpgrade;  // the summary without the lines of the pick
    float _bodySize{Theme::Type::Body}; // the player's text size, for the labels made later
    float _captionSize{Theme::Type::Caption};
};

} // namespace Quietwick::UI
