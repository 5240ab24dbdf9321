/*
 * Runs the main menu: it sets the buttons and the notice from the state of the save, opens and
 * closes the panels, and starts the game. Start and ImportFinished both go through ShowState and
 * then ResetPanels. The three ways into the game (continue, new game, chapter) set the launch mode
 * first and then have the bootstrap load the game scene. _chapterSelection carries what
 * OpenChapterSelection read until a tap reaches SelectChapter.
 */
#include "UI/Menu/MainMenuController.h"

#include "Engine/Scene/Runtime.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/ArchiveCatalog.h"
#include "Systems/ArchiveModel.h"
#include "Systems/GameSettingsService.h"
#include "UI/SaveNotices.h"
#include "UI/Theme.h"

#include <array>

namespace Quietwick::UI {

void MainMenuController::Start() {
    ShowState(Systems::MainMenuState::Read(saveService.get()));
    ResetPanels();
}

// The menu as it opens: the panels closed, the tutorial until dismissed, the stored volume.
void MainMenuController::ResetPanels() {
    if (archive) {
        archive->Close();
    }
    if (chapters) {
        chapters->Close();
    }
    if (settings) {
        // This hides the settings object directly, without calling SettingsPanel::Close as
        // CloseSettings does.
        SetPanelActive(settings->panel, false);
    }
    SetPanelActive(policyPanel, false);
    SetPanelActive(newGameConfirmationPanel, false);
    if (tutorialPanel) {
        // A missing key reads as 0 and shows the tutorial; DismissTutorial stores 1. An import
        // before that brings the tutorial up again.
        tutorialPanel->SetActive(Engine().Preferences().GetInt(TutorialSeenKey, 0) == 0);
    }
    Systems::GameSettingsService::Apply(nullptr, Engine().Preferences(), Engine().AudioListener());
}

void MainMenuController::ShowState(const Systems::MainMenuState& state) {
    // The load error goes to the log only; the line the player sees is state.notice.
    if (state.unreadable) {
        Engine().Log().Warning("存档无法读取：" + state.loadError);
    }
    if (continueButton) {
        continueButton->SetInteractable(state.hasSave);
        SetButtonLabel(continueButton, state.ContinueLabel());
    }
    // The sign colour marks the one thing to do next: continuing, or a first night.
    const auto style = [](const Engine::Ref<Engine::Button>& button, Theme::ButtonStyle look) {
        // An unbound button, or one without a ButtonLook, is left as it is.
        if (auto* themed = button ? button->GetComponent<Theme::ButtonLook>() : nullptr) {
            themed->SetStyle(look);
        }
    };
    // The two buttons swap styles: with a save, continuing is Primary and a new game Secondary;
    // without one, the other way round. They must change together, or both could carry the sign
    // colour after an import.
    style(continueButton, state.hasSave ? Theme::ButtonStyle::Primary : Theme::ButtonStyle::Secondary);
    style(newGameButton, state.hasSave ? Theme::ButtonStyle::Secondary : Theme::ButtonStyle::Primary);
    ShowNotice(state.notice);
    if (chapterButton) {
        chapterButton->SetInteractable(state.completed);
        SetButtonLabel(chapterButton, state.ChapterLabel());
    }
}

void MainMenuController::ContinueGame() {
    // The mode goes into the shared launch context before the load, so that it is already there
    // when the game scene comes up.
    Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::Continue);
    FindBootstrap().LoadScene(Launch::SceneNames::Game);
}

void MainMenuController::Update() {
    if (!Engine().BackKeyPressed()) {
        return;
    }
    // The panels in the order they are drawn, the last on top, each with the operation that
    // closes it as its own button does.
    const std::array<std::pair<const Engine::Ref<Engine::GameObject>*, void (MainMenuController::*)()>, 7>
        panels{{
            {chapters ? &chapters->panel : nullptr, &MainMenuController::CloseChapterSelection},
            {settings ? &settings->panel : nullptr, &MainMenuController::CloseSettings},
            {&policyPanel, &MainMenuController::ClosePolicies},
            {archive ? &archive->panel : nullptr, &MainMenuController::CloseArchive},
            {&tutorialPanel, &MainMenuController::DismissTutorial},
            {&newGameConfirmationPanel, &MainMenuController::CancelNewGame},
            {saveTransfer ? &saveTransfer->confirmationPanel : nullptr, &MainMenuController::CancelImport},
        }};
    // Walks from the top panel down and stops at the first open one, so one press closes one
    // panel. With settings and policies both open, the policies (index 2) close first and the
    // settings (index 1) on the next press.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        // The order of the tests matters: the pointer, then the reference it points to, and only
        // then the object's state.
        if (it->first != nullptr && *it->first && (*it->first)->ActiveSelf()) {
            (this->*it->second)();
            return;
        }
    }
}

void MainMenuController::RequestNewGame() {
    // The question is asked only when there is a save and a panel to ask with; otherwise the new
    // game starts at once.
    if (newGameConfirmationPanel && saveService && saveService->HasAnySave()) {
        SetPanelActive(newGameConfirmationPanel, true);
        return;
    }
    StartNewGame();
}

