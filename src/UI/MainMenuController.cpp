/*
 * Runs the main menu: it reads the save to decide what can be offered, opens and closes the
 * panels, and hands over to the game scene. Start brings the menu to its opening state and runs
 * again after an import, so it must stay repeatable. Continuing, a new run and a chapter replay
 * leave the same way: the launch mode is set first, then the bootstrap loads the game scene. The
 * archive pages and the chapter list share one copy of the saved state, _archiveState, which is
 * taken from a fresh load whenever the archive or the chapter list opens on a readable save.
 */
#include "UI/MainMenuController.h"

#include "Base/Text.h"
#include "Core/GameStateMarkers.h"
#include "Engine/Scene/Runtime.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/ArchiveCatalog.h"
#include "Systems/ChapterReplayService.h"
#include "Systems/GameSettingsService.h"
#include "Systems/SaveService.h"
#include "UI/SaveNotices.h"
#include "UI/SoundscapeController.h"
#include "UI/Theme.h"

#include <array>

namespace Quietwick::UI {

namespace {

// Only the first token is replaced: "{0}" with "5" turns "a {0} b {0}" into "a 5 b {0}". A format
// without the token comes back unchanged.
std::string ReplaceFirst(std::string_view format, std::string_view token, std::string_view value) {
    std::string text(format);
    if (const auto at = text.find(token); at != std::string::npos) {
        text.replace(at, token.size(), value);
    }
    return text;
}

} // namespace

void MainMenuController::Start() {
    const bool hasSave = saveService && saveService->HasAnySave();
    if (continueButton) {
        continueButton->SetInteractable(hasSave);
        // Set on every run, because an earlier run may have left the restart label here.
        SetButtonLabel(continueButton, "继续游戏");
    }
    // The sign colour marks the one thing to do next: continuing, or a first night.
    const auto style = [](const Engine::Ref<Engine::Button>& button, Theme::ButtonStyle look) {
        // An unbound button is never asked for its look, and a button without one keeps its
        // appearance.
        if (auto* themed = button ? button->GetComponent<Theme::ButtonLook>() : nullptr) {
            themed->SetStyle(look);
        }
    };
    style(continueButton, hasSave ? Theme::ButtonStyle::Primary : Theme::ButtonStyle::Secondary);
    style(newGameButton, hasSave ? Theme::ButtonStyle::Secondary : Theme::ButtonStyle::Primary);
    // Stays false without a save and with an unreadable one, so chapter selection is locked in
    // both cases.
    bool completed = false;
    // Clears what an earlier run said. It must come before the load below, which may put up a
    // notice of its own.
    ShowNotice("");
    if (hasSave) {
        const Systems::SaveLoadResult loaded = saveService->Load();
        if (loaded.Success()) {
            completed = loaded.Data()->HasFlag(Core::GameStateMarkers::GameCompleteFlag);
        } else {
            // Continue stays open (a save is there) and starts a new run; the player hears
            // now that the old save is kept, not lost.
            Engine().Log().Warning("存档无法读取：" + loaded.Error());
            ShowNotice(SaveNotices::UnreadableSave);
            SetButtonLabel(continueButton, SaveNotices::RestartLabel);
        }
    }
    if (chapterButton) {
        chapterButton->SetInteractable(completed);
        SetButtonLabel(chapterButton, completed ? "章节选择" : "章节选择（通关后）");
    }
    SetPanelActive(archivePanel, false);
    SetPanelActive(chapterPanel, false);
    if (settings) {
        SetPanelActive(settings->panel, false);
    }
    SetPanelActive(policyPanel, false);
    SetPanelActive(newGameConfirmationPanel, false);
    // A device that has not stored the key yet reads as 0 and gets the tutorial; DismissTutorial
    // stores 1.
    if (tutorialPanel) {
        tutorialPanel->SetActive(Engine().Preferences().GetInt(TutorialSeenKey, 0) == 0);
    }
    Systems::GameSettingsService::Apply(nullptr, Engine().Preferences(), Engine().AudioListener());
}

// The mode has to be set before the scene loads, since the game screen chooses between a new and a
// saved state by it.
void MainMenuController::ContinueGame() {
    Core::GameLaunchContext::SetMode(Core::GameLaunchMode::Continue);
    FindBootstrap().LoadScene(Core::SceneNames::Game);
}

// One press closes one panel at most, and does nothing here when none is open.
void MainMenuController::Update() {
    if (!Engine().BackKeyPressed()) {
        return;
    }
    // The panels in the order they are drawn, the last on top, each with the operation that
    // closes it as its own button does.
    const std::array<std::pair<const Engine::Ref<Engine::GameObject>*, void (MainMenuController::*)()>, 7>
        panels{{
            {&chapterPanel, &MainMenuController::CloseChapterSelection},
            {settings ? &settings->panel : nullptr, &MainMenuController::CloseSettings},
            {&policyPanel, &MainMenuController::ClosePolicies},
            {&archivePanel, &MainMenuController::CloseArchive},
            {&tutorialPanel, &MainMenuController::DismissTutorial},
            {&newGameConfirmationPanel, &MainMenuController::CancelNewGame},
            {saveTransfer ? &saveTransfer->confirmationPanel : nullptr, &MainMenuController::CancelImport},
        }};
    // Walks from the last entry to the first, so the topmost open panel goes first. With the
    // tutorial and the new game confirmation both open, the first press cancels the confirmation
    // and the second dismisses the tutorial.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        // The order of the tests matters: the pointer is null when the settings or the save
        // transfer are unbound, and the panel it points to may itself be unbound.
        if (it->first != nullptr && *it->first && (*it->first)->ActiveSelf()) {
            (this->*it->second)();
            return;
        }
    }
}

