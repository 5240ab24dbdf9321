#include "UI/GameScreenController.h"

#include "Base/Text.h"
#include "Engine/Scene/Runtime.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Narrative/NarrativeConfigService.h"
#include "Systems/EndOfNightService.h"
#include "Systems/EquipmentService.h"
#include "Systems/GameSettingsService.h"
#include "Systems/NightSettlementService.h"
#include "Systems/NightStartTexts.h"
#include "UI/PrototypeAudioController.h"
#include "UI/TypewriterText.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace Quietwick::UI {

namespace {

constexpr const char* VoiceFolder = "Voice";
constexpr const char* ContinueLabel = "继续  ›";

std::string StatsLine(const Core::GameState& state) {
    return "营业额 " + std::to_string(state.money) + "   精神 " + std::to_string(state.sanity) + "   异常 " +
           std::to_string(state.anomaly);
}

// What a player picks on the upgrade area: the name, and the description on a second,
// smaller and dimmer line.
std::string UpgradeLabel(std::string_view name, std::string_view description) {
    std::string label(name);
    label += "\n<size=23><color=#99A4AE>";
    label += description;
    label += "</color></size>";
    return label;
}

void SetActiveIfBound(const Engine::Ref<Engine::GameObject>& object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

} // namespace

Core::GameState* GameScreenController::CurrentState() const {
    if (_session) {
        return &_session->State();
    }
    return _state.get();
}

void GameScreenController::Awake() {
    InitializeSession();
}

void GameScreenController::InitializeSession() {
    _state = std::make_unique<Core::GameState>(CreateOrLoadState());
    ApplyPresentationSettings();

    if (narrativeNights.empty()) {
        ShowError("未绑定分夜剧情 JSON。");
        return;
    }
    const std::int32_t night = _state->currentNight;
    if (night < 1 || static_cast<std::size_t>(night) > narrativeNights.size()) {
        ShowError(Systems::NightStartTexts::NightOutOfRange(night));
        return;
    }
    const std::shared_ptr<const Engine::TextAsset>& file =
        narrativeNights[static_cast<std::size_t>(night) - 1];
    if (file == nullptr) {
        ShowError("第 " + std::to_string(night) + " 夜剧情未绑定。");
        return;
    }
    std::optional<Narrative::NarrativeDatabase> database;
    std::optional<Narrative::NarrativeValidationResult> validation;
    std::string error;
    if (!Narrative::NarrativeConfigService::TryParse(file->text, database, validation, error)) {
        ShowError(error);
        return;
    }
    try {
        // Never without a database after a successful parse; the session would refuse one.
        _session =
            std::make_unique<Narrative::NarrativeSession>(database ? &*database : nullptr, _state.get());
    } catch (const std::exception& failure) {
        ShowError(Systems::NightStartTexts::SessionStartFailure + std::string(failure.what()));
        return;
    }
    SaveCheckpoint();
    RenderCurrentNode();
}

Core::GameState GameScreenController::CreateOrLoadState() {
    if (Core::GameLaunchContext::Mode() == Core::GameLaunchMode::Continue && saveService &&
        saveService->HasAnySave()) {
        Systems::SaveLoadResult loaded = saveService->Load();
        if (loaded.Success() && loaded.Data().has_value()) {
            if (loaded.LoadedFromBackup()) {
                Engine().Log().Warning("主存档不可用，已从最近备份恢复。");
            }
            return *loaded.Data();
        }
        Engine().Log().Warning("继续游戏失败，将创建新存档：" + loaded.Error());
    }
    return Core::GameState{};
}

void GameScreenController::ApplyPresentationSettings() {
    const bool large = Systems::GameSettingsService::Load(Engine().Preferences()).largeText;
    if (dialogueText) {
        dialogueText->SetFontSize(large ? 42.0f : 36.0f);
    }
    if (speakerText) {
        speakerText->SetFontSize(large ? 33.0f : 29.0f);
    }
}

void GameScreenController::RenderCurrentNode() {
    ClearChoices();
    if (!_session) {
        ShowError("没有可显示的剧情节点。");
        return;
    }
    const Narrative::EventNode& node = _session->CurrentNode();
    const Core::GameState& state = _session->State();
    RenderCharacter(&node);
    PlayNodeFeedback(&node);
    // A scene without the speaker, stats or dialogue label still plays the story; it only
    // loses that line, so a half-built scene can be tried out.
    if (speakerText) {
        speakerText->SetText(Core::Text::IsBlank(node.speaker) ? std::string_view("夜班记录")
                                                               : std::string_view(node.speaker));
    }
    ReleaseDialogueVoice();
    _activeVoiceClip = Engine().Assets().LoadAudioClip(VoiceFolder, node.id).value_or(Engine::AudioClip{});
    if (_activeVoiceClip.IsEmpty()) {
        Engine().Log().Warning("未找到剧情语音：Voice/" + node.id);
    }
    if (typewriter) {
        typewriter->Play(node.text, node.speaker, _activeVoiceClip, prototypeAudio.Get());
    } else {
        if (dialogueText) {
            dialogueText->SetText(node.text);
        }
        if (prototypeAudio) {
            const float multiplier =
                Systems::GameSettingsService::Load(Engine().Preferences()).DialogueSpeedMultiplier();
            prototypeAudio->PlayDialogueVoice(_activeVoiceClip, node.speaker, multiplier);
        }
    }
    if (nightText) {
        nightText->SetText("第 " + std::to_string(state.currentNight) + " 夜");
    }
    if (statsText) {
        statsText->SetText(StatsLine(state));
    }

    const std::vector<const Narrative::ChoiceData*> choices = _session->GetAvailableChoices();
    const bool hasChoices = !choices.empty();
    SetActiveIfBound(choicesRoot, hasChoices);
    if (continueButton) {
        continueButton->Object().SetActive(!hasChoices);
    }
    for (const Narrative::ChoiceData* choice : choices) {
        CreateChoiceButton(*choice);
    }
    std::string_view label = ContinueLabel;
    _isTerminal = Systems::EndOfNightService::IsTerminal(node, choices.size());
    if (_isTerminal) {
        label = node.IsEnding() ? "查看结局" : "夜班结算";
    }
    if (continueButton) {
        SetButtonLabel(continueButton.Get(), label);
    }
}

void GameScreenController::RenderCharacter(const Narrative::EventNode* node) {
    if (!characterImage) {
        return;
    }
    if (node == nullptr || Core::Text::IsBlank(node->portrait)) {
        characterImage->Object().SetActive(false);
        return;
    }
    const auto entry = std::find_if(portraits.begin(), portraits.end(), [&](const PortraitBinding& binding) {
        return binding.id == node->portrait;
    });
    std::optional<Engine::Picture> picture;
    if (entry != portraits.end()) {
        if (!entry->sprite.has_value() && !entry->spriteAsset.empty()) {
            entry->sprite = Engine().Assets().LoadPicture(entry->spriteAsset);
            entry->spriteAsset.clear(); // one attempt; a picture that fails to load stays hidden
        }
        picture = entry->sprite;
    }
    const bool shown = picture.has_value();
    characterImage->SetPicture(std::move(picture));
    characterImage->SetPreserveAspect(true);
    characterImage->Object().SetActive(shown);
}

void GameScreenController::PlayNodeFeedback(const Narrative::EventNode* node) {
    if (node == nullptr || node->id == _lastRenderedNodeId) {
        return;
    }
    _lastRenderedNodeId = node->id;
    if (prototypeAudio && node->HasDoorbell()) {
        prototypeAudio->PlayDoorBell();
    }
}

void GameScreenController::ReleaseDialogueVoice() {
    if (prototypeAudio) {
        prototypeAudio->StopDialogueVoice();
    }
    if (!_activeVoiceClip.IsEmpty()) {
        Engine().Assets().Release(_activeVoiceClip);
        _activeVoiceClip = {};
    }
}

Engine::Button* GameScreenController::CopyButton(const Engine::Button& original, Engine::GameObject& parent,
                                                 std::string name) {
    Engine::GameObject& copy = Engine().Instantiate(original.Object(), &parent);
    copy.SetName(std::move(name));
    copy.SetActive(true);
    Engine::Button* button = copy.GetComponent<Engine::Button>();
    if (button != nullptr) {
        button->RemoveAllClickHandlers();
    }
    return button;
}

void GameScreenController::CreateChoiceButton(const Narrative::ChoiceData& choice) {
    if (!choiceButtonTemplate || !choicesRoot) {
        ShowError("选项按钮模板未绑定。");
        return;
    }
    Engine::Button* button = CopyButton(*choiceButtonTemplate, *choicesRoot, "Choice_" + choice.id);
    if (button == nullptr) {
        return;
    }
    button->AddClickHandler([self = Engine::Ref<GameScreenController>(this), choiceId = choice.id] {
        if (self) {
            self->SelectChoice(choiceId);
        }
    });
    // Not clickable until the text is revealed, from the moment it appears.
    button->SetInteractable(!typewriter || !typewriter->IsPlaying());
    SetButtonLabel(button, choice.text);
    _spawnedChoices.emplace_back(button);
}

void GameScreenController::SelectChoice(const std::string& choiceId) {
    if (!_session) {
        return;
    }
    std::string error;
    if (!_session->TrySelectChoice(choiceId, error)) {
        ShowError(error);
        return;
    }
    if (prototypeAudio) {
        prototypeAudio->PlayConfirm();
    }
    Systems::GameSettingsService::VibrateIfEnabled(Engine().Preferences(), Engine().Device());
    SaveCheckpoint();
    RenderCurrentNode();
}

void GameScreenController::Advance() {
    if (typewriter && typewriter->IsPlaying()) {
        typewriter->Complete();
        return;
    }
    if (_isTerminal && _session) {
        switch (Systems::EndOfNightService::Classify(_session->State(), _session->CurrentNode())) {
        case Systems::EndOfNightService::Kind::ReplayComplete:
            ShowChapterReplayComplete();
            break;
        case Systems::EndOfNightService::Kind::Ending:
            ShowEnding();
            break;
        case Systems::EndOfNightService::Kind::Settlement:
            ShowSettlement();
            break;
        }
        return;
    }
    if (!_session) {
        return;
    }
    std::string error;
    if (!_session->TryAdvance(error)) {
        ShowError(error);
        return;
    }
    SaveCheckpoint();
    RenderCurrentNode();
}

void GameScreenController::Update() {
    const bool typewriterIdle = !typewriter || !typewriter->IsPlaying();
    for (const Engine::Ref<Engine::Button>& button : _spawnedChoices) {
        if (button) {
            button->SetInteractable(typewriterIdle);
        }
    }
    if (Engine().BackKeyPressed()) {
        if (quitConfirmationPanel && quitConfirmationPanel->ActiveSelf()) {
            CancelQuit();
        } else {
            TogglePause();
        }
    }
}

void GameScreenController::OnApplicationPause(bool paused) {
    if (paused) {
        SaveCheckpoint();
    }
}

void GameScreenController::OnApplicationFocus(bool focused) {
    if (!focused) {
        SaveCheckpoint();
    }
}

void GameScreenController::OnDestroy() {
    ReleaseDialogueVoice();
}

void GameScreenController::TogglePause() {
    if (!pausePanel || _settlementVisible) {
        return;
    }
    pausePanel->SetActive(!pausePanel->ActiveSelf());
}

void GameScreenController::ResumeGame() {
    SetActiveIfBound(pausePanel, false);
}

void GameScreenController::ShowQuitConfirmation() {
    SaveCheckpoint();
    SetActiveIfBound(pausePanel, false);
    SetActiveIfBound(quitConfirmationPanel, true);
}

void GameScreenController::CancelQuit() {
    SetActiveIfBound(quitConfirmationPanel, false);
}

void GameScreenController::QuitGame() {
    SaveCheckpoint();
    ReleaseDialogueVoice();
    Engine().Device().Quit();
}

void GameScreenController::ReturnToMenu() {
    SaveCheckpoint();
    ReleaseDialogueVoice();
    if (Core::GameBootstrap* launcher = Core::GameBootstrap::Instance()) {
        launcher->LoadScene(Core::SceneNames::MainMenu);
    }
}

void GameScreenController::SaveCheckpoint() {
    Core::GameState* state = CurrentState();
    if (state == nullptr || !saveService) {
        return;
    }
    const Systems::SaveOperationResult result = saveService->Save(state);
    if (!result.Success()) {
        Engine().Log().Error(result.Error());
    }
}

void GameScreenController::ClearChoices() {
    for (const Engine::Ref<Engine::Button>& button : _spawnedChoices) {
        if (button) {
            button->Object().Destroy();
        }
    }
    _spawnedChoices.clear();
}

void GameScreenController::ShowError(std::string_view error) {
    Engine().Log().Error(error);
    if (speakerText) {
        speakerText->SetText("系统提示");
    }
    if (dialogueText) {
        dialogueText->SetText(error);
    }
}

void GameScreenController::SetButtonLabel(Engine::Button* button, std::string_view label) {
    if (button == nullptr) {
        return;
    }
    if (auto* text = button->Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes)) {
        text->SetText(label);
    }
}

