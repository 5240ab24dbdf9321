#include "UI/GameScreenController.h"

#include "Base/Text.h"
#include "Core/GameStateMarkers.h"
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Text/TextMarkup.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeNodeIndex.h"
#include "Systems/ArchiveCatalog.h"
#include "Systems/EndOfNightService.h"
#include "Systems/EquipmentService.h"
#include "Systems/GameSettingsService.h"
#include "Systems/NightSettlementService.h"
#include "Systems/NightStartService.h"
#include "Systems/ReaderSettings.h"
#include "UI/EndingSequence.h"
#include "UI/HistoryPanel.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SaveNotices.h"
#include "UI/SceneStage.h"
#include "UI/SessionHistory.h"
#include "UI/SettingsPanel.h"
#include "UI/SettlementReceipt.h"
#include "UI/SoundscapeController.h"
#include "UI/StoryUpdateNotices.h"
#include "UI/Theme.h"
#include "UI/TypewriterText.h"
#include "UI/UnsavedState.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace Quietwick::UI {

namespace {

constexpr const char* VoiceFolder = "Voice";
constexpr const char* ContinueLabel = "继续  ›";
// The settlement summary's last line, dropped once there is nothing left to pick.
constexpr std::string_view UpgradePrompt = "\n\n选择一项设备升级。";

// With money 120, sanity 80 and anomaly 3 this gives "营业额 120   精神 80   异常 3".
std::string StatsLine(const Core::GameState& state) {
    return "营业额 " + std::to_string(state.money) + "   精神 " + std::to_string(state.sanity) + "   异常 " +
           std::to_string(state.anomaly);
}

// What a player picks on the upgrade area: the name, and the description on a second,
// smaller and dimmer line.
// The description is lighter on a taken upgrade, to read on its chosen face.
std::string UpgradeLabel(std::string_view name, std::string_view description, float descriptionSize,
                         bool taken = false) {
    std::string label(name);
    label += "\n<size=" + std::to_string(static_cast<int>(descriptionSize)) +
             "><color=" + (taken ? "#D5DEE6" : "#A3AEBA") + ">";
    label += description;
    label += "</color></size>";
    return label;
}

void SetLabelSize(const Engine::Button* button, float size) {
    if (button == nullptr) {
        return;
    }
    if (auto* label = button->Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes)) {
        label->SetFontSize(size);
    }
}

void SetActiveIfBound(const Engine::Ref<Engine::GameObject>& object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

} // namespace

// Prefers the session's state, because steps act through the session. The loaded state stands in
// when a night could not be started, so checkpoints still have something to save. The result is
// null until InitializeSession has filled _state, which is why callers test it.
Core::GameState* GameScreenController::CurrentState() const {
    if (_session) {
        return &_session->State();
    }
    return _state.get();
}

void GameScreenController::Awake() {
    if (settingsPanel) {
        // The callback is stored in the panel, so it holds a checked reference instead of a bare
        // this: if the controller is gone when a setting changes, nothing happens.
        settingsPanel->changed = [self = Engine::Ref<GameScreenController>(this)] {
            if (self) {
                self->ApplySettingsChange();
            }
        };
    }
    InitializeSession();
}

void GameScreenController::InitializeSession() {
    _state = std::make_unique<Core::GameState>(CreateOrLoadState());
    ApplyPresentationSettings();
    if (!history) {
        history = std::make_shared<SessionHistory>();
    }
    if (readNodes && storyMigrations) {
        Systems::StoryMigrationService::MigrateReadNodes(*readNodes, *storyMigrations);
    }
    const bool historyContinues = history->Continues(*_state);

    std::string error;
    if (!TryOpenNight(error) && !TryOpenBackupNight(error)) {
        ShowStartFailure(error);
        return;
    }
    if (!historyContinues || _fromBackupAfterFailure) {
        RebuildHistory(*_database);
    }
    // A night opens in the mode the player left the last one in, or chose in the settings.
    const Systems::ReaderSettingsData reading = Systems::ReaderSettingsService::Load(Engine().Preferences());
    if (reading.skipRead || reading.autoAdvance) {
        _reader.SetMode(reading.skipRead ? ReaderControls::Mode::Skip : ReaderControls::Mode::Auto,
                        Engine().RealtimeSinceStartup());
    }
    MarkCurrentNodeRead();
    const std::string_view updateLine = ReportStoryUpdate();
    // Resumed before where it stood, the save holds keys of choices the player meets again.
    _passTakenChoices = updateLine == StoryUpdateNotices::ResumedAtNightStart ||
                        updateLine == StoryUpdateNotices::ResumedEarlier;
    SaveCheckpoint();
    ShowStoryUpdateNotice(updateLine);
    // A night opened at its first line opens with its title card; the line waits behind it
    // (its reveal and its voice start when the card is gone), so nothing is said unseen.
    if (stage && _session && _database && _session->CurrentNode().id == _database->startNodeId) {
        const std::int32_t night = _state->currentNight;
        const Systems::NightStaging* staged = staging ? staging->Night(night) : nullptr;
        if (staged != nullptr) {
            stage->ShowTitleCard(night, staged->title);
            _holdNextLine = stage->TitleCardShowing();
        }
    }
    RenderCurrentNode();
}

bool GameScreenController::TryOpenNight(std::string& error) {
    _session.reset();
    _database.reset();
    _resumedFrom.clear();
    if (narrativeNights.empty()) {
        error = "未绑定分夜剧情 JSON。";
        return false;
    }
    const auto position = Systems::NightStartService::TryFindNight(*_state, narrativeNights.size(), error);
    if (!position) {
        return false;
    }
    const std::shared_ptr<const Engine::TextAsset>& file = narrativeNights[*position];
    if (file == nullptr) {
        error = "第 " + std::to_string(_state->currentNight) + " 夜剧情未绑定。";
        return false;
    }
    std::optional<Narrative::NarrativeValidationResult> validation;
    if (!Narrative::NarrativeConfigService::TryParse(file->text, _database, validation, error)) {
        return false;
    }
    LogRuleFaults(*_database);
    // Never without a database after a successful parse. Only a continued save may fall back
    // to its night's start; a new run that cannot enter its start node has nowhere to go.
    std::optional<Narrative::NarrativeSession> session =
        _loaded ? Systems::NightStartService::TryResume(*_database, *_state, _resumedFrom, error)
                : Systems::NightStartService::TryStart(*_database, *_state, error);
    if (!session) {
        return false;
    }
    _session = std::make_unique<Narrative::NarrativeSession>(std::move(*session));
    return true;
}

