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

namespace Quietwick::UI {

namespace {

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
    }
    bool completed = false;
    if (hasSave) {
        const Systems::SaveLoadResult loaded = saveService->Load();
        if (loaded.Success()) {
            completed = loaded.Data()->HasFlag(Core::GameStateMarkers::GameCompleteFlag);
        }
    }
    if (chapterButton) {
        chapterButton->SetInteractable(completed);
        SetButtonLabel(chapterButton, completed ? "章节选择" : "章节选择（通关后）");
    }
    SetPanelActive(archivePanel, false);
    SetPanelActive(chapterPanel, false);
    SetPanelActive(settingsPanel, false);
    SetPanelActive(policyPanel, false);
    if (tutorialPanel) {
        tutorialPanel->SetActive(Engine().Preferences().GetInt(TutorialSeenKey, 0) == 0);
    }
    _settings = Systems::GameSettingsService::Load(Engine().Preferences());
    Systems::GameSettingsService::Apply(&*_settings, Engine().Preferences(), Engine().AudioListener());
}

void MainMenuController::ContinueGame() {
    Core::GameLaunchContext::SetMode(Core::GameLaunchMode::Continue);
    FindBootstrap().LoadScene(Core::SceneNames::Game);
}

void MainMenuController::StartNewGame() {
    Core::GameLaunchContext::SetMode(Core::GameLaunchMode::NewGame);
    FindBootstrap().LoadScene(Core::SceneNames::Game);
}

Core::GameBootstrap& MainMenuController::FindBootstrap() {
    if (Core::GameBootstrap* launcher = Core::GameBootstrap::Instance()) {
        return *launcher;
    }
    Engine::GameObject& object = Engine().CreateObject(Core::GameBootstrap::ObjectName);
    return object.AddComponent<Core::GameBootstrap>();
}

void MainMenuController::DismissTutorial() {
    Engine().Preferences().SetInt(TutorialSeenKey, 1);
    Engine().Preferences().Flush();
    SetPanelActive(tutorialPanel, false);
}

