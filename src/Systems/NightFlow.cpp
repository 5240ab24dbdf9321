#include "Systems/NightFlow.h"

#include "Core/GameStateMarkers.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeNodeIndex.h"
#include "Systems/ArchiveCatalog.h"
#include "Systems/EndOfNightService.h"
#include "Systems/EquipmentService.h"
#include "Systems/NightStartService.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Quietwick::Systems {

namespace {

constexpr std::string_view ContinueLabel = "继续  ›";
// The settlement summary's last line, dropped once there is nothing left to pick.
constexpr std::string_view UpgradePrompt = "\n\n选择一项设备升级。";

std::string DropUpgradePrompt(std::string text) {
    if (text.ends_with(UpgradePrompt)) {
        text.resize(text.size() - UpgradePrompt.size());
    }
    return text;
}

std::string UpgradeName(const std::string& equipmentId) {
    for (const EquipmentDefinition& definition : EquipmentService::GetAll()) {
        if (definition.Id() == equipmentId) {
            return std::string(definition.Name());
        }
    }
    return equipmentId;
}

} // namespace

Standing StandingOf(const Core::GameState& state) {
    return {state.money, state.sanity, state.anomaly, state.unlockedClues.size()};
}

ChangeNote DescribeChange(const Standing& before, const Core::GameState& now) {
    ChangeNote note;
    // Clues are only ever appended, so the new ones are the ones past the old count.
    for (std::size_t i = before.clues; i < now.unlockedClues.size(); ++i) {
        const std::string& id = now.unlockedClues[i];
        const ArchiveCatalog::Clue* clue = ArchiveCatalog::FindClue(id);
        // A name is text, never markup.
        std::string name(clue != nullptr ? clue->name : id);
        std::replace(name.begin(), name.end(), '<', '[');
        note.text += (note.text.empty() ? "" : "\n") + std::string("发现线索：") + name;
        ++note.lines;
    }
    // Each change in the colour of what it means: a loss (takings or 精神 down, 异常 up) in
    // the warning red, a gain in the meters' green.
    std::string meters;
    const auto meter = [&](const char* name, std::int32_t was, std::int32_t is, bool higherIsWorse) {
        if (is != was) {
            const bool worse = (is > was) == higherIsWorse;
            meters += (meters.empty() ? "" : "　") +
                      std::string(worse ? "<color=#F08070>" : "<color=#7FE0C8>") + name +
                      (is > was ? " +" : " ") + std::to_string(is - was) + "</color>";
        }
    };
    meter("营业额", before.money, now.money, false);
    meter("精神", before.sanity, now.sanity, false);
    meter("异常", before.anomaly, now.anomaly, true);
    if (!meters.empty()) {
        note.text += (note.text.empty() ? "" : "\n") + meters;
        ++note.lines;
    }
    return note;
}

NightFlow::NightFlow(NightFlowSources sources) : _sources(std::move(sources)) {}

Core::GameState* NightFlow::State() const {
    if (_session) {
        return &_session->State();
    }
    return _state.get();
}

std::int32_t NightFlow::NightCount() const {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(_sources.nights.size(), std::numeric_limits<std::int32_t>::max()));
}

bool NightFlow::AtNightStart() const {
    return _session && _database && _session->CurrentNode().id == _database->startNodeId;
}

void NightFlow::LoadState(std::optional<Core::GameState> kept, bool continuing) {
    const auto load = [&]() -> Core::GameState {
        if (kept && continuing) {
            return std::move(*kept);
        }
        if (continuing && _sources.saveService && _sources.saveService->HasAnySave()) {
            SaveLoadResult loaded = _sources.saveService->Load();
            if (loaded.Success() && loaded.Data().has_value()) {
                if (loaded.LoadedFromBackup()) {
                    Warn("主存档不可用，已从最近备份恢复。");
                }
                if (loaded.MainReadFailed()) {
                    KeepUnreadMainAside();
                }
                Core::GameState state = *loaded.Data();
                _loaded = std::move(loaded);
                return state;
            }
            Warn("继续游戏失败，将创建新存档：" + loaded.Error());
        }
        Core::GameState fresh;
        // A new run is written in the ids of these nights.
        if (_sources.storyMigrations &&
            _sources.storyMigrations->storyVersion > StoryMigrations::FirstVersion) {
            fresh.storyVersion = _sources.storyMigrations->storyVersion;
        }
        return fresh;
    };
    _state = std::make_unique<Core::GameState>(load());
}