// A requirement or effect that fails whatever the state (a typo, a word the game does not
// know) is found as the night is read: the author's log says where, before a player meets it.
void GameScreenController::LogRuleFaults(const Narrative::NarrativeDatabase& database) {
    const auto& index = database.nodeIndex.Get();
    if (!index) {
        return;
    }
    for (const Narrative::RuleFault& fault : index->RuleFaults()) {
        const auto& node = database.nodes[fault.node];
        std::string place = "第 " + std::to_string(_state->currentNight) + " 夜 " + (node ? node->id : "?");
        if (fault.choice) {
            place += " 的第 " + std::to_string(*fault.choice + 1) + " 个选项";
        }
        place += fault.list == Narrative::RuleFault::List::Requirements ? "，条件 " : "，效果 ";
        place += std::to_string(fault.index + 1);
        Engine().Log().Warning("剧情规则有误（" + place + "）：" + fault.message);
    }
}

bool GameScreenController::TryOpenBackupNight(std::string& error) {
    if (!_loaded || _loaded->LoadedFromBackup() || !saveService) {
        return false;
    }
    Systems::SaveLoadResult backup = saveService->LoadBackup();
    if (!backup.Success() || !backup.Data().has_value()) {
        return false;
    }
    const Core::GameState mainState = *_state;
    *_state = *backup.Data();
    std::string backupError;
    if (!TryOpenNight(backupError)) {
        Engine().Log().Error("备份的这一夜也无法打开：" + backupError);
        *_state = mainState;
        return false;
    }
    Engine().Log().Warning("主存档的这一夜无法打开（" + error + "），改用最近的备份。");
    // The next save replaces the main file, so it is kept aside as it is.
    std::string kept;
    std::string keepError;
    if (saveService->TryKeepLoadedFile(*_loaded, kept, keepError)) {
        Engine().Log().Warning("打不开的主存档已原样留作 " + kept + "。");
    } else {
        Engine().Log().Error("打不开的主存档没能另存：" + keepError);
    }
    _loaded = std::move(backup);
    _fromBackupAfterFailure = true;
    return true;
}

// Logs what a story update changed in the continued save, keeps the file as it was read,
// and tells the player in one line when the night goes on from somewhere else.
std::string_view GameScreenController::ReportStoryUpdate() {
    if (!_loaded) {
        return {};
    }
    const Systems::StoryMigrationReport& report = _loaded->StoryMigration();
    for (const std::string& change : report.changes) {
        Engine().Log().Warning("剧情更新（第 " + std::to_string(report.fromVersion) + " 版到第 " +
                               std::to_string(report.toVersion) + " 版）：" + change);
    }
    if (!_resumedFrom.empty()) {
        Engine().Log().Warning("存档所在的节点进不去，从本夜开头继续：" + _resumedFrom);
    }
    if ((report.changed || !_resumedFrom.empty()) && saveService && !_fromBackupAfterFailure) {
        std::string kept;
        std::string error;
        if (saveService->TryKeepLoadedFile(*_loaded, kept, error)) {
            Engine().Log().Warning("剧情更新前的存档已原样留作 " + kept + "。");
        } else {
            Engine().Log().Error("剧情更新前的存档没能另存：" + error);
        }
    }
    if (_fromBackupAfterFailure) {
        return StoryUpdateNotices::ResumedFromBackup;
    }
    if (!_resumedFrom.empty() || (!report.removedNodeId.empty() && _state->currentNodeId.empty())) {
        return StoryUpdateNotices::ResumedAtNightStart;
    }
    return report.removedNodeId.empty() ? std::string_view() : StoryUpdateNotices::ResumedEarlier;
}

// The story update's line stands in the notice until the player's first step, which shows
// the save notices again.
void GameScreenController::ShowStoryUpdateNotice(std::string_view line) {
    if (!noticeText || line.empty()) {
        return;
    }
    ShowNoticeCard(std::string(line));
    _storyNoticeShown = true;
}

// A night resumed at its start because its saved node was gone is read again up to where the
// player was: a one-time choice taken before goes on to where it leads, its effects not
// applied twice, where the session refuses it (and a node offering only that choice would
// otherwise hold the player for good).
bool GameScreenController::TryPassTakenChoice(const Narrative::EventNode& node, std::string_view choiceId) {
    if (!_passTakenChoices || !_database || !node.choices) {
        return false;
    }
    const Narrative::ChoiceList& choices = *node.choices;
    for (std::size_t position = 0; position < choices.size(); ++position) {
        const auto& choice = choices[position];
        if (!choice || choice->id != choiceId) {
            continue;
        }
        if (!_state->HasExecuted(Core::GameStateMarkers::ChoiceKey(node.id, choice->id, position))) {
            return false;
        }
        const std::string from = _state->currentNodeId;
        _state->currentNodeId = choice->next;
        std::string error;
        std::optional<Narrative::NarrativeSession> session =
            Systems::NightStartService::TryStart(*_database, *_state, error);
        if (!session) {
            _state->currentNodeId = from;
            Engine().Log().Warning("已经选过的选项走不下去：" + error);
            return false;
        }
        _session = std::make_unique<Narrative::NarrativeSession>(std::move(*session));
        return true;
    }
    return false;
}

void GameScreenController::DismissStoryUpdateNotice() {
    if (_storyNoticeShown) {
        _storyNoticeShown = false;
        ShowSaveNotice();
    }
}

// A night that cannot open, in the player's words (the detail goes to the log); continue
// then leads back to the menu, and the save stays as it was.
void GameScreenController::ShowStartFailure(std::string_view error) {
    _startFailed = true;
    Engine().Log().Error(error);
    ShowError(_loaded ? StoryUpdateNotices::NightDoesNotOpen : error);
    SetButtonLabel(continueButton.Get(), StoryUpdateNotices::BackToMenu);
}

// The node a step arrived at is read from now on; marked before the step's checkpoint, which
// writes the read set with the save. Whether it had been read before is kept for skip.
void GameScreenController::MarkCurrentNodeRead() {
    const std::string& id = _session->CurrentNode().id;
    // Asked before MarkRead. The other way round each line would count as read the moment it is
    // reached, and skip would run through new text. Without a store the flag stays false, so skip
    // is not offered.
    _lineRead = readNodes && readNodes->IsRead(id);
    if (readNodes) {
        readNodes->MarkRead(id);
    }
}

// The history of a state another screen did not leave: the bound nights that its keys name
// are read for their lines (the night being played is parsed already).
void GameScreenController::RebuildHistory(const Narrative::NarrativeDatabase& currentNight) {
    // Nights count from 1 and the list from 0: night 3 is index 2.
    const auto current = static_cast<std::size_t>(_state->currentNight) - 1;
    // Sized once and never grown, because nights holds pointers into its elements. Both vectors
    // have to live until Rebuild has returned.
    std::vector<std::optional<Narrative::NarrativeDatabase>> parsed(narrativeNights.size());
    std::vector<const Narrative::NarrativeDatabase*> nights(narrativeNights.size(), nullptr);
    // A night is worth parsing only if some executed key contains its marker. The state then has a
    // trace of it, and its lines may be needed.
    const auto named = [&](std::size_t i) {
        const std::string marker = Core::GameStateMarkers::NightMarker(static_cast<std::int32_t>(i + 1));
        return std::any_of(_state->executedActions.begin(), _state->executedActions.end(),
                           [&](const std::string& key) { return key.find(marker) != std::string::npos; });
    };
    for (std::size_t i = 0; i < narrativeNights.size(); ++i) {
        if (i == current) {
            nights[i] = &currentNight;
            continue;
        }
        std::optional<Narrative::NarrativeValidationResult> validation;
        std::string error;
        // The cheap tests come first, so a night the keys do not name is never parsed. A night
        // that fails to parse keeps its null pointer and the rebuild goes on without it.
        if (narrativeNights[i] != nullptr && named(i) &&
            Narrative::NarrativeConfigService::TryParse(narrativeNights[i]->text, parsed[i], validation,
                                                        error) &&
            parsed[i].has_value()) {
            nights[i] = &*parsed[i];
        }
    }
    // The pointers keep one slot for each bound night, null where nothing was parsed, so index
    // plus one is still the night number.
    history->Lines().Rebuild(_state->executedActions.Values(), nights);
}