// The question is asked when there is both a save and a panel to ask with; otherwise the run
// starts at once.
void MainMenuController::RequestNewGame() {
    if (newGameConfirmationPanel && saveService && saveService->HasAnySave()) {
        SetPanelActive(newGameConfirmationPanel, true);
        return;
    }
    StartNewGame();
}

void MainMenuController::ConfirmNewGame() {
    SetPanelActive(newGameConfirmationPanel, false);
    StartNewGame();
}

void MainMenuController::CancelNewGame() {
    SetPanelActive(newGameConfirmationPanel, false);
}

// Start comes first because it reads the save again and clears the notice; the other way round,
// the import's line would be wiped at once.
void MainMenuController::ImportFinished(const std::string& line) {
    Start();
    ShowNotice(line);
}

// Wraps the transfer's own cancel, because the back key's table holds methods of this class.
void MainMenuController::CancelImport() {
    if (saveTransfer) {
        saveTransfer->CancelImport();
    }
}

void MainMenuController::StartNewGame() {
    Core::GameLaunchContext::SetMode(Core::GameLaunchMode::NewGame);
    FindBootstrap().LoadScene(Core::SceneNames::Game);
}

// Reuses the running bootstrap and creates one on a new object only when there is none. The
// component belongs to its game object, not to the caller.
Core::GameBootstrap& MainMenuController::FindBootstrap() {
    if (Core::GameBootstrap* launcher = Core::GameBootstrap::Instance()) {
        return *launcher;
    }
    Engine::GameObject& object = Engine().CreateObject(Core::GameBootstrap::ObjectName);
    return object.AddComponent<Core::GameBootstrap>();
}

void MainMenuController::DismissTutorial() {
    Engine().Preferences().SetInt(TutorialSeenKey, 1);
    // Flushed at once, so the dismissal does not wait for a later write of the preferences.
    Engine().Preferences().Flush();
    SetPanelActive(tutorialPanel, false);
}

