#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Quietwick::Systems {
class ReadNodeStore;
}

namespace Quietwick::Engine {
class Runtime;
class Scene;
} // namespace Quietwick::Engine

namespace Quietwick::UI {

class SessionHistory;
class UnsavedState;

// What the game scene binds by asset path: the nights in night order and the folder whose
// pictures are the portraits (each picture's file name is its portrait id).
struct GameSceneContent {
    std::vector<std::string> nightAssets{"narrative/night1", "narrative/night2", "narrative/night3",
                                         "narrative/night4", "narrative/night5"};
    std::string portraitFolder{"portraits"};
    std::string stagingAsset{"narrative/scenes"}; // which scene every line stands on
    // The nights' story version and the migrations of saves written under earlier ones.
    std::string migrationsAsset{"narrative/migrations"};
};

// What the game scenes of one app session share: the lines this device has read (what skip
// goes through; none: no line counts as read) and the history one night hands to the next.
// RegisterGameScene makes each that is not given: the read set from the platform's data
// directory, when there is one.
struct GameSceneStores {
    std::shared_ptr<Systems::ReadNodeStore> readNodes;
    std::shared_ptr<SessionHistory> history;
    std::shared_ptr<UnsavedState> unsaved; // the state a failed save left only in memory
};

// Object paths of the game scene's controls, for input scripts and tests.
struct GameScenePaths {
    static constexpr const char* Controller = "GameScreen";
    static constexpr const char* TapArea = "GameCanvas/Safe"; // a tap outside the controls
    static constexpr const char* Speaker = "GameCanvas/Safe/DialogueBox/SpeakerPlate/SpeakerText";
    static constexpr const char* SpeakerPlate = "GameCanvas/Safe/DialogueBox/SpeakerPlate";
    static constexpr const char* DialogueBox = "GameCanvas/Safe/DialogueBox";
    static constexpr const char* Dialogue = "GameCanvas/Safe/DialogueBox/DialogueView/DialogueText";
    static constexpr const char* DialogueView = "GameCanvas/Safe/DialogueBox/DialogueView"; // the scroll view
    static constexpr const char* LineMarker = "GameCanvas/Safe/DialogueBox/LineMarker";
    static constexpr const char* Stats = "GameCanvas/Safe/TopBar/StatsText";
    static constexpr const char* Night = "GameCanvas/Safe/TopBar/NightText";
    static constexpr const char* PauseButton = "GameCanvas/Safe/TopBar/PauseButton";
    static constexpr const char* HistoryButton = "GameCanvas/Safe/TopBar/HistoryButton";
    static constexpr const char* AutoButton = "GameCanvas/Safe/ReaderBar/AutoButton";
    static constexpr const char* SkipButton = "GameCanvas/Safe/ReaderBar/SkipButton";
    static constexpr const char* Notice = "GameCanvas/Safe/Notes/Notice/Text";
    static constexpr const char* NoticePanel = "GameCanvas/Safe/Notes/Notice";
    static constexpr const char* NoticeDismissButton = "GameCanvas/Safe/Notes/Notice/DismissButton";
    static constexpr const char* Portrait = "GameCanvas/Safe/Portrait";
    static constexpr const char* ChoiceList = "GameCanvas/Safe/ChoiceList"; // the scroll view
    static constexpr const char* Choices = "GameCanvas/Safe/ChoiceList/Choices";
    static constexpr const char* ContinueButton = "GameCanvas/Safe/ContinueButton";
    static constexpr const char* Toast = "GameCanvas/Safe/Toast"; // just above the dialogue box
    static constexpr const char* ToastText = "GameCanvas/Safe/Toast/Text";
    static constexpr const char* SettlementPanel = "GameCanvas/SettlementPanel";
    static constexpr const char* SettlementSummary =
        "GameCanvas/SettlementPanel/Safe/Card/SummaryView/Scroll/Summary";
    static constexpr const char* Upgrades = "GameCanvas/SettlementPanel/Safe/Card/Upgrades";
    static constexpr const char* SettlementContinueButton =
        "GameCanvas/SettlementPanel/Safe/Card/ContinueButton";
    static constexpr const char* PausePanel = "GameCanvas/PausePanel";
    static constexpr const char* ResumeButton = "GameCanvas/PausePanel/Safe/Card/ResumeButton";
    static constexpr const char* MenuButton = "GameCanvas/PausePanel/Safe/Card/MenuButton";
    static constexpr const char* QuitButton = "GameCanvas/PausePanel/Safe/Card/QuitButton";
    static constexpr const char* PauseHistoryButton = "GameCanvas/PausePanel/Safe/Card/HistoryButton";
    static constexpr const char* PauseSettingsButton = "GameCanvas/PausePanel/Safe/Card/SettingsButton";
    static constexpr const char* QuitConfirmationPanel = "GameCanvas/QuitConfirmationPanel";
    static constexpr const char* QuitQuestion = "GameCanvas/QuitConfirmationPanel/Safe/Card/Question";
    static constexpr const char* ConfirmQuitButton =
        "GameCanvas/QuitConfirmationPanel/Safe/Card/ConfirmButton";
    static constexpr const char* CancelQuitButton = "GameCanvas/QuitConfirmationPanel/Safe/Card/CancelButton";
    static constexpr const char* HistoryPanel = "GameCanvas/HistoryPanel";
    static constexpr const char* HistoryRows = "GameCanvas/HistoryPanel/Safe/Card/Body/Content"; // Row_0..
    static constexpr const char* HistoryCloseButton = "GameCanvas/HistoryPanel/Safe/Card/CloseButton";
    static constexpr const char* SettingsPanel = "GameCanvas/SettingsPanel";
    static constexpr const char* SettingsRows = "GameCanvas/SettingsPanel/Safe/Card/Body/Content";
    static constexpr const char* SettingsCloseButton = "GameCanvas/SettingsPanel/Safe/Card/CloseButton";
};

// Lays out the game screen for a phone in portrait (1080 reference pixels wide, 1920 or
// taller), from the bottom up: choices or continue, the dialogue box, the auto and skip
// switches above its right end, the portrait; history and pause at the top right.
void BuildGameScene(Engine::Scene& scene, const GameSceneContent& content,
                    const GameSceneStores& stores = {});
// Registers BuildGameScene under the scene name "Game".
void RegisterGameScene(Engine::Runtime& runtime, GameSceneContent content = {}, GameSceneStores stores = {});

} // namespace Quietwick::UI