// The main file could not be read, and may hold newer progress than the backup this run
// goes on from: it gets a name no save writes to before the first checkpoint, and the
// player is told where it is.
void NightFlow::KeepUnreadMainAside() {
    std::string name;
    std::string error;
    if (!_sources.saveService->TryKeepMainAside(name, error)) {
        Fail("读不出的主存档没能另存：" + error);
        return;
    }
    Warn("读不出的主存档已另存为 " + name + "，不会被覆盖。");
    _save.keptUnread = name;
}

bool NightFlow::OpenNight(std::string& error) {
    if (_sources.readNodes && _sources.storyMigrations) {
        StoryMigrationService::MigrateReadNodes(*_sources.readNodes, *_sources.storyMigrations);
    }
    if (!TryOpenNight(error) && !TryOpenBackupNight(error)) {
        return false;
    }
    MarkCurrentNodeRead();
    return true;
}

bool NightFlow::TryOpenNight(std::string& error) {
    _session.reset();
    _database.reset();
    _resumedFrom.clear();
    if (_sources.nights.empty()) {
        error = "未绑定分夜剧情 JSON。";
        return false;
    }
    const auto position = NightStartService::TryFindNight(*_state, _sources.nights.size(), error);
    if (!position) {
        return false;
    }
    const std::optional<std::string_view>& file = _sources.nights[*position];
    if (!file) {
        error = "第 " + std::to_string(_state->currentNight) + " 夜剧情未绑定。";
        return false;
    }
    std::optional<Narrative::NarrativeValidationResult> validation;
    if (!Narrative::NarrativeConfigService::TryParse(*file, _database, validation, error)) {
        return false;
    }
    LogRuleFaults(*_database);
    // Only a continued save may fall back to its night's start; a new run that cannot enter
    // its start node has nowhere to go.
    std::optional<Narrative::NarrativeSession> session =
        _loaded ? NightStartService::TryResume(*_database, *_state, _resumedFrom, error)
                : NightStartService::TryStart(*_database, *_state, error);
    if (!session) {
        return false;
    }
    _session = std::make_unique<Narrative::NarrativeSession>(std::move(*session));
    return true;
}

// A requirement or effect that fails whatever the state (a typo, a word the game does not
// know) is found as the night is read: the author's log says where, before a player meets it.
void NightFlow::LogRuleFaults(const Narrative::NarrativeDatabase& database) {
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
        Warn("剧情规则有误（" + place + "）：" + fault.message);
    }
}

// A continued save whose night does not open: its backup, when that opens.
bool NightFlow::TryOpenBackupNight(std::string& error) {
    if (!_loaded || _loaded->LoadedFromBackup() || !_sources.saveService) {
        return false;
    }
    SaveLoadResult backup = _sources.saveService->LoadBackup();
    if (!backup.Success() || !backup.Data().has_value()) {
        return false;
    }
    const Core::GameState mainState = *_state;
    *_state = *backup.Data();
    std::string backupError;
    if (!TryOpenNight(backupError)) {
        Fail("备份的这一夜也无法打开：" + backupError);
        *_state = mainState;
        return false;
    }
    Warn("主存档的这一夜无法打开（" + error + "），改用最近的备份。");
    // The next save replaces the main file, so it is kept aside as it is.
    std::string kept;
    std::string keepError;
    if (_sources.saveService->TryKeepLoadedFile(*_loaded, kept, keepError)) {
        Warn("打不开的主存档已原样留作 " + kept + "。");
    } else {
        Fail("打不开的主存档没能另存：" + keepError);
    }
    _loaded = std::move(backup);
    _fromBackupAfterFailure = true;
    return true;
}