Core::GameState GameScreenController::CreateOrLoadState() {
    // Taken in every mode, so that a state left by one screen never outlives the next.
    std::optional<Core::GameState> kept = unsaved ? unsaved->Take() : std::nullopt;
    if (kept && Core::GameLaunchContext::Mode() == Core::GameLaunchMode::Continue) {
        return std::move(*kept);
    }
    if (Core::GameLaunchContext::Mode() == Core::GameLaunchMode::Continue && saveService &&
        saveService->HasAnySave()) {
        Systems::SaveLoadResult loaded = saveService->Load();
        if (loaded.Success() && loaded.Data().has_value()) {
            if (loaded.LoadedFromBackup()) {
                Engine().Log().Warning("主存档不可用，已从最近备份恢复。");
            }
            if (loaded.MainReadFailed()) {
                KeepUnreadMainAside();
            }
            Core::GameState state = *loaded.Data();
            _loaded = std::move(loaded);
            return state;
        }
        Engine().Log().Warning("继续游戏失败，将创建新存档：" + loaded.Error());
    }
    Core::GameState fresh;
    // A new run is written in the ids of these nights.
    if (storyMigrations && storyMigrations->storyVersion > Systems::StoryMigrations::FirstVersion) {
        fresh.storyVersion = storyMigrations->storyVersion;
    }
    return fresh;
}

// The main file could not be read, and may hold newer progress than the backup this screen
// goes on from: it gets a name no save writes to before the first checkpoint, and the
// player is told where it is.
void GameScreenController::KeepUnreadMainAside() {
    std::string name;
    std::string error;
    if (!saveService->TryKeepMainAside(name, error)) {
        Engine().Log().Error("读不出的主存档没能另存：" + error);
        return;
    }
    Engine().Log().Warning("读不出的主存档已另存为 " + name + "，不会被覆盖。");
    _keptUnread = name;
    ShowSaveNotice();
}

void GameScreenController::ApplyPresentationSettings() {
    const Systems::GameSettingsData settings = Systems::GameSettingsService::Load(Engine().Preferences());
    const Systems::ReaderSettingsData reading = Systems::ReaderSettingsService::Load(Engine().Preferences());
    const Systems::TextSize size = Systems::TextSizeOf(settings, reading);
    _textSpeed = settings.textSpeed;
    _autoWaitsForVoice = reading.autoWaitsForVoice;
    if (dialogueText) {
        dialogueText->SetFontSize(Theme::Type::BodyAt(size));
    }
    if (speakerText) {
        speakerText->SetFontSize(Theme::Type::CaptionAt(size));
    }
    // Everything else a player reads on this screen follows the same size.
    _bodySize = Theme::Type::BodyAt(size);
    _captionSize = Theme::Type::CaptionAt(size);
    SetLabelSize(choiceButtonTemplate.Get(), _bodySize);
    for (const Engine::Ref<Engine::Button>& button : _spawnedChoices) {
        SetLabelSize(button.Get(), _bodySize);
    }
    SetLabelSize(upgradeButtonTemplate.Get(), _bodySize);
    for (Engine::Label* label : {toastText.Get(), noticeText.Get()}) {
        if (label != nullptr) {
            label->SetFontSize(_captionSize);
        }
    }
    if (settlementSummary) {
        settlementSummary->SetFontSize(_bodySize);
    }
    if (const Core::GameState* state = CurrentState()) {
        ShowStats(*state);
    }
}

// The meters at the player's text size (the layout takes a line too wide for the top bar
// down again).
void GameScreenController::ShowStats(const Core::GameState& state) {
    if (statsText) {
        statsText->SetFontSize(_captionSize);
        statsText->SetText(StatsLine(state));
    }
}