void MainMenuController::OpenChapterSelection() {
    if (!saveService) {
        return;
    }
    const Systems::SaveLoadResult loaded = saveService->Load();
    // Success is tested before the data is touched. The save is checked anew here instead of
    // relying on what Start found.
    if (!loaded.Success() || !loaded.Data()->HasFlag(Core::GameStateMarkers::GameCompleteFlag) ||
        !chapterPanel || !chapterRoot || !chapterButtonTemplate) {
        return;
    }
    // A copy: preparing a replay changes this state, and the save stays as it is until
    // SelectChapter writes it.
    _archiveState = *loaded.Data();
    // The whole result is kept as well, since KeepSaveBeforeStoryUpdate needs to know whether
    // loading changed the state and which file it came from.
    _chapterLoad = loaded;
    // Without this, opening the list again would add a second set of buttons below the first.
    ClearChapterButtons();
    SetPanelActive(chapterPanel, true);
    // The handlers hold a Ref and test it, so a click that comes after this controller is gone
    // does nothing.
    const Engine::Ref<MainMenuController> self(this);
    for (std::int32_t night = 1; night <= Systems::ChapterReplayService::NightCount; ++night) {
        Engine::GameObject& copy = Engine().Instantiate(chapterButtonTemplate->Object(), chapterRoot.Get());
        copy.SetActive(true);
        copy.SetName("Chapter_" + std::to_string(night));
        Engine::Button* button = copy.GetComponent<Engine::Button>();
        // Whatever handlers the copy carries are dropped, so a click runs SelectChapter alone. The
        // night is captured by value: the third button keeps 3 after the loop has moved on.
        button->RemoveAllClickHandlers();
        button->AddClickHandler([self, night] {
            if (self) {
                self->SelectChapter(night);
            }
        });
        // A chapter that cannot be opened stays in the list, but cannot be clicked.
        button->SetInteractable(Systems::ChapterReplayService::CanOpenChapter(&*_archiveState, night));
        SetButtonLabel(button, GetNightTitle(night));
        _spawnedChapterButtons.emplace_back(button);
    }
}

void MainMenuController::ClearChapterButtons() {
    for (const auto& button : _spawnedChapterButtons) {
        if (button) {
            button->Object().Destroy();
        }
    }
    _spawnedChapterButtons.clear();
}

void MainMenuController::CloseChapterSelection() {
    SetPanelActive(chapterPanel, false);
}

// Prepares the menu's copy of the state for the night, saves it, and starts the game scene only
// when the save succeeded. After a failed save the menu stays, with a notice.
void MainMenuController::SelectChapter(std::int32_t night) {
    std::string error;
    // A state to replay from was loaded through the save service, so both are there or neither.
    if (_archiveState && saveService &&
        Systems::ChapterReplayService::Prepare(&*_archiveState, night, error)) {
        // Must run before Save, which writes the replay to the slot the older save is in.
        KeepSaveBeforeStoryUpdate();
        const Systems::SaveOperationResult saved = saveService->Save(&*_archiveState);
        // A save whose only trouble was the backup's rotation is still a save.
        if (!saved.Warning().empty()) {
            Engine().Log().Warning(saved.Warning());
        }
        if (saved.Success()) {
            // The replay reaches the game scene through the save file, so it is started as a
            // continued run.
            Core::GameLaunchContext::SetMode(Core::GameLaunchMode::Continue);
            FindBootstrap().LoadScene(Core::SceneNames::Game);
        } else {
            Engine().Log().Error(saved.Error());
            ShowNotice(SaveNotices::NotSaved(saved.Problem()));
        }
        return;
    }
    // Without a state Prepare never ran and error is still empty, so a fixed line is logged
    // instead.
    Engine().Log().Error(_archiveState ? error : "章节选择缺少存档状态。");
}