void NightFlow::FailStart() {
    _startFailed = true;
}

// The history of a state another screen did not leave: the bound nights that its keys name
// are read for their lines (the night being played is parsed already).
void NightFlow::RebuildHistory(ReadingHistory& history) const {
    const auto current = static_cast<std::size_t>(_state->currentNight) - 1;
    const std::size_t count = _sources.nights.size();
    std::vector<std::optional<Narrative::NarrativeDatabase>> parsed(count);
    std::vector<const Narrative::NarrativeDatabase*> nights(count, nullptr);
    const auto named = [&](std::size_t i) {
        const std::string marker = Core::GameStateMarkers::NightMarker(static_cast<std::int32_t>(i + 1));
        return std::any_of(_state->executedActions.begin(), _state->executedActions.end(),
                           [&](const std::string& key) { return key.find(marker) != std::string::npos; });
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (i == current) {
            nights[i] = _database ? &*_database : nullptr;
            continue;
        }
        std::optional<Narrative::NarrativeValidationResult> validation;
        std::string error;
        if (_sources.nights[i] && named(i) &&
            Narrative::NarrativeConfigService::TryParse(*_sources.nights[i], parsed[i], validation, error) &&
            parsed[i].has_value()) {
            nights[i] = &*parsed[i];
        }
    }
    history.Rebuild(_state->executedActions.Values(), nights);
}

StoryUpdate NightFlow::ReportStoryUpdate() {
    const StoryUpdate update = [&] {
        if (!_loaded) {
            return StoryUpdate::None;
        }
        const StoryMigrationReport& report = _loaded->StoryMigration();
        for (const std::string& change : report.changes) {
            Warn("剧情更新（第 " + std::to_string(report.fromVersion) + " 版到第 " +
                 std::to_string(report.toVersion) + " 版）：" + change);
        }
        if (!_resumedFrom.empty()) {
            Warn("存档所在的节点进不去，从本夜开头继续：" + _resumedFrom);
        }
        if ((report.changed || !_resumedFrom.empty()) && _sources.saveService && !_fromBackupAfterFailure) {
            std::string kept;
            std::string error;
            if (_sources.saveService->TryKeepLoadedFile(*_loaded, kept, error)) {
                Warn("剧情更新前的存档已原样留作 " + kept + "。");
            } else {
                Fail("剧情更新前的存档没能另存：" + error);
            }
        }
        if (_fromBackupAfterFailure) {
            return StoryUpdate::ResumedFromBackup;
        }
        if (!_resumedFrom.empty() || (!report.removedNodeId.empty() && _state->currentNodeId.empty())) {
            return StoryUpdate::ResumedAtNightStart;
        }
        return report.removedNodeId.empty() ? StoryUpdate::None : StoryUpdate::ResumedEarlier;
    }();
    // Resumed before where it stood, the save holds keys of choices the player meets again.
    _passTakenChoices = update == StoryUpdate::ResumedAtNightStart || update == StoryUpdate::ResumedEarlier;
    return update;
}

// The node a step arrived at is read from now on; marked before the step's checkpoint, which
// writes the read set with the save. Whether it had been read before is kept for skip.
void NightFlow::MarkCurrentNodeRead() {
    const std::string& id = _session->CurrentNode().id;
    _lineRead = _sources.readNodes && _sources.readNodes->IsRead(id);
    if (_sources.readNodes) {
        _sources.readNodes->MarkRead(id);
    }
}

NodeView NightFlow::Present(ReadingHistory* history) {
    NodeView view;
    if (!_session) {
        return view;
    }
    const Narrative::EventNode& node = _session->CurrentNode();
    view.node = &node;
    view.choices = _session->GetAvailableChoices();
    view.terminal = EndOfNightService::IsTerminal(node, view.choices.size());
    view.read = _lineRead;
    view.night = _session->State().currentNight;
    if (history != nullptr) {
        history->AddLine(view.night, node);
    }
    view.speaker = DisplayedSpeaker(node);
    view.continueLabel = ContinueLabel;
    if (view.terminal) {
        view.continueLabel = node.IsEnding() ? "查看结局" : "夜班结算";
    }
    return view;
}