// A change in the settings panel, on the line on screen: its size, its reveal, its volume.
void GameScreenController::ApplySettingsChange() {
    ApplyPresentationSettings();
    if (typewriter) {
        typewriter->ApplySettings();
    }
    if (prototypeAudio) {
        prototypeAudio->ApplyVolumes();
    }
    if (soundscape) {
        soundscape->ApplyVolumes();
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
    const std::vector<const Narrative::ChoiceData*> choices = _session->GetAvailableChoices();
    const bool hasChoices = !choices.empty();
    _isTerminal = Systems::EndOfNightService::IsTerminal(node, choices.size());
    _offersChoices = hasChoices;
    if (history) {
        history->Lines().AddLine(state.currentNight, node);
    }
    ReaderLine shown;
    shown.canContinue = !hasChoices && !_isTerminal;
    shown.read = _lineRead;
    const bool reading = _reader.CurrentMode() != ReaderControls::Mode::Off;
    const bool skipping = _reader.LineShown(shown, Engine().RealtimeSinceStartup());
    // Auto or skip brought the player to a choice: its line shows whole, the choices ready.
    const bool stoppedAtChoice = reading && hasChoices && _reader.CurrentMode() == ReaderControls::Mode::Off;
    RenderCharacter(&node);
    const bool firstShowing = node.id != _lastRenderedNodeId;
    PlayNodeFeedback(&node);
    if (soundscape) {
        // The ambience follows the scene the line stands on.
        soundscape->SetScene(stage ? stage->CurrentScene() : SoundscapeController::DefaultScene);
        soundscape->ShowNode(node.id, state, firstShowing && !skipping);
        if (staging) {
            const Systems::Rain rain = staging->Resolve(state.currentNight, node.id).atmosphere.rain;
            soundscape->SetSeenRain(rain == Systems::Rain::Heavy   ? 1.0f
                                    : rain == Systems::Rain::Light ? 0.5f
                                                                   : 0.0f);
        }
    }
    // A scene without the speaker, stats or dialogue label still plays the story; it only
    // loses that line, so a half-built scene can be tried out.
    const std::string_view speaker =
        Core::Text::IsBlank(node.speaker) ? std::string_view("夜班记录") : std::string_view(node.speaker);
    if (speakerText) {
        speakerText->SetText(speaker);
    }
    // Only the line a title card covers waits for it; any later line (skip, a choice) plays.
    const bool holdForTitle = std::exchange(_holdNextLine, false);
    _lineHeldForTitle = false;
    ReleaseDialogueVoice();
    _voiceAwaited = false;
    // A screen reader hears the line whole as it appears, not letter by letter as it is
    // revealed; the lines skip goes through are not read out ten a second.
    if (!skipping) {
        Engine().Device().Announce(std::string(speaker) + "：" + Engine::TextMarkup::PlainText(node.text));
    }
    if (skipping) {
        // A line read before, gone through whole and silent: its voice is not even loaded.
        if (typewriter) {
            typewriter->Show(node.text);
        } else if (dialogueText) {
            dialogueText->SetText(node.text);
        }
    } else {
        _activeVoiceClip = Engine()
                               .Service<Engine::AssetLoader>()
                               .LoadAudioClip(VoiceFolder, node.id)
                               .value_or(Engine::AudioClip{});
        if (_activeVoiceClip.IsEmpty()) {
            Engine().Log().Warning("未找到剧情语音：Voice/" + node.id);
        }
        // A voice may still be on its way (the web fetches a night's voices when it is
        // played): looked for again while the line appears.
        _voiceAwaited = _activeVoiceClip.IsEmpty() && prototypeAudio;
        _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
        if (typewriter && holdForTitle) {
            typewriter->Show(""); // StartHeldLine plays it once the title card is gone
            _lineHeldForTitle = true;
        } else if (typewriter) {
            typewriter->Play(node.text, node.speaker, _activeVoiceClip, prototypeAudio.Get());
            if (stoppedAtChoice) {
                typewriter->CompleteKeepingVoice();
            }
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
    }
    _lineCharacters =
        dialogueText ? static_cast<std::size_t>(std::max(dialogueText->CharacterCount(), 0)) : 0;
    if (nightText) {
        nightText->SetText("第 " + std::to_string(state.currentNight) + " 夜");
    }
    if (statsText) {
        ShowStats(state);
    }

    SetActiveIfBound(choicesRoot, hasChoices);
    if (choiceScroll) {
        choiceScroll->ScrollToTop();
    }
    if (continueButton) {
        continueButton->Object().SetActive(!hasChoices);
    }
    for (const Narrative::ChoiceData* choice : choices) {
        CreateChoiceButton(*choice);
    }
    std::string_view label = ContinueLabel;
    if (_isTerminal) {
        label = node.IsEnding() ? "查看结局" : "夜班结算";
    }
    if (continueButton) {
        SetButtonLabel(continueButton.Get(), label);
    }
    RefreshLineMarker();
    RefreshReaderButtons();
}

void GameScreenController::RenderCharacter(const Narrative::EventNode* node) {
    // The line's scene and pose: a pose stands in for the node's portrait where it is drawn.
    Systems::Staging staged;
    if (node != nullptr) {
        staged = staging ? staging->Resolve(CurrentState()->currentNight, node->id)
                         : Systems::StagingMap{}.Resolve(CurrentState()->currentNight, node->id);
    }
    if (!characterImage && !stage) {
        return;
    }
    if (node == nullptr || Core::Text::IsBlank(node->portrait)) {
        if (characterImage) {
            characterImage->Object().SetActive(false);
        }
        if (stage) {
            stage->Show(staged, std::nullopt, CurrentState() ? CurrentState()->sanity : 100);
        }
        return;
    }
    const auto find = [&](std::string_view id) {
        return std::find_if(portraits.begin(), portraits.end(),
                            [&](const PortraitBinding& binding) { return binding.id == id; });
    };
    auto entry = find(node->portrait);
    if (!staged.pose.empty() && find(staged.pose) != portraits.end()) {
        entry = find(staged.pose);
    }
    std::optional<Engine::Picture> picture;
    if (entry != portraits.end()) {
        if (!entry->sprite.has_value() && !entry->spriteAsset.empty()) {
            entry->sprite = Engine().Service<Engine::AssetLoader>().LoadPicture(entry->spriteAsset);
            entry->spriteAsset.clear(); // one attempt; a picture that fails to load stays hidden
        }
        picture = entry->sprite;
    }
    if (stage) {
        stage->Show(staged, picture, CurrentState()->sanity);
    }
    if (!characterImage) {
        return;
    }
    const bool shown = picture.has_value();
    characterImage->SetPicture(std::move(picture));
    characterImage->SetPreserveAspect(true);
    characterImage->Object().SetActive(shown);
}

void GameScreenController::PlayNodeFeedback(const Narrative::EventNode* node) {
    // The doorbell belongs to arriving at a node. Drawing the same node again finds its id already
    // stored and does not ring a second time.
    if (node == nullptr || node->id == _lastRenderedNodeId) {
        return;
    }
    _lastRenderedNodeId = node->id;
    if (prototypeAudio && node->HasDoorbell()) {
        prototypeAudio->PlayDoorBell();
    }
}

void GameScreenController::LookForLateVoice() {
    _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
    if (!_session || !prototypeAudio || !typewriter || !typewriter->IsPlaying()) {
        _voiceAwaited = false; // the line is complete: too late to start its voice
        return;
    }
    const Narrative::EventNode& node = _session->CurrentNode();
    Engine::AudioClip clip = Engine()
                                 .Service<Engine::AssetLoader>()
                                 .LoadAudioClip(VoiceFolder, node.id)
                                 .value_or(Engine::AudioClip{});
    if (clip.IsEmpty()) {
        return;
    }
    _voiceAwaited = false;
    _activeVoiceClip = std::move(clip);
    const float multiplier =
        Systems::GameSettingsService::Load(Engine().Preferences()).DialogueSpeedMultiplier();
    prototypeAudio->PlayDialogueVoice(_activeVoiceClip, node.speaker, multiplier);
}

void GameScreenController::ReleaseDialogueVoice() {
    if (prototypeAudio) {
        prototypeAudio->StopDialogueVoice();
    }
    if (!_activeVoiceClip.IsEmpty()) {
        Engine().Service<Engine::AssetLoader>().Release(_activeVoiceClip);
        _activeVoiceClip = {};
    }
}

// Clones a template under the given parent. The copy is switched on in case the template is kept
// hidden, and its click handlers are dropped so that it does only what the caller adds. The result
// is null when the copy has no Button component.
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
            self->TapChoice(choiceId);
        }
    });
    // A choice always takes its tap (the first one finishes a line still appearing); it looks
    // held back until the line is complete.
    if (auto* look = button->GetComponent<Theme::ButtonLook>()) {
        look->SetWaiting(typewriter && typewriter->IsPlaying());
    }
    SetButtonLabel(button, choice.text);
    _spawnedChoices.emplace_back(button);
}