// End of night.

void GameScreenController::ShowSettlement() {
    Core::GameState* state = CurrentState();
    if (_settlementVisible || state == nullptr) {
        return;
    }
    _settlementVisible = true;
    const Systems::NightSettlementResult settlement = Systems::EndOfNightService::Settle(*state);
    SaveCheckpoint();
    if (prototypeAudio) {
        prototypeAudio->PlaySettlement();
    }
    SetActiveIfBound(settlementPanel, true);
    SetActiveIfBound(upgradeRoot, true);
    if (settlementSummary) {
        settlementSummary->SetText(settlement.Summary());
    }
    if (statsText) {
        statsText->SetText(StatsLine(*state));
    }
    if (settlementContinueButton) {
        settlementContinueButton->SetInteractable(false);
        SetButtonLabel(settlementContinueButton.Get(), "请先选择一项设备");
    }
    RenderUpgradeCandidates();
}

void GameScreenController::RenderUpgradeCandidates() {
    ClearUpgradeButtons();
    Core::GameState* state = CurrentState();
    if (!upgradeButtonTemplate || !upgradeRoot || state == nullptr) {
        ShowError("设备升级界面未完整绑定。");
        return;
    }
    const std::vector<Systems::EquipmentDefinition> candidates = Systems::EndOfNightService::Offer(*state);
    if (candidates.empty()) {
        // Everything is owned already: one button completes the night without equipment,
        // so the player is never left on a panel without a way on.
        Engine::Button* button = CopyButton(*upgradeButtonTemplate, *upgradeRoot, NoUpgradeButtonName);
        if (button != nullptr) {
            button->AddClickHandler([self = Engine::Ref<GameScreenController>(this)] {
                if (self) {
                    self->CompleteNightWithoutUpgrade();
                }
            });
            SetButtonLabel(button, UpgradeLabel("继续", "店里的设备已经全部配齐。"));
            _spawnedUpgrades.emplace_back(button);
        }
        return;
    }
    for (const Systems::EquipmentDefinition& candidate : candidates) {
        Engine::Button* button =
            CopyButton(*upgradeButtonTemplate, *upgradeRoot, "Upgrade_" + candidate.Id());
        if (button == nullptr) {
            continue;
        }
        button->AddClickHandler(
            [self = Engine::Ref<GameScreenController>(this), equipmentId = candidate.Id()] {
                if (self) {
                    self->SelectUpgrade(equipmentId);
                }
            });
        SetButtonLabel(button, UpgradeLabel(candidate.Name(), candidate.Description()));
        _spawnedUpgrades.emplace_back(button);
    }
}

