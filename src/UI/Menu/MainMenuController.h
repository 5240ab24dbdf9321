#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"
#include "Systems/MainMenuFlow.h"
#include "Systems/SaveService.h"
#include "UI/Menu/ArchivePanel.h"
#include "UI/Menu/ChapterPanel.h"
#include "UI/SaveTransferRows.h"
#include "UI/SettingsPanel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Quietwick::Launch {
class GameBootstrap;
}

namespace Quietwick::UI {

// The main menu: continue or a new game, the one-time tutorial, chapter replay after the
// game is completed, settings, policies and the archive of guests, clues and endings.
// What it offers is read from the save (Systems::MainMenuState, Systems::ChapterSelection);
// it writes the save only for a prepared chapter replay, and hands over to the game screen
// through the launch mode and the launcher. A new game over an existing save asks first; the
// back key closes the panel on top. Every binding may be left empty.
class MainMenuController : public Engine::ComponentOf<MainMenuController> {
public:
    static constexpr const char* TutorialSeenKey = "quietwick_tutorial_seen"; // int: 1 once dismissed

    // Scene bindings.
    Engine::Ref<Engine::Button> continueButton;
    Engine::Ref<Engine::Button> newGameButton; // takes the sign colour while there is no save
    Engine::Ref<Engine::Button> chapterButton;
    Engine::Ref<ArchivePanel> archive;
    Engine::Ref<Engine::GameObject> tutorialPanel;
    Engine::Ref<ChapterPanel> chapters;
    // The settings panel the game's pause menu shows too; its sliders and labels are its own.
    Engine::Ref<SettingsPanel> settings;
    Engine::Ref<Engine::GameObject> policyPanel;
    Engine::Ref<Engine::GameObject> newGameConfirmationPanel;
    Engine::Ref<SaveTransferRows> saveTransfer; // in the settings, where the platform offers it
    // The save slot it reads (and writes for a chapter replay); unbound, there is no save.
    std::shared_ptr<Systems::SaveService> saveService;
    // A small line for the player about the save (one that does not load, a replay that
    // could not be saved); hidden while there is nothing to say.
    Engine::Ref<Engine::Label> noticeText;

    void ContinueGame();
    // The new-game button: asks first when a save exists (and the confirmation is bound),
    // since a new game replaces it; otherwise starts at once.
    void RequestNewGame();
    void ConfirmNewGame();
    void CancelNewGame();
    void StartNewGame();
    void DismissTutorial();
    // After a save was imported: the menu reads the new save, with line as its notice.
    void ImportFinished(const std::string& line);
    void CancelImport();

    void OpenChapterSelection();
    void CloseChapterSelection();
    void SelectChapter(std::int32_t night);

    // The settings operations are the panel's (SettingsPanel); without one bound they edit
    // the stored settings all the same.
    void OpenSettings();
    void CloseSettings();
    void SetMasterVolume(float value);
    void SetAmbienceVolume(float value);
    void SetEffectsVolume(float value);
    void CycleTextSpeed();
    void ToggleVibration();
    void ToggleLargeText();

    void OpenPolicies();
    void ClosePolicies();

    // The archive's operations are the panel's (ArchivePanel).
    void OpenArchive();
    void ShowArchiveGuests();
    void ShowArchiveClues();
    void ShowArchiveEndings();
    void CloseArchive();

    // "第 {0} 夜：…" for nights 1 to 4; the fifth night's title for any other value.
    static std::string GetNightTitle(std::int32_t night);
    // The clue's archive name, or the id itself when it has none.
    static std::string GetClueName(std::string_view clueId);

protected:
    void Start() override;
    // The back key closes the panel drawn on top; on the bare menu it does nothing.
    void Update() override;

private:
    SettingsPanel& Settings();
    void ShowState(const Systems::MainMenuState& state);
    void ResetPanels();
    void ShowNotice(std::string_view text);

    static void SetPanelActive(const Engine::Ref<Engine::GameObject>& panel, bool active);
    static void SetButtonLabel(const Engine::Ref<Engine::Button>& button, std::string_view label);
    Launch::GameBootstrap& FindBootstrap();

    std::optional<Systems::ChapterSelection> _chapterSelection; // what chapter selection read
};

} // namespace Quietwick::UI