void GameScreenController::SelectChoice(const std::string& choiceId) {
    if (!_session) {
        return;
    }
    _reader.Stop();
    const Standing before = CurrentStanding();
    // The session keeps its nodes for its whole life, so these stay valid across the step.
    const Narrative::EventNode& node = _session->CurrentNode();
    const Narrative::ChoiceData* taken = nullptr;
    for (const Narrative::ChoiceData* choice : _session->GetAvailableChoices()) {
        if (choice->id == choiceId) {
            taken = choice;
            break;
        }
    }
    const std::int32_t night = _session->State().currentNight;
    std::string error;
    if (!_session->TrySelectChoice(choiceId, error) && !TryPassTakenChoice(node, choiceId)) {
        ShowError(error);
        return;
    }
    if (history && taken != nullptr) {
        history->Lines().AddChoice(night, node, *taken);
    }
    if (prototypeAudio) {
        prototypeAudio->PlayConfirm();
    }
    Systems::GameSettingsService::VibrateIfEnabled(Engine().Preferences(), Engine().Device());
    MarkCurrentNodeRead();
    DismissStoryUpdateNotice();
    SaveCheckpoint();
    RenderCurrentNode();
    ShowChangeToast(before);
}

void GameScreenController::Advance() {
    if (_startFailed) {
        ReturnToMenu();
        return;
    }
    if (_reader.CurrentMode() != ReaderControls::Mode::Off) {
        _reader.Stop(); // the tap that ends auto or skip does nothing else
        return;
    }
    if (typewriter && typewriter->IsPlaying()) {
        CompleteReveal();
        return;
    }
    if (HoldsTapBack()) {
        return;
    }
    GoOn();
}

void GameScreenController::TapChoice(const std::string& choiceId) {
    if (_reader.CurrentMode() != ReaderControls::Mode::Off) {
        _reader.Stop();
        return;
    }
    if (typewriter && typewriter->IsPlaying()) {
        CompleteReveal();
        return;
    }
    if (HoldsTapBack()) {
        return;
    }
    SelectChoice(choiceId);
}

void GameScreenController::GoOn() {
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
    const Standing before = CurrentStanding();
    std::string error;
    if (!_session->TryAdvance(error)) {
        ShowError(error);
        return;
    }
    MarkCurrentNodeRead();
    DismissStoryUpdateNotice();
    SaveCheckpoint();
    RenderCurrentNode();
    ShowChangeToast(before);
}

// A tap beside the controls does less than the continue button: it stops a mode, completes a
// reveal or goes on, but it does not close the night.
void GameScreenController::TapScreen() {
    if (!_session || _settlementVisible) {
        return;
    }
    if (_reader.CurrentMode() != ReaderControls::Mode::Off) {
        _reader.Stop();
        return;
    }
    if (typewriter && typewriter->IsPlaying()) {
        CompleteReveal();
        return;
    }
    // With choices on screen the continue button is hidden, so the tap does not go past them. A
    // terminal line waits for the button itself.
    if (!_isTerminal && continueButton && continueButton->IsClickable()) {
        Advance();
    }
}

// Auto and skip go on as continue does, except that they never close the night and a line
// they finish holds nothing back.
void GameScreenController::ReaderStep() {
    // Does one thing a call. Completing the reveal uses up this step, and going on waits until
    // Update finds the reader due again.
    if (typewriter && typewriter->IsPlaying()) {
        typewriter->Complete();
        return;
    }
    if (!_isTerminal) {
        GoOn();
    }
}

ReaderLine GameScreenController::CurrentLine() const {
    ReaderLine line;
    line.revealing = typewriter && typewriter->IsPlaying();
    line.voicePlaying = prototypeAudio && prototypeAudio->IsDialogueVoicePlaying();
    line.canContinue = _session && !_offersChoices && !_isTerminal;
    line.read = _lineRead;
    line.characters = _lineCharacters;
    line.textSpeed = _textSpeed;
    line.waitsForVoice = _autoWaitsForVoice;
    return line;
}

bool GameScreenController::PanelOpen() const {
    const auto shown = [](const Engine::Ref<Engine::GameObject>& panel) {
        return panel && panel->ActiveSelf();
    };
    // The settlement is taken from its flag and not from the panel object, so the reader is held
    // back even in a scene where that panel is not bound.
    return _settlementVisible || shown(pausePanel) || shown(quitConfirmationPanel) ||
           (historyPanel && historyPanel->IsOpen()) || (settingsPanel && settingsPanel->IsOpen());
}

void GameScreenController::ToggleAuto() {
    // One mode is set at a time, so switching auto on while skip runs replaces skip.
    // StoreReaderMode reads the mode back from the reader and therefore has to follow SetMode.
    _reader.SetMode(_reader.IsAuto() ? ReaderControls::Mode::Off : ReaderControls::Mode::Auto,
                    Engine().RealtimeSinceStartup());
    StoreReaderMode();
    RefreshReaderButtons();
}

void GameScreenController::ToggleSkip() {
    _reader.SetMode(_reader.IsSkip() ? ReaderControls::Mode::Off : ReaderControls::Mode::Skip,
                    Engine().RealtimeSinceStartup());
    StoreReaderMode();
    RefreshReaderButtons();
}

// What the player switched on is what the next night opens with; a mode that stopped by
// itself (at a choice, on a tap) leaves the stored choice alone.
void GameScreenController::StoreReaderMode() {
    // Save writes the whole record, so it is loaded first and only the two mode fields are
    // replaced. Starting from an empty record would reset the other reader settings.
    Systems::ReaderSettingsData reading = Systems::ReaderSettingsService::Load(Engine().Preferences());
    reading.autoAdvance = _reader.IsAuto();
    reading.skipRead = _reader.IsSkip();
    Systems::ReaderSettingsService::Save(reading, Engine().Preferences());
}

void GameScreenController::RefreshReaderButtons() {
    const ReaderLine line = CurrentLine();
    const bool open = _session && !_settlementVisible;
    // Runs on every frame through Update, so a button is touched only when its value really
    // differs.
    const auto refresh = [](const Engine::Ref<Engine::Button>& button, bool interactable, bool selected) {
        if (!button) {
            return;
        }
        if (button->Interactable() != interactable) {
            button->SetInteractable(interactable);
        }
        if (auto* look = button->GetComponent<Theme::ButtonLook>();
            look != nullptr && look->Selected() != selected) {
            look->SetSelected(selected);
        }
    };
    // A mode that could not go on from this line is not offered; one that is on can always
    // be switched off.
    refresh(autoButton, open && (line.canContinue || _reader.IsAuto()), _reader.IsAuto());
    // Skip also needs a line read before. On a new line without choices auto is offered and skip
    // is not.
    refresh(skipButton, open && ((line.canContinue && line.read) || _reader.IsSkip()), _reader.IsSkip());
    refresh(historyButton, !_settlementVisible, false);
}

void GameScreenController::OpenHistory() {
    if (!historyPanel || _settlementVisible || !history) {
        return;
    }
    _reader.Stop();
    // The text size is worked out at each opening, so a change in the settings shows the next time
    // the history is opened.
    historyPanel->Open(history->Lines().Entries(),
                       Systems::TextSizeOf(Systems::GameSettingsService::Load(Engine().Preferences()),
                                           Systems::ReaderSettingsService::Load(Engine().Preferences())));
}