void MainMenuController::OpenChapterSelection() {
    if (!saveService) {
        return;
    }
    const Systems::SaveLoadResult loaded = saveService->Load();
    if (!loaded.Success() || !loaded.Data()->HasFlag(Core::GameStateMarkers::GameCompleteFlag) ||
        !chapterPanel || !chapterRoot || !chapterButtonTemplate) {
        return;
    }
    _archiveState = *loaded.Data();
    ClearChapterButtons();
    SetPanelActive(chapterPanel, true);
    const Engine::Ref<MainMenuController> self(this);
    for (std::int32_t night = 1; night <= Systems::ChapterReplayService::NightCount; ++night) {
        Engine::GameObject& copy = Engine().Instantiate(chapterButtonTemplate->Object(), chapterRoot.Get());
        copy.SetActive(true);
        copy.SetName("Chapter_" + std::to_string(night));
        Engine::Button* button = copy.GetComponent<Engine::Button>();
        button->RemoveAllClickHandlers();
        button->AddClickHandler([self, night] {
            if (self) {
                self->SelectChapter(night);
            }
        });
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

void MainMenuController::SelectChapter(std::int32_t night) {
    std::string error;
    // A state to replay from was loaded through the save service, so both are there or neither.
    if (_archiveState && saveService &&
        Systems::ChapterReplayService::Prepare(&*_archiveState, night, error)) {
        const Systems::SaveOperationResult saved = saveService->Save(&*_archiveState);
        if (saved.Success()) {
            Core::GameLaunchContext::SetMode(Core::GameLaunchMode::Continue);
            FindBootstrap().LoadScene(Core::SceneNames::Game);
        } else {
            Engine().Log().Error(saved.Error());
        }
        return;
    }
    Engine().Log().Error(_archiveState ? error : "章节选择缺少存档状态。");
}

void MainMenuController::OpenSettings() {
    if (!settingsPanel) {
        return;
    }
    _settings = Systems::GameSettingsService::Load(Engine().Preferences());
    SetPanelActive(settingsPanel, true);
    if (masterVolumeSlider) {
        masterVolumeSlider->SetValueWithoutNotify(_settings->masterVolume);
    }
    if (ambienceVolumeSlider) {
        ambienceVolumeSlider->SetValueWithoutNotify(_settings->ambienceVolume);
    }
    if (effectsVolumeSlider) {
        effectsVolumeSlider->SetValueWithoutNotify(_settings->effectsVolume);
    }
    RefreshSettingsLabels();
}

void MainMenuController::EnsureSettings() {
    if (!_settings) {
        _settings = Systems::GameSettingsService::Load(Engine().Preferences());
    }
}

void MainMenuController::SaveSettings() {
    EnsureSettings();
    Systems::GameSettingsService::Save(&*_settings, Engine().Preferences(), Engine().AudioListener());
}

void MainMenuController::SetMasterVolume(float value) {
    EnsureSettings();
    _settings->masterVolume = value;
    SaveSettings();
}

void MainMenuController::SetAmbienceVolume(float value) {
    EnsureSettings();
    _settings->ambienceVolume = value;
    SaveSettings();
}

void MainMenuController::SetEffectsVolume(float value) {
    EnsureSettings();
    _settings->effectsVolume = value;
    SaveSettings();
}

void MainMenuController::CycleTextSpeed() {
    EnsureSettings();
    _settings->textSpeed = (_settings->textSpeed + 1) % Systems::GameSettingsData::TextSpeedCount;
    SaveSettings();
    RefreshSettingsLabels();
}

void MainMenuController::ToggleVibration() {
    EnsureSettings();
    _settings->vibrationEnabled = !_settings->vibrationEnabled;
    SaveSettings();
    RefreshSettingsLabels();
}

void MainMenuController::ToggleLargeText() {
    EnsureSettings();
    _settings->largeText = !_settings->largeText;
    SaveSettings();
    RefreshSettingsLabels();
}

void MainMenuController::RefreshSettingsLabels() {
    EnsureSettings();
    if (textSpeedLabel) {
        textSpeedLabel->SetText("文字/语音速度：" + std::string(_settings->TextSpeedName()));
    }
    if (vibrationLabel) {
        vibrationLabel->SetText(std::string("震动：") + (_settings->vibrationEnabled ? "开" : "关"));
    }
    if (largeTextLabel) {
        largeTextLabel->SetText(std::string("正文字号：") + (_settings->largeText ? "大" : "标准"));
    }
}

void MainMenuController::CloseSettings() {
    SaveSettings();
    SetPanelActive(settingsPanel, false);
}

void MainMenuController::OpenPolicies() {
    SetPanelActive(policyPanel, true);
}

void MainMenuController::ClosePolicies() {
    SetPanelActive(policyPanel, false);
}

void MainMenuController::OpenArchive() {
    if (!archivePanel || !archiveContent) {
        return;
    }
    SetPanelActive(archivePanel, true);
    if (!saveService || !saveService->HasAnySave()) {
        _archiveState.reset();
        archiveContent->SetText("尚无顾客档案。\n在夜班中观察异常，线索会自动记录在这里。");
        return;
    }
    const Systems::SaveLoadResult loaded = saveService->Load();
    if (loaded.Success()) {
        _archiveState = *loaded.Data();
        ShowArchiveGuests();
    } else {
        _archiveState.reset();
        archiveContent->SetText("档案读取失败：\n" + loaded.Error());
    }
}

void MainMenuController::ShowArchiveGuests() {
    if (!archiveContent || !_archiveState) {
        return;
    }
    std::string text = "核心顾客\n\n";
    for (const Systems::ArchiveCatalog::Guest& guest : Systems::ArchiveCatalog::Guests) {
        text += ReplaceFirst(guest.heading, "{0}", std::to_string(_archiveState->GetRelation(guest.id)));
        text += guest.description;
    }
    archiveContent->SetText(text);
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
    archiveContent->SetText(Core::Text::Trim(text));
}

void MainMenuController::ShowArchiveEndings() {
    if (!archiveContent || !_archiveState) {
        return;
    }
    std::string text = "结局图鉴\n\n";
    for (std::size_t i = 0; i < Systems::ArchiveCatalog::Endings.size(); ++i) {
        if (i > 0) {
            text += "\n\n";
        }
        text +=
            GetEndingLine(Systems::ArchiveCatalog::Endings[i].id, Systems::ArchiveCatalog::Endings[i].title);
    }
    archiveContent->SetText(text);
}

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

std::string MainMenuController::GetClueName(std::string_view clueId) {
    const Systems::ArchiveCatalog::Clue* clue = Systems::ArchiveCatalog::FindClue(clueId);
    return std::string(clue != nullptr ? clue->name : clueId);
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
    if (auto* text = button->Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes)) {
        text->SetText(label);
    }
}

} // namespace Quietwick::UI