// The replay is saved in the ids of the current nights; the save as an older story wrote it
// is kept aside first, as the game screen keeps it when it continues one.
void MainMenuController::KeepSaveBeforeStoryUpdate() {
    // A load that changed nothing leaves no older form to keep.
    if (!_chapterLoad || !_chapterLoad->StoryMigration().changed) {
        return;
    }
    std::string kept;
    std::string error;
    if (saveService->TryKeepLoadedFile(*_chapterLoad, kept, error)) {
        Engine().Log().Warning("剧情更新前的存档已原样留作 " + kept + "。");
    } else {
        Engine().Log().Error("剧情更新前的存档没能另存：" + error);
    }
    // Dropped after one try, whatever its result, so choosing a chapter again after a failed save
    // does not keep the file twice.
    _chapterLoad.reset();
}

void MainMenuController::OpenSettings() {
    if (settings) {
        settings->Open();
    }
}

// Adds the panel component on first use and remembers it, so the setters below work on a menu
// without a bound settings panel. OpenSettings and the back key only use one that is already
// there.
SettingsPanel& MainMenuController::Settings() {
    if (!settings) {
        settings = Object().AddComponent<SettingsPanel>();
    }
    return *settings;
}

void MainMenuController::SetMasterVolume(float value) {
    Settings().SetMasterVolume(value);
}

void MainMenuController::SetAmbienceVolume(float value) {
    Settings().SetAmbienceVolume(value);
}

void MainMenuController::SetEffectsVolume(float value) {
    Settings().SetEffectsVolume(value);
}

void MainMenuController::CycleTextSpeed() {
    Settings().CycleTextSpeed();
}

void MainMenuController::ToggleVibration() {
    Settings().ToggleVibration();
}

void MainMenuController::ToggleLargeText() {
    Settings().ToggleLargeText();
}

void MainMenuController::CloseSettings() {
    Settings().Close();
}

void MainMenuController::OpenPolicies() {
    SetPanelActive(policyPanel, true);
}

void MainMenuController::ClosePolicies() {
    SetPanelActive(policyPanel, false);
}

// The panel opens before the save is read, so a missing or unreadable save is explained inside it.
void MainMenuController::OpenArchive() {
    if (!archivePanel || !archiveContent) {
        return;
    }
    SetPanelActive(archivePanel, true);
    if (!saveService || !saveService->HasAnySave()) {
        // Drops the state of an earlier opening; the page methods return without one, so they
        // cannot show outdated entries.
        _archiveState.reset();
        SetArchiveTabs(false);
        ShowArchivePage(nullptr, "尚无顾客档案。\n在夜班中观察异常，线索会自动记录在这里。");
        return;
    }
    const Systems::SaveLoadResult loaded = saveService->Load();
    if (loaded.Success()) {
        _archiveState = *loaded.Data();
        SetArchiveTabs(true);
        ShowArchiveGuests();
    } else {
        // The reader's own words are for the log; the player reads what it means.
        Engine().Log().Warning("档案读取失败：" + loaded.Error());
        _archiveState.reset();
        SetArchiveTabs(false);
        ShowArchivePage(nullptr, "档案读取失败：\n" + std::string(SaveNotices::UnreadableArchive));
    }
}

void MainMenuController::SetArchiveTabs(bool interactable) {
    for (const Engine::Ref<Engine::Button>* tab : {&archiveGuestsTab, &archiveCluesTab, &archiveEndingsTab}) {
        if (*tab) {
            (*tab)->SetInteractable(interactable);
        }
    }
}

// Writes a page, marks its tab as the selected one and shows the page from its top.
void MainMenuController::ShowArchivePage(const Engine::Ref<Engine::Button>& tab, std::string text) {
    // Not tested here: each caller has already returned when archiveContent is unbound.
    archiveContent->SetText(text);
    if (soundscape) {
        soundscape->PlayInterface("ui_page");
    }
    for (const Engine::Ref<Engine::Button>* each :
         {&archiveGuestsTab, &archiveCluesTab, &archiveEndingsTab}) {
        if (*each) {
            if (auto* look = (*each)->GetComponent<Theme::ButtonLook>()) {
                // The message pages pass an empty tab, which takes the mark off all of them.
                look->SetSelected(*each == tab && tab);
            }
        }
    }
    if (archiveScroll) {
        archiveScroll->ScrollToTop();
    }
}