void GameScreenController::SelectUpgrade(const std::string& equipmentId) {
    Core::GameState* state = CurrentState();
    if (_upgradeSelected || state == nullptr) {
        return;
    }
    const std::int32_t completedNight = state->currentNight;
    std::string error;
    if (!Systems::EndOfNightService::TrySelectUpgrade(*state, equipmentId, BoundNightCount(), error)) {
        ShowError(error);
        return;
    }
    std::string name = equipmentId;
    for (const Systems::EquipmentDefinition& definition : Systems::EquipmentService::GetAll()) {
        if (definition.Id() == equipmentId) {
            name = definition.Name();
            break;
        }
    }
    FinishSettledNight("已获得设备：" + name + "\n", completedNight);
}

void GameScreenController::CompleteNightWithoutUpgrade() {
    Core::GameState* state = CurrentState();
    if (_upgradeSelected || state == nullptr) {
        return;
    }
    const std::int32_t completedNight = state->currentNight;
    Systems::EndOfNightService::CompleteWithoutUpgrade(*state, BoundNightCount());
    FinishSettledNight("", completedNight);
}

std::int32_t GameScreenController::BoundNightCount() const {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(narrativeNights.size(), std::numeric_limits<std::int32_t>::max()));
}

// After the upgrade step (the night marked complete, the state at the start of the next
// night): saves and offers the way on.
void GameScreenController::FinishSettledNight(std::string_view acquiredLine, std::int32_t completedNight) {
    Core::GameState& state = *CurrentState();
    _upgradeSelected = true;
    for (const Engine::Ref<Engine::Button>& button : _spawnedUpgrades) {
        if (button) {
            button->SetInteractable(false);
        }
    }
    SaveCheckpoint();
    if (settlementSummary) {
        settlementSummary->SetText(settlementSummary->Text() + "\n\n" + std::string(acquiredLine) + "第 " +
                                   std::to_string(completedNight) + " 夜已完成，进度已保存。");
    }
    if (settlementContinueButton) {
        settlementContinueButton->SetInteractable(true);
        SetButtonLabel(settlementContinueButton.Get(),
                       "进入第 " + std::to_string(state.currentNight) + " 夜");
    }
}