void GameScreenController::CloseHistory() {
    if (historyPanel) {
        historyPanel->Close();
    }
}

void GameScreenController::OpenSettings() {
    if (settingsPanel) {
        _reader.Stop();
        settingsPanel->Open();
    }
}

void GameScreenController::CompleteReveal() {
    typewriter->Complete();
    _revealCompletedAt = Engine().RealtimeSinceStartup();
    _tapHeldBack = false;
    RefreshLineMarker();
}

void GameScreenController::RefreshLineMarker() {
    if (lineMarker) {
        const bool shown = _session && (!typewriter || !typewriter->IsPlaying()) && !_settlementVisible &&
                           !_lineHeldForTitle;
        if (lineMarker->ActiveSelf() != shown) {
            lineMarker->SetActive(shown);
        }
    }
}

// The second tap of a double tap that finished a line is dropped; one tap only, so that a
// player who taps again on purpose, however soon, is answered.
bool GameScreenController::HoldsTapBack() {
    if (_tapHeldBack || Engine().RealtimeSinceStartup() - _revealCompletedAt >= RevealDebounceSeconds) {
        return false;
    }
    _tapHeldBack = true;
    return true;
}

// Holds the number of clues and not the clues themselves, which is enough to find the new ones.
// Without a state all values are zero.
GameScreenController::Standing GameScreenController::CurrentStanding() const {
    const Core::GameState* state = CurrentState();
    if (state == nullptr) {
        return {};
    }
    return {state->money, state->sanity, state->anomaly, state->unlockedClues.size()};
}

void GameScreenController::ShowChangeToast(const Standing& before) {
    const Core::GameState* state = CurrentState();
    if (!toast || !toastText || state == nullptr) {
        return;
    }
    std::string text;
    int lines = 0;
    // Clues are only ever appended, so the new ones are the ones past the old count.
    for (std::size_t i = before.clues; i < state->unlockedClues.size(); ++i) {
        const std::string& id = state->unlockedClues[i];
        const Systems::ArchiveCatalog::Clue* clue = Systems::ArchiveCatalog::FindClue(id);
        // A name is text, never markup.
        std::string name(clue != nullptr ? clue->name : id);
        std::replace(name.begin(), name.end(), '<', '[');
        text += (text.empty() ? "" : "\n") + std::string("发现线索：") + name;
        ++lines;
    }
    // Each change in the colour of what it means: a loss (takings or 精神 down, 异常 up) in
    // the warning red, a gain in the meters' green.
    std::string meters;
    const auto meter = [&](const char* name, std::int32_t was, std::int32_t now, bool higherIsWorse) {
        if (now != was) {
            const bool worse = (now > was) == higherIsWorse;
            meters += (meters.empty() ? "" : "　") +
                      std::string(worse ? "<color=#F08070>" : "<color=#7FE0C8>") + name +
                      (now > was ? " +" : " ") + std::to_string(now - was) + "</color>";
        }
    };
    meter("营业额", before.money, state->money, false);
    meter("精神", before.sanity, state->sanity, false);
    meter("异常", before.anomaly, state->anomaly, true);
    if (!meters.empty()) {
        text += (text.empty() ? "" : "\n") + meters;
        ++lines;
    }
    if (text.empty()) {
        return;
    }
    toastText->SetText(text);
    toast->SetActive(true); // the layout makes it as tall as its lines
    // Long enough to read every line of it.
    _toastUntil = Engine().RealtimeSinceStartup() + ToastSeconds + ToastSecondsPerLine * lines;
}

void GameScreenController::StartHeldLine() {
    _lineHeldForTitle = false;
    if (!_session || !typewriter) {
        return;
    }
    const Narrative::EventNode& node = _session->CurrentNode();
    typewriter->Play(node.text, node.speaker, _activeVoiceClip, prototypeAudio.Get());
    _voiceRetryAt = Engine().RealtimeSinceStartup() + VoiceRetrySeconds;
    _lineCharacters =
        dialogueText ? static_cast<std::size_t>(std::max(dialogueText->CharacterCount(), 0)) : 0;
}

void GameScreenController::Update() {
    if (_lineHeldForTitle && (!stage || !stage->TitleCardShowing())) {
        StartHeldLine();
    }
    const bool revealing = typewriter && typewriter->IsPlaying();
    for (const Engine::Ref<Engine::Button>& button : _spawnedChoices) {
        if (auto* look = button ? button->GetComponent<Theme::ButtonLook>() : nullptr;
            look != nullptr && look->Waiting() != revealing) {
            look->SetWaiting(revealing);
        }
    }
    RefreshLineMarker();
    if (_voiceAwaited && Engine().RealtimeSinceStartup() >= _voiceRetryAt) {
        LookForLateVoice();
    }
    if (toast && toast->ActiveSelf() && Engine().RealtimeSinceStartup() >= _toastUntil) {
        toast->SetActive(false);
    }
    if (pauseButton && pauseButton->Interactable() == _settlementVisible) {
        pauseButton->SetInteractable(!_settlementVisible);
    }
    if (PanelOpen()) {
        _reader.Stop();
    } else if (_session && _reader.Due(CurrentLine(), Engine().RealtimeSinceStartup())) {
        ReaderStep();
    }
    RefreshReaderButtons();
    WatchDeferredStoreError();
    // The back key closes what is on top: the settings or the history (over the pause panel
    // or the screen), then the quit confirmation, else it toggles the pause panel.
    if (Engine().BackKeyPressed()) {
        if (settingsPanel && settingsPanel->IsOpen()) {
            settingsPanel->Close();
        } else if (historyPanel && historyPanel->IsOpen()) {
            CloseHistory();
        } else if (quitConfirmationPanel && quitConfirmationPanel->ActiveSelf()) {
            CancelQuit();
        } else {
            TogglePause();
        }
    }
}

// A mobile system may end an app in the background without telling it, so progress is saved on the
// way out. The reader stops so that no lines pass unseen.
void GameScreenController::OnApplicationPause(bool paused) {
    if (paused) {
        _reader.Stop();
        SaveCheckpoint();
    }
}

// Losing the focus is treated like a pause, since it can come without one. When both arrive the
// second simply saves again.
void GameScreenController::OnApplicationFocus(bool focused) {
    if (!focused) {
        _reader.Stop();
        SaveCheckpoint();
    }
}

void GameScreenController::OnDestroy() {
    ReleaseDialogueVoice();
}

void GameScreenController::TogglePause() {
    // The settlement has its own way on, so the pause panel cannot be opened over it.
    if (!pausePanel || _settlementVisible) {
        return;
    }
    pausePanel->SetActive(!pausePanel->ActiveSelf());
}

void GameScreenController::ResumeGame() {
    SetActiveIfBound(pausePanel, false);
}