void MainMenuController::ShowArchiveGuests() {
    if (!archiveContent || !_archiveState) {
        return;
    }
    std::string text = "核心顾客\n\n";
    for (const Systems::ArchiveCatalog::Guest& guest : Systems::ArchiveCatalog::Guests) {
        const int relation = _archiveState->GetRelation(guest.id);
        // The catalogue's heading says where the number goes: at a relation of 3 its first "{0}"
        // becomes "3", and the wording for that value follows directly.
        text += ReplaceFirst(guest.heading, "{0}", std::to_string(relation));
        text += std::string(Systems::ArchiveCatalog::RelationInWords(relation)) + "\n";
        text += guest.description;
    }
    ShowArchivePage(archiveGuestsTab, std::move(text));
}

void MainMenuController::ShowArchiveClues() {
    if (!archiveContent || !_archiveState) {
        return;
    }
    const Core::IdList& clues = _archiveState->unlockedClues;
    std::string text = "已发现线索 " + std::to_string(clues.size()) + "\n\n";
    if (clues.empty()) {
        text += "• 暂无";
    }
    for (const std::string& clue : clues) {
        text += "• " + GetClueName(clue) + "\n";
    }
    // Every clue line ends in a line break; trimming takes off the last, so with two clues the
    // page ends on the second name.
    ShowArchivePage(archiveCluesTab, std::string(Core::Text::Trim(text)));
}

void MainMenuController::ShowArchiveEndings() {
    if (!archiveContent || !_archiveState) {
        return;
    }
    std::string text = "结局图鉴\n\n";
    for (std::size_t i = 0; i < Systems::ArchiveCatalog::Endings.size(); ++i) {
        // The gap goes before each entry but the first, so three endings get two gaps and nothing
        // trails the last.
        if (i > 0) {
            text += "\n\n";
        }
        text +=
            GetEndingLine(Systems::ArchiveCatalog::Endings[i].id, Systems::ArchiveCatalog::Endings[i].title);
    }
    ShowArchivePage(archiveEndingsTab, std::move(text));
}

// An ending not reached yet still takes a line, with its title hidden; without a state, all of
// them read that way.
std::string MainMenuController::GetEndingLine(std::string_view endingId, std::string_view title) const {
    if (_archiveState && _archiveState->HasEnding(endingId)) {
        return "◆ " + std::string(title);
    }
    return "◇ ？？？";
}

void MainMenuController::CloseArchive() {
    SetPanelActive(archivePanel, false);
}

std::string MainMenuController::GetNightTitle(std::int32_t night) {
    return std::string(Systems::ArchiveCatalog::NightTitle(night));
}

// An id the catalogue does not know is shown as it stands, so the list still matches the number of
// clues above it.
std::string MainMenuController::GetClueName(std::string_view clueId) {
    const Systems::ArchiveCatalog::Clue* clue = Systems::ArchiveCatalog::FindClue(clueId);
    return std::string(clue != nullptr ? clue->name : clueId);
}

// An empty text hides the label's object as well, so clearing and hiding are one call.
void MainMenuController::ShowNotice(std::string_view text) {
    if (noticeText) {
        noticeText->SetText(text);
        noticeText->Object().SetActive(!text.empty());
    }
}

void MainMenuController::SetPanelActive(const Engine::Ref<Engine::GameObject>& panel, bool active) {
    if (panel) {
        panel->SetActive(active);
    }
}

void MainMenuController::SetButtonLabel(const Engine::Ref<Engine::Button>& button, std::string_view label) {
    if (!button) {
        return;
    }
    // Inactive children are searched too, so a label is also set while it is hidden.
    if (auto* text = button->Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes)) {
        text->SetText(label);
    }
}

} // namespace Quietwick::UI