void GameScreenController::CompleteSettlement() {
    if (_finalEnding) {
        ReturnToMenu();
        return;
    }
    if (!_upgradeSelected || CurrentState() == nullptr) {
        return;
    }
    Core::GameLaunchContext::SetMode(Core::GameLaunchMode::Continue);
    if (Core::GameBootstrap* launcher = Core::GameBootstrap::Instance()) {
        launcher->LoadScene(Core::SceneNames::Game);
    }
}

void GameScreenController::ShowEnding() {
    Core::GameState* state = CurrentState();
    if (_settlementVisible || state == nullptr) {
        return;
    }
    _settlementVisible = true;
    _finalEnding = true;
    Systems::EndOfNightService::FinishEnding(*state);
    SaveCheckpoint();
    SetActiveIfBound(settlementPanel, true);
    SetActiveIfBound(upgradeRoot, false);
    if (settlementSummary) {
        std::string summary = "《";
        if (_session) {
            summary += _session->CurrentNode().speaker;
        }
        summary += "》\n\n";
        if (_session) {
            summary += _session->CurrentNode().text;
        }
        summary += "\n\n已收集线索 " + std::to_string(state->unlockedClues.size()) + " 条\n";
        summary += "结局已记入档案，可在主菜单重玩已解锁章节。";
        settlementSummary->SetText(summary);
    }
    ClearUpgradeButtons();
    if (settlementContinueButton) {
        settlementContinueButton->SetInteractable(true);
        SetButtonLabel(settlementContinueButton.Get(), "返回主菜单");
    }
}

void GameScreenController::ShowChapterReplayComplete() {
    Core::GameState* state = CurrentState();
    if (_settlementVisible || state == nullptr) {
        return;
    }
    const std::int32_t replayedNight = state->currentNight;
    _settlementVisible = true;
    _finalEnding = true;
    Systems::EndOfNightService::FinishReplay(*state);
    SaveCheckpoint();
    SetActiveIfBound(settlementPanel, true);
    SetActiveIfBound(upgradeRoot, false);
    if (settlementSummary) {
        settlementSummary->SetText("第 " + std::to_string(replayedNight) + " 夜回放完成。\n\n" +
                                   "本次阅读中获得的线索与关系变化已保留，不重复发放结算奖励。");
    }
    ClearUpgradeButtons();
    if (settlementContinueButton) {
        settlementContinueButton->SetInteractable(true);
        SetButtonLabel(settlementContinueButton.Get(), "返回主菜单");
    }
}

void GameScreenController::ClearUpgradeButtons() {
    for (const Engine::Ref<Engine::Button>& button : _spawnedUpgrades) {
        if (button) {
            button->Object().Destroy();
        }
    }
    _spawnedUpgrades.clear();
}

} // namespace Quietwick::UI