void GameScreenController::ShowQuitConfirmation() {
    const bool saved = SaveCheckpoint();
    _leavingForMenu = false;
    if (quitConfirmationText) {
        quitConfirmationText->SetText(saved ? std::string(SaveNotices::QuitSaved)
                                            : SaveNotices::QuitNotSaved(_saveProblem));
    }
    if (quitConfirmationTitle) {
        quitConfirmationTitle->SetText("退出游戏");
    }
    SetButtonLabel(confirmQuitButton.Get(), "退出");
    SetActiveIfBound(pausePanel, false);
    SetActiveIfBound(quitConfirmationPanel, true);
}

void GameScreenController::RequestReturnToMenu() {
    if (SaveCheckpoint() || !quitConfirmationPanel) {
        ReturnToMenu();
        return;
    }
    _leavingForMenu = true;
    if (quitConfirmationText) {
        quitConfirmationText->SetText(SaveNotices::MenuNotSaved(_saveProblem));
    }
    if (quitConfirmationTitle) {
        quitConfirmationTitle->SetText("返回主菜单");
    }
    SetButtonLabel(confirmQuitButton.Get(), "返回主菜单");
    SetActiveIfBound(pausePanel, false);
    SetActiveIfBound(quitConfirmationPanel, true);
}

void GameScreenController::ConfirmLeave() {
    if (_leavingForMenu) {
        ReturnToMenu();
    } else {
        QuitGame();
    }
}

void GameScreenController::DismissNotice() {
    if (noticeText) {
        _dismissedNotice = noticeText->Text();
    }
    SetActiveIfBound(notice, false);
}

// Leads back to the story and not to the pause panel, which was closed when the question was
// opened.
void GameScreenController::CancelQuit() {
    SetActiveIfBound(quitConfirmationPanel, false);
}

void GameScreenController::QuitGame() {
    // Saving and releasing the voice come before Quit, so neither depends on what still runs after
    // it.
    SaveCheckpoint();
    ReleaseDialogueVoice();
    Engine().Device().Quit();
}

// Also the way out after an ending or a replay. Without a launcher the progress is saved and the
// voice stopped, but the screen stays.
void GameScreenController::ReturnToMenu() {
    SaveCheckpoint();
    ReleaseDialogueVoice();
    if (Core::GameBootstrap* launcher = Core::GameBootstrap::Instance()) {
        launcher->LoadScene(Core::SceneNames::MainMenu);
    }
}

bool GameScreenController::SaveCheckpoint() {
    // The read set goes with the checkpoints, written when it grew; a failed write is tried
    // again with the next one.
    std::string error;
    if (readNodes && !readNodes->TryFlush(error)) {
        Engine().Log().Error("已读记录写入失败：" + error);
    }
    Core::GameState* state = CurrentState();
    // A continued save whose night did not open stays as it is on disk.
    if (state == nullptr || !saveService || (_startFailed && _loaded)) {
        return true;
    }
    const Systems::SaveOperationResult result = saveService->Save(state);
    for (const std::string& name : result.SetAside()) {
        Engine().Log().Warning("无法读取的存档已另存为 " + name + "，不会被覆盖。");
        _setAside.push_back(name);
    }
    if (!result.Success()) {
        Engine().Log().Error(result.Error());
    } else {
        if (!result.Warning().empty()) {
            Engine().Log().Warning(result.Warning());
        }
        if (history) {
            history->Saved(*state);
        }
    }
    const bool changed = _saveFailing != !result.Success() || !result.SetAside().empty() ||
                         (!result.Success() && _saveProblem != result.Problem());
    _saveFailing = !result.Success();
    _saveProblem = result.Problem();
    if (changed) {
        ShowSaveNotice();
        if (_saveFailing) {
            // Heard as well as seen: a player on a screen reader would not find the notice.
            Engine().Device().Announce(SaveNotices::NotSaved(_saveProblem));
        }
    }
    return result.Success();
}

// A store that finishes writing after the save returned (the browser's) may refuse it then:
// the checkpoint is written again at once, so that the notice appears (its sync fails
// while the store refuses) and goes again once the store takes the folder.
void GameScreenController::WatchDeferredStoreError() {
    const int error = Engine().Storage().DeferredError();
    if ((error != 0) == _storeRefusing) {
        return;
    }
    _storeRefusing = error != 0;
    if (_storeRefusing != _saveFailing) {
        SaveCheckpoint();
    }
}

// One or two lines: saves failing and why, and the damaged saves this screen kept.
void GameScreenController::ShowSaveNotice() {
    if (!noticeText) {
        return;
    }
    std::string text;
    if (_saveFailing) {
        text = SaveNotices::NotSaved(_saveProblem) + std::string(SaveNotices::RetryEveryStep);
    }
    if (!_setAside.empty()) {
        text += (text.empty() ? "" : "\n") + std::string(SaveNotices::SetAside);
    }
    if (!_keptUnread.empty()) {
        text += (text.empty() ? "" : "\n") + SaveNotices::KeptUnread(_keptUnread);
    }
    ShowNoticeCard(text);
}

// The notice card: its text and its height; a notice once dismissed stays away until it has
// something else to say.
void GameScreenController::ShowNoticeCard(const std::string& text) {
    noticeText->SetText(text);
    const bool shown = !text.empty() && text != _dismissedNotice;
    if (notice) {
        notice->SetActive(shown);
    } else {
        noticeText->Object().SetActive(shown);
    }
    if (auto* rect = notice ? notice->GetComponent<Engine::RectTransform>() : nullptr) {
        noticeText->ForceLayout();
        rect->Place({0, 1}, {1, 1},
                    {0, -std::max(Theme::Space::TapHeight + 24, noticeText->PreferredHeight() + 40)}, {0, 0});
    }
}

void GameScreenController::ClearChoices() {
    // A reference may be empty if its button is already gone. The list is emptied afterwards so
    // that Update does not go over destroyed buttons.
    for (const Engine::Ref<Engine::Button>& button : _spawnedChoices) {
        if (button) {
            button->Object().Destroy();
        }
    }
    _spawnedChoices.clear();
}

void GameScreenController::ShowError(std::string_view error) {
    // Stops auto and skip, which would otherwise go on stepping behind the message. The text takes
    // the place of the dialogue line, while the session stays as it is.
    _reader.Stop();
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
    // Inactive children are searched too, so a label can be set on a button that is hidden at the
    // moment.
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
    const std::int32_t sanityBefore = state->sanity;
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
    if (settlementReceipt) {
        // The receipt says why 精神 rose: the settlement's rest at the end of the shift.
        settlementReceipt->ShowAsReceipt("夜班交接小票");
        const std::int32_t rested = state->sanity - sanityBefore;
        settlementReceipt->SetNote("精神值", !settlement.Applied() ? ""
                                             : rested > 0
                                                 ? "熬过一夜，歇了口气：精神 +" + std::to_string(rested)
                                                 : std::string("熬过一夜，歇了口气：精神已满"));
    }
    if (summaryScroll) {
        summaryScroll->ScrollToTop();
    }
    if (statsText) {
        ShowStats(*state);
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
            SetButtonLabel(button, UpgradeLabel("继续", "店里的设备已经全部配齐。", _captionSize));
            _spawnedUpgrades.emplace_back(button);
        }
        DropUpgradePrompt();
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
        SetButtonLabel(button, UpgradeLabel(candidate.Name(), candidate.Description(), _captionSize));
        _spawnedUpgrades.emplace_back(button);
    }
}