bool NightFlow::TryAdvance(std::string& error) {
    if (!_session || !_session->TryAdvance(error)) {
        return false;
    }
    MarkCurrentNodeRead();
    SaveCheckpoint();
    return true;
}

bool NightFlow::TryChoose(std::string_view choiceId, ReadingHistory* history, std::string& error) {
    if (!_session) {
        return false;
    }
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
    if (!_session->TrySelectChoice(choiceId, error) && !TryPassTakenChoice(choiceId)) {
        return false;
    }
    if (history != nullptr && taken != nullptr) {
        history->AddChoice(night, node, *taken);
    }
    MarkCurrentNodeRead();
    SaveCheckpoint();
    return true;
}

// A night resumed at its start because its saved node was gone is read again up to where the
// player was: a one-time choice taken before goes on to where it leads, its effects not
// applied twice, where the session refuses it (and a node offering only that choice would
// otherwise hold the player for good).
bool NightFlow::TryPassTakenChoice(std::string_view choiceId) {
    const Narrative::EventNode& node = _session->CurrentNode();
    if (!_passTakenChoices || !_database || !node.choices || !_session->HasTakenChoice(choiceId)) {
        return false;
    }
    const auto choice = std::find_if(node.choices->begin(), node.choices->end(),
                                     [&](const auto& entry) { return entry && entry->id == choiceId; });
    const std::string from = _state->currentNodeId;
    _state->currentNodeId = (*choice)->next;
    std::string error;
    std::optional<Narrative::NarrativeSession> session =
        NightStartService::TryStart(*_database, *_state, error);
    if (!session) {
        _state->currentNodeId = from;
        Warn("已经选过的选项走不下去：" + error);
        return false;
    }
    _session = std::make_unique<Narrative::NarrativeSession>(std::move(*session));
    return true;
}

Checkpoint NightFlow::SaveCheckpoint() {
    Checkpoint checkpoint = [&] {
        // The read set goes with the checkpoints, written when it grew; a failed write is
        // tried again with the next one.
        std::string error;
        if (_sources.readNodes && !_sources.readNodes->TryFlush(error)) {
            Fail("已读记录写入失败：" + error);
        }
        Core::GameState* state = State();
        // A continued save whose night did not open stays as it is on disk.
        if (state == nullptr || !_sources.saveService || (_startFailed && _loaded)) {
            return Checkpoint{};
        }
        const SaveOperationResult result = _sources.saveService->Save(state);
        for (const std::string& name : result.SetAside()) {
            Warn("无法读取的存档已另存为 " + name + "，不会被覆盖。");
            _save.setAside = true;
        }
        if (!result.Success()) {
            Fail(result.Error());
        } else if (!result.Warning().empty()) {
            Warn(result.Warning());
        }
        Checkpoint done;
        done.saved = result.Success();
        done.written = result.Success();
        done.noticeChanged = _save.failing != !result.Success() || !result.SetAside().empty() ||
                             (!result.Success() && _save.problem != result.Problem());
        _save.failing = !result.Success();
        _save.problem = result.Problem();
        return done;
    }();
    if (_checkpoints) {
        _checkpoints->saved = checkpoint.saved;
        _checkpoints->written = _checkpoints->written || checkpoint.written;
        _checkpoints->noticeChanged = _checkpoints->noticeChanged || checkpoint.noticeChanged;
    } else {
        _checkpoints = checkpoint;
    }
    return checkpoint;
}

NightClosing NightFlow::Closing() const {
    switch (EndOfNightService::Classify(_session->State(), _session->CurrentNode())) {
    case EndOfNightService::Kind::ReplayComplete:
        return NightClosing::ReplayComplete;
    case EndOfNightService::Kind::Ending:
        return NightClosing::Ending;
    case EndOfNightService::Kind::Settlement:
        break;
    }
    return NightClosing::Settlement;
}