void MainMenuController::ConfirmNewGame() {
    SetPanelActive(newGameConfirmationPanel, false);
    // Calls StartNewGame and not RequestNewGame, which would find the save again and reopen the
    // question.
    StartNewGame();
}

void MainMenuController::CancelNewGame() {
    SetPanelActive(newGameConfirmationPanel, false);
}

void MainMenuController::ImportFinished(const std::string& line) {
    // Takes the same two steps as Start, but with a state that also carries the import's line, so
    // that the buttons and panels match the save as it now stands.
    ShowState(Systems::MainMenuState::AfterImport(saveService.get(), line));
    ResetPanels();
}

// Exists as a member without arguments because the table in Update can hold only such functions.
void MainMenuController::CancelImport() {
    if (saveTransfer) {
        saveTransfer->CancelImport();
    }
}

void MainMenuController::StartNewGame() {
    Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::NewGame);
    FindBootstrap().LoadScene(Launch::SceneNames::Game);
}

Launch::GameBootstrap& MainMenuController::FindBootstrap() {
    // A launcher that already exists is reused; one is created only when there is none, so the
    // menu can also start the game without it.
    if (Launch::GameBootstrap* launcher = Launch::GameBootstrap::Instance()) {
        return *launcher;
    }
    Engine::GameObject& object = Engine().CreateObject(Launch::GameBootstrap::ObjectName);
    return object.AddComponent<Launch::GameBootstrap>();
}

void MainMenuController::DismissTutorial() {
    Engine().Preferences().SetInt(TutorialSeenKey, 1);
    // Written out straight away, so that the dismissal does not depend on a later flush.
    Engine().Preferences().Flush();
    SetPanelActive(tutorialPanel, false);
}

void MainMenuController::OpenChapterSelection() {
    // CanShow is asked before the save is read, so no selection is made that could not be shown.
    if (!saveService || !chapters || !chapters->CanShow()) {
        return;
    }
    // When Open gives nothing, the earlier selection is dropped too and the panel stays shut.
    _chapterSelection = Systems::ChapterSelection::Open(*saveService);
    if (_chapterSelection) {
        // The chapter buttons keep this handler, so it holds a reference it can test and not a
        // bare pointer: a tap after the controller is gone does nothing.
        const Engine::Ref<MainMenuController> self(this);
        chapters->Show(_chapterSelection->Chapters(), [self](std::int32_t night) {
            if (self) {
                self->SelectChapter(night);
            }
        });
    }
}

void MainMenuController::CloseChapterSelection() {
    if (chapters) {
        chapters->Close();
    }
}

void MainMenuController::SelectChapter(std::int32_t night) {
    // A selection was read through the save service, so both are there or neither.
    if (!_chapterSelection || !saveService) {
        Engine().Log().Error(std::string(Systems::ChapterSelection::MissingStateError));
        return;
    }
    const Systems::ChapterSelection::Outcome outcome = _chapterSelection->Select(*saveService, night);
    for (const Systems::MenuLogLine& line : outcome.log) {
        if (line.level == Systems::MenuLogLine::Level::Warning) {
            Engine().Log().Warning(line.text);
        } else {
            Engine().Log().Error(line.text);
        }
    }
    // The notice and the launch are decided separately: a failed save is reported, but only
    // outcome.launch says whether the game starts.
    if (outcome.notSaved) {
        ShowNotice(SaveNotices::NotSaved(*outcome.notSaved));
    }
    if (outcome.launch) {
        // A chosen chapter is entered as a continued game; it has no launch mode of its own.
        Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::Continue);
        FindBootstrap().LoadScene(Launch::SceneNames::Game);
    }
}

void MainMenuController::OpenSettings() {
    if (settings) {
        settings->Open();
    }
}

// Adds a SettingsPanel to this object on first use, so the setters below work even when none was
// bound. OpenSettings tests the field itself and creates nothing.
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

void MainMenuController::OpenArchive() {
    if (archive) {
        archive->Open(saveService.get());
    }
}

void MainMenuController::ShowArchiveGuests() {
    if (archive) {
        archive->ShowGuests();
    }
}

void MainMenuController::ShowArchiveClues() {
    if (archive) {
        archive->ShowClues();
    }
}

void MainMenuController::ShowArchiveEndings() {
    if (archive) {
        archive->ShowEndings();
    }
}

void MainMenuController::CloseArchive() {
    if (archive) {
        archive->Close();
    }
}

std::string MainMenuController::GetNightTitle(std::int32_t night) {
    return std::string(Systems::ArchiveCatalog::NightTitle(night));
}

std::string MainMenuController::GetClueName(std::string_view clueId) {
    return Systems::ArchiveModel::ClueName(clueId);
}

void MainMenuController::ShowNotice(std::string_view text) {
    if (noticeText) {
        noticeText->SetText(text);
        // An empty text hides the line altogether, which is how ShowState clears an old notice.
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
    // Hidden labels are searched too, so a caption can be set before its button is shown.
    if (auto* text = button->Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes)) {
        text->SetText(label);
    }
}

} // namespace Quietwick::UI