// The first pick acquires the piece and completes the night; until the next night opens
// another tap changes the pick (the first piece goes back).
void GameScreenController::SelectUpgrade(const std::string& equipmentId) {
    Core::GameState* state = CurrentState();
    if (state == nullptr || (_upgradeSelected && (_chosenUpgrade.empty() || _chosenUpgrade == equipmentId))) {
        return;
    }
    std::string error;
    if (_upgradeSelected) {
        if (!Systems::EndOfNightService::TryChangeUpgrade(*state, _chosenUpgrade, equipmentId, error)) {
            ShowError(error);
            return;
        }
    } else {
        _completedNight = state->currentNight;
        if (!Systems::EndOfNightService::TrySelectUpgrade(*state, equipmentId, BoundNightCount(), error)) {
            ShowError(error);
            return;
        }
        DropUpgradePrompt();
        _receiptBeforeUpgrade = settlementSummary ? settlementSummary->Text() : std::string();
    }
    _chosenUpgrade = equipmentId;
    FinishSettledNight("已获得设备：" + UpgradeName(equipmentId) + "\n", _completedNight);
    for (const Engine::Ref<Engine::Button>& button : _spawnedUpgrades) {
        if (!button) {
            continue;
        }
        const std::string id = button->Object().Name().substr(std::string_view("Upgrade_").size());
        const bool taken = id == equipmentId;
        if (auto* look = button->GetComponent<Theme::ButtonLook>()) {
            look->SetSelected(taken); // the piece taken stays marked
        }
        for (const Systems::EquipmentDefinition& definition : Systems::EquipmentService::GetAll()) {
            if (definition.Id() == id) {
                SetButtonLabel(button.Get(), UpgradeLabel(definition.Name(), definition.Description(),
                                                          _captionSize, taken));
            }
        }
    }
}

std::string GameScreenController::UpgradeName(const std::string& equipmentId) {
    for (const Systems::EquipmentDefinition& definition : Systems::EquipmentService::GetAll()) {
        if (definition.Id() == equipmentId) {
            return std::string(definition.Name());
        }
    }
    return equipmentId;
}

void GameScreenController::DropUpgradePrompt() {
    // Cuts only when the prompt is the very end of the text, so a repeated call changes nothing.
    // That happens when no equipment was left: the prompt is dropped on rendering and asked for
    // again on finishing.
    if (settlementSummary && settlementSummary->Text().ends_with(UpgradePrompt)) {
        const std::string& text = settlementSummary->Text();
        settlementSummary->SetText(text.substr(0, text.size() - UpgradePrompt.size()));
    }
}

void GameScreenController::CompleteNightWithoutUpgrade() {
    Core::GameState* state = CurrentState();
    if (_upgradeSelected || state == nullptr) {
        return;
    }
    _completedNight = state->currentNight;
    Systems::EndOfNightService::CompleteWithoutUpgrade(*state, BoundNightCount());
    DropUpgradePrompt();
    _receiptBeforeUpgrade = settlementSummary ? settlementSummary->Text() : std::string();
    FinishSettledNight("", _completedNight);
    for (const Engine::Ref<Engine::Button>& button : _spawnedUpgrades) {
        if (button) {
            button->SetInteractable(false);
        }
    }
}

std::int32_t GameScreenController::BoundNightCount() const {
    // The clamp is done in the wide type, before the cast: 5 nights stay 5, and a size beyond the
    // 32-bit range becomes its maximum instead of wrapping.
    return static_cast<std::int32_t>(
        std::min<std::size_t>(narrativeNights.size(), std::numeric_limits<std::int32_t>::max()));
}

// After the upgrade step (the night marked complete, the state at the start of the next
// night): saves and offers the way on.
void GameScreenController::FinishSettledNight(std::string_view acquiredLine, std::int32_t completedNight) {
    Core::GameState& state = *CurrentState();
    _upgradeSelected = true;
    const bool saved = SaveCheckpoint();
    if (settlementSummary) {
        std::string closing = _receiptBeforeUpgrade + "\n\n" + std::string(acquiredLine) + "第 " +
                              std::to_string(completedNight) + " 夜已完成，" +
                              (saved ? std::string("进度已保存。") : SaveNotices::NotSaved(_saveProblem));
        if (!_chosenUpgrade.empty() && _spawnedUpgrades.size() > 1) {
            closing += "\n进入下一夜前，仍可改选设备。";
        }
        settlementSummary->SetText(closing);
    }
    // The receipt shows its end, where the pick and the save are told.
    if (settlementReceipt && summaryScroll) {
        settlementReceipt->Arrange();
        summaryScroll->Arrange();
        summaryScroll->ScrollToEnd();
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
    // The next screen opens on the save, unless the save never took the settled night: then
    // one more try, and if that fails too the state in memory goes on with the player.
    if (_saveFailing && !SaveCheckpoint() && unsaved) {
        unsaved->Keep(*CurrentState());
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
    if (summaryScroll) {
        summaryScroll->ScrollToTop();
    }
    if (settlementContinueButton) {
        settlementContinueButton->SetInteractable(true);
        SetButtonLabel(settlementContinueButton.Get(), "返回主菜单");
    }
    // The entry is written and saved; the ending is told over it first.
    if (endingSequence && _session) {
        const Narrative::EventNode& node = _session->CurrentNode();
        endingSequence->Play(node.speaker, staging ? staging->Ending(node.id) : nullptr);
    }
}

void GameScreenController::ShowChapterReplayComplete() {
    Core::GameState* state = CurrentState();
    if (_settlementVisible || state == nullptr) {
        return;
    }
    // Taken before FinishReplay is given the state, so the summary names the night that was
    // replayed whatever that call does to it.
    const std::int32_t replayedNight = state->currentNight;
    _settlementVisible = true;
    // A replay closes like an ending: the button goes back to the menu, with no settlement and no
    // upgrade.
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
    if (summaryScroll) {
        summaryScroll->ScrollToTop();
    }
    if (settlementContinueButton) {
        settlementContinueButton->SetInteractable(true);
        SetButtonLabel(settlementContinueButton.Get(), "返回主菜单");
    }
}

void GameScreenController::ClearUpgradeButtons() {
    // Called before new candidates are drawn and by the panels that offer none, so no button from
    // an earlier offer stays clickable.
    for (const Engine::Ref<Engine::Button>& button : _spawnedUpgrades) {
        if (button) {
            button->Object().Destroy();
        }
    }
    _spawnedUpgrades.clear();
}

} // namespace Quietwick::UI