SettlementView NightFlow::Settle() {
    Core::GameState& state = *State();
    _closed = true;
    const std::int32_t sanityBefore = state.sanity;
    const NightSettlementResult settlement = EndOfNightService::Settle(state);
    SaveCheckpoint();
    SettlementView view;
    view.summary = settlement.Summary();
    view.applied = settlement.Applied();
    view.rested = state.sanity - sanityBefore;
    for (const EquipmentDefinition& candidate : EndOfNightService::Offer(state)) {
        view.upgrades.push_back(
            {candidate.Id(), std::string(candidate.Name()), std::string(candidate.Description()), false});
    }
    _offers = view.upgrades;
    if (_offers.empty()) {
        view.summary = DropUpgradePrompt(std::move(view.summary)); // nothing to pick
    }
    _summary = view.summary;
    return view;
}

std::vector<UpgradeOption> NightFlow::Marked(const std::string& taken) const {
    std::vector<UpgradeOption> options = _offers;
    for (UpgradeOption& option : options) {
        option.taken = option.id == taken;
    }
    return options;
}

// The first pick acquires the piece and completes the night; until the next night opens
// another pick changes it (the first piece goes back).
std::optional<SettledView> NightFlow::TryPickUpgrade(const std::string& equipmentId, std::string& error) {
    Core::GameState* state = State();
    error.clear();
    if (state == nullptr || (_upgradeSelected && (_chosenUpgrade.empty() || _chosenUpgrade == equipmentId))) {
        return std::nullopt;
    }
    if (_upgradeSelected) {
        if (!EndOfNightService::TryChangeUpgrade(*state, _chosenUpgrade, equipmentId, error)) {
            return std::nullopt;
        }
    } else {
        _completedNight = state->currentNight;
        if (!EndOfNightService::TrySelectUpgrade(*state, equipmentId, NightCount(), error)) {
            return std::nullopt;
        }
        _summary = DropUpgradePrompt(std::move(_summary));
    }
    _chosenUpgrade = equipmentId;
    SettledView view = FinishSettledNight("已获得设备：" + UpgradeName(equipmentId) + "\n");
    view.upgrades = Marked(equipmentId);
    return view;
}

std::optional<SettledView> NightFlow::CompleteWithoutUpgrade() {
    Core::GameState* state = State();
    if (_upgradeSelected || state == nullptr) {
        return std::nullopt;
    }
    _completedNight = state->currentNight;
    EndOfNightService::CompleteWithoutUpgrade(*state, NightCount());
    _summary = DropUpgradePrompt(std::move(_summary));
    return FinishSettledNight("");
}

SettledView NightFlow::FinishSettledNight(std::string acquired) {
    _upgradeSelected = true;
    SettledView view;
    view.saved = SaveCheckpoint().saved;
    view.receipt = _summary;
    view.acquired = std::move(acquired);
    view.completedNight = _completedNight;
    view.nextNight = State()->currentNight;
    view.mayChange = !_chosenUpgrade.empty() && _offers.size() > 1;
    return view;
}

std::string NightFlow::FinishEnding() {
    Core::GameState& state = *State();
    _closed = true;
    _finalEnding = true;
    EndOfNightService::FinishEnding(state);
    SaveCheckpoint();
    std::string summary = "《";
    if (_session) {
        summary += _session->CurrentNode().speaker;
    }
    summary += "》\n\n";
    if (_session) {
        summary += _session->CurrentNode().text;
    }
    summary += "\n\n已收集线索 " + std::to_string(state.unlockedClues.size()) + " 条\n";
    summary += "结局已记入档案，可在主菜单重玩已解锁章节。";
    return summary;
}

std::string NightFlow::FinishReplay() {
    Core::GameState& state = *State();
    const std::int32_t replayedNight = state.currentNight;
    _closed = true;
    _finalEnding = true;
    EndOfNightService::FinishReplay(state);
    SaveCheckpoint();
    return "第 " + std::to_string(replayedNight) + " 夜回放完成。\n\n" +
           "本次阅读中获得的线索与关系变化已保留，不重复发放结算奖励。";
}

} // namespace Quietwick::Systems
