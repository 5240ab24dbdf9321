#include "FaultInjectingFileSystem.h"
#include "Systems/ArchiveCatalog.h"
#include "Systems/EquipmentService.h"
#include "Systems/NightFlow.h"
#include "TemporaryDirectory.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quietwick::Systems {
namespace {

using Core::GameState;
using TestSupport::TemporaryDirectory;

// Night 1: a line, a choice taken once (its requirement refuses it after), a line, and the
// end of the shift.
const std::string NightOne = R"({"startNodeId": "a", "nodes": [
    {"id": "a", "speaker": "", "text": "开门。", "next": "b",
     "effects": [{"target": "money", "operation": "add", "value": "5"}]},
    {"id": "b", "speaker": "店长", "text": "选一个。", "choices": [
        {"id": "once", "text": "只此一次", "next": "c",
         "requirements": [{"target": "flag:took", "operation": "not_exists"}],
         "effects": [{"target": "flag:took", "operation": "set"},
                     {"target": "clue:player_shen_badge", "operation": "unlock"},
                     {"target": "sanity", "operation": "add", "value": "-3"}]},
        {"id": "other", "text": "另一个", "next": "c"}]},
    {"id": "c", "speaker": "夜班记录", "text": "天亮了。", "next": "end"},
    {"id": "end", "speaker": "", "text": "交班。"}]})";
// Night 2: the last night, which ends the run.
const std::string NightTwo = R"({"startNodeId": "x", "nodes": [
    {"id": "x", "text": "最后一夜。", "next": "fin"},
    {"id": "fin", "type": "ending", "speaker": "结局：天亮", "text": "雨停了。"}]})";

GameState SavedAt(std::int32_t night, std::string node) {
    GameState state;
    state.currentNight = night;
    state.currentNodeId = std::move(node);
    return state;
}

class NightFlowTest : public ::testing::Test {
protected:
    TemporaryDirectory root;
    std::shared_ptr<Engine::FaultInjectingFileSystem> files =
        std::make_shared<Engine::FaultInjectingFileSystem>();
    std::shared_ptr<SaveService> saves = std::make_shared<SaveService>(root / "SaveData", files);
    std::shared_ptr<ReadNodeStore> read = std::make_shared<ReadNodeStore>(root.Path(), files);
    std::vector<std::optional<std::string_view>> nights{NightOne, NightTwo};

    std::unique_ptr<NightFlow> Flow() {
        NightFlowSources sources;
        sources.nights = nights;
        sources.readNodes = read;
        sources.saveService = saves;
        return std::make_unique<NightFlow>(std::move(sources));
    }
    void Save(GameState state) { ASSERT_TRUE(saves->Save(&state).Success()); }
    std::optional<GameState> OnDisk() const {
        SaveLoadResult loaded = saves->Load();
        return loaded.Success() ? loaded.Data() : std::nullopt;
    }
    // A flow opened as the launch asks, its night entered.
    std::unique_ptr<NightFlow> Opened(bool continuing, std::optional<GameState> kept = std::nullopt) {
        auto flow = Flow();
        flow->LoadState(std::move(kept), continuing);
        std::string error;
        EXPECT_TRUE(flow->OpenNight(error)) << error;
        return flow;
    }
    static void Advance(NightFlow& flow, int steps) {
        for (int i = 0; i < steps; ++i) {
            std::string error;
            ASSERT_TRUE(flow.TryAdvance(error)) << error;
        }
    }
};

// Where a night opens: a state a failed save kept in memory wins when continuing, the save
// otherwise; a new game ignores both.
TEST_F(NightFlowTest, OpensOnTheStateTheLaunchAsksFor) {
    struct Case {
        const char* name;
        bool continuing;
        bool kept;
        const char* node;
        bool continued;
    };
    for (const Case& c :
         {Case{"new game", false, true, "a", false}, Case{"continue the save", true, false, "c", true},
          Case{"continue the kept state", true, true, "b", false}}) {
        SCOPED_TRACE(c.name);
        Save(SavedAt(1, "c"));
        auto flow = Opened(c.continuing, c.kept ? std::optional(SavedAt(1, "b")) : std::nullopt);
        ASSERT_TRUE(flow->HasSession());
        EXPECT_EQ(flow->Session()->CurrentNode().id, c.node);
        EXPECT_EQ(flow->Continued(), c.continued);
        EXPECT_TRUE(read->IsRead(c.node)) << "the node opened on is read from now on";
    }
}

TEST_F(NightFlowTest, ANightThatCannotOpenSaysWhy) {
    struct Case {
        const char* name;
        std::vector<std::optional<std::string_view>> nights;
        std::string error;
    };
    const std::vector<Case> cases{
        {"no nights", {}, "未绑定分夜剧情 JSON。"},
        {"night unbound", {std::nullopt}, "第 1 夜剧情未绑定。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nights = c.nights;
        auto flow = Flow();
        flow->LoadState(std::nullopt, false);
        std::string error;
        EXPECT_FALSE(flow->OpenNight(error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(flow->HasSession());
    }
    nights = {std::string_view("{not json")};
    auto flow = Flow();
    flow->LoadState(std::nullopt, false);
    std::string error;
    EXPECT_FALSE(flow->OpenNight(error));
    EXPECT_FALSE(error.empty());
}

// A continued save whose night does not open goes on from its backup, keeps the main file
// aside and says so; with no backup that opens, nothing continued is written over.
TEST_F(NightFlowTest, AContinuedNightThatDoesNotOpenFallsBackToTheBackup) {
    Save(SavedAt(1, "b"));
    Save(SavedAt(3, "")); // the main file is now night 3, which is not bound; the backup is night 1
    auto flow = Opened(true);
    EXPECT_TRUE(flow->FromBackup());
    EXPECT_EQ(flow->Session()->CurrentNode().id, "b");
    EXPECT_EQ(flow->ReportStoryUpdate(), StoryUpdate::ResumedFromBackup);
    const std::vector<NightLogLine> log = flow->TakeLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const NightLogLine& line) {
        return line.text.starts_with("打不开的主存档已原样留作 ");
    }));

    Save(SavedAt(3, ""));
    Save(SavedAt(3, ""));
    auto stuck = Flow();
    stuck->LoadState(std::nullopt, true);
    std::string error;
    ASSERT_FALSE(stuck->OpenNight(error));
    stuck->FailStart();
    const std::string before = TestSupport::ReadAll(saves->SavePath());
    EXPECT_TRUE(stuck->SaveCheckpoint().saved);
    EXPECT_EQ(TestSupport::ReadAll(saves->SavePath()), before) << "the save stays as it was on disk";
}

// Every step marks the node it arrives at read and writes it to the save.
TEST_F(NightFlowTest, EachStepIsReadAndSaved) {
    auto flow = Opened(false);
    Advance(*flow, 1);
    EXPECT_EQ(OnDisk()->currentNodeId, "b");
    std::string error;
    ASSERT_TRUE(flow->TryChoose("other", nullptr, error)) << error;
    EXPECT_EQ(OnDisk()->currentNodeId, "c");
    EXPECT_TRUE(read->IsRead("b"));
    EXPECT_TRUE(read->IsRead("c"));
    EXPECT_FALSE(flow->TryChoose("nope", nullptr, error)) << "not a choice here";
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(flow->Session()->CurrentNode().id, "c");

    // A later showing of a read node says it was read (what skip goes through).
    auto again = Opened(true);
    EXPECT_TRUE(again->Present(nullptr).read);
}

// Resumed at the night's start because the saved node is gone, a one-time choice taken
// before leads on where the session alone would refuse it; a save that stood on the node
// itself gets the session's refusal.
TEST_F(NightFlowTest, ATakenChoiceLeadsOnOnlyAfterAResumeFromTheStart) {
    struct Case {
        const char* name;
        const char* savedNode;
        StoryUpdate update;
        bool passes;
    };
    for (const Case& c : {Case{"saved node gone", "gone", StoryUpdate::ResumedAtNightStart, true},
                          Case{"saved on the node", "b", StoryUpdate::None, false}}) {
        SCOPED_TRACE(c.name);
        GameState state = SavedAt(1, c.savedNode);
        state.flags = {"took"};
        state.executedActions = {"node:a", "node:b", "choice:b:once:0"};
        Save(state);
        auto flow = Opened(true);
        EXPECT_EQ(flow->ReportStoryUpdate(), c.update);
        if (flow->Session()->CurrentNode().id == "a") {
            Advance(*flow, 1);
        }
        std::string error;
        EXPECT_EQ(flow->TryChoose("once", nullptr, error), c.passes) << error;
        EXPECT_EQ(flow->Session()->CurrentNode().id, c.passes ? "c" : "b");
        EXPECT_EQ(flow->State()->sanity, 100) << "the choice's effects are not applied twice";
    }
}

// The notice hears of a change in how saves go (failing, why, back to working), once each.
TEST_F(NightFlowTest, ACheckpointSaysWhenTheSaveNoticeChanges) {
    auto flow = Opened(false);
    ASSERT_TRUE(flow->SaveCheckpoint().saved);
    flow->TakeCheckpoints();

    files->FailEvery(Engine::FileCall::Write, ENOSPC);
    const Checkpoint failed = flow->SaveCheckpoint();
    EXPECT_FALSE(failed.saved);
    EXPECT_TRUE(failed.noticeChanged);
    EXPECT_TRUE(flow->SaveState().failing);
    EXPECT_EQ(flow->SaveState().problem, SaveProblem::DiskFull);
    EXPECT_FALSE(flow->SaveCheckpoint().noticeChanged) << "still failing the same way";
    std::string error;
    ASSERT_TRUE(flow->TryAdvance(error));
    const std::optional<Checkpoint> steps = flow->TakeCheckpoints();
    ASSERT_TRUE(steps.has_value());
    EXPECT_TRUE(steps->noticeChanged) << "gathered since the last look";
    EXPECT_FALSE(steps->written);

    files->Reset();
    const Checkpoint back = flow->SaveCheckpoint();
    EXPECT_TRUE(back.saved && back.written && back.noticeChanged);
    EXPECT_FALSE(flow->SaveState().failing);
}

// The settlement: the receipt and three pieces; the first pick completes the night, a second
// changes it, the same pick again or after everything does nothing.
TEST_F(NightFlowTest, TheSettlementCompletesTheNightWithAPickThatMayChange) {
    auto flow = Opened(false);
    Advance(*flow, 1);
    std::string error;
    ASSERT_TRUE(flow->TryChoose("other", nullptr, error));
    Advance(*flow, 1);
    const NodeView end = flow->Present(nullptr);
    ASSERT_TRUE(end.terminal);
    EXPECT_EQ(end.continueLabel, "夜班结算");
    EXPECT_EQ(end.speaker, "夜班记录") << "a blank speaker is the narrator";
    ASSERT_EQ(flow->Closing(), NightClosing::Settlement);

    const SettlementView settlement = flow->Settle();
    EXPECT_TRUE(flow->Closed());
    EXPECT_TRUE(settlement.applied);
    ASSERT_EQ(settlement.upgrades.size(), 3u);
    EXPECT_TRUE(settlement.summary.ends_with("选择一项设备升级。"));
    const std::string first = settlement.upgrades[0].id;
    const std::string second = settlement.upgrades[1].id;

    const std::optional<SettledView> picked = flow->TryPickUpgrade(first, error);
    ASSERT_TRUE(picked) << error;
    EXPECT_EQ(picked->completedNight, 1);
    EXPECT_EQ(picked->nextNight, 2);
    EXPECT_TRUE(picked->saved);
    EXPECT_TRUE(picked->mayChange);
    EXPECT_FALSE(picked->receipt.ends_with("选择一项设备升级。")) << "nothing left to ask";
    EXPECT_TRUE(picked->acquired.starts_with("已获得设备：")) << picked->acquired;
    EXPECT_TRUE(picked->upgrades[0].taken);
    EXPECT_EQ(OnDisk()->currentNight, 2);
    EXPECT_TRUE(OnDisk()->HasFlag("night1_complete"));

    EXPECT_FALSE(flow->TryPickUpgrade(first, error)) << "the same piece again";
    EXPECT_EQ(error, "");
    const std::optional<SettledView> changed = flow->TryPickUpgrade(second, error);
    ASSERT_TRUE(changed) << error;
    EXPECT_FALSE(changed->upgrades[0].taken);
    EXPECT_TRUE(changed->upgrades[1].taken);
    EXPECT_EQ(changed->receipt, picked->receipt);
    EXPECT_TRUE(flow->State()->HasEquipment(second));
    EXPECT_FALSE(flow->State()->HasEquipment(first));
    EXPECT_FALSE(flow->CompleteWithoutUpgrade()) << "the night is completed already";
}

TEST_F(NightFlowTest, WithEveryPieceOwnedTheNightCompletesWithoutOne) {
    GameState state = SavedAt(1, "end");
    for (const EquipmentDefinition& definition : EquipmentService::GetAll()) {
        state.equipment.PushBack(std::string(definition.Id()));
    }
    Save(state);
    auto flow = Opened(true);
    const SettlementView settlement = flow->Settle();
    EXPECT_TRUE(settlement.upgrades.empty());
    EXPECT_FALSE(settlement.summary.ends_with("选择一项设备升级。"));
    const std::optional<SettledView> settled = flow->CompleteWithoutUpgrade();
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->acquired, "");
    EXPECT_FALSE(settled->mayChange);
    EXPECT_EQ(settled->nextNight, 2);
    EXPECT_FALSE(flow->CompleteWithoutUpgrade());
}

// The last night's terminal node is an ending, a replayed night's end is the replay's; both
// are final and saved.
TEST_F(NightFlowTest, AnEndingAndAReplayCloseTheRun) {
    Save(SavedAt(2, "fin"));
    auto ending = Opened(true);
    EXPECT_EQ(ending->Present(nullptr).continueLabel, "查看结局");
    ASSERT_EQ(ending->Closing(), NightClosing::Ending);
    const std::string summary = ending->FinishEnding();
    EXPECT_TRUE(summary.starts_with("《结局：天亮》\n\n雨停了。\n\n已收集线索 0 条\n")) << summary;
    EXPECT_TRUE(ending->FinalEnding());
    EXPECT_TRUE(OnDisk()->HasFlag("game_complete"));

    GameState replay = SavedAt(1, "end");
    replay.flags = {"chapter_replay_active", "game_complete"};
    Save(replay);
    auto replayed = Opened(true);
    ASSERT_EQ(replayed->Closing(), NightClosing::ReplayComplete);
    EXPECT_EQ(replayed->FinishReplay(),
              "第 1 夜回放完成。\n\n本次阅读中获得的线索与关系变化已保留，不重复发放结算奖励。");
    EXPECT_FALSE(OnDisk()->HasFlag("chapter_replay_active"));
}

// The history of a state no screen left is read from its keys: the earlier night's lines and
// choice from that night's file, the night being played from the one already open.
TEST_F(NightFlowTest, TheHistoryIsRebuiltFromTheKeysOfEveryNightTheyName) {
    // A night's keys are found by its marker in the node ids ("N01_").
    const std::string first = R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "开门。", "next": "N01_b"},
        {"id": "N01_b", "text": "选一个。", "choices": [{"id": "one", "text": "这个", "next": "N01_c"}]},
        {"id": "N01_c", "text": "交班。"}]})";
    const std::string second =
        R"({"startNodeId": "N02_x", "nodes": [{"id": "N02_x", "text": "最后一夜。"}]})";
    nights = {first, second};
    GameState state = SavedAt(2, "N02_x");
    state.executedActions = {"node:N01_a", "node:N01_b", "choice:N01_b:one:0", "node:N01_c", "node:N02_x"};
    Save(state);
    auto flow = Opened(true);
    ReadingHistory history;
    flow->RebuildHistory(history);
    std::vector<std::string> rows;
    for (const HistoryEntry& entry : history.Entries()) {
        rows.push_back(entry.kind == HistoryEntry::Kind::NightTitle
                           ? "night " + std::to_string(entry.night)
                           : std::to_string(entry.night) + " " + entry.nodeId + " " + entry.text);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"night 1", "1 N01_a 开门。", "1 N01_b 选一个。", "1 N01_b 这个",
                                              "1 N01_c 交班。", "night 2", "2 N02_x 最后一夜。"}));

    nights[0] = std::nullopt; // a night no longer bound is left out
    auto unbound = Opened(true);
    ReadingHistory without;
    unbound->RebuildHistory(without);
    ASSERT_FALSE(without.Entries().empty());
    EXPECT_EQ(without.Entries().front().night, 2);
}

TEST(NightFlowChange, TheNoteNamesNewCluesAndColoursEachMeterByWhatItMeans) {
    struct Case {
        const char* name;
        Standing before;
        GameState now;
        std::string text;
        int lines;
    };
    GameState nothing;
    GameState meters;
    meters.money = 10;
    meters.sanity = 97;
    meters.anomaly = 4;
    GameState clues;
    clues.unlockedClues = {"old", "player_shen_badge", "<b>unknown"};
    const std::vector<Case> cases{
        {"nothing moved", StandingOf(nothing), nothing, "", 0},
        {"meters", StandingOf(nothing), meters,
         "<color=#7FE0C8>营业额 +10</color>　<color=#F08070>精神 -3</color>　<color=#F08070>异常 +4</color>",
         1},
        {"only the clues past the old count, an unknown id as text", Standing{0, 100, 0, 1}, clues,
         "发现线索：" + std::string(ArchiveCatalog::FindClue("player_shen_badge")->name) +
             "\n发现线索：[b>unknown",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChangeNote note = DescribeChange(c.before, c.now);
        EXPECT_EQ(note.lines, c.lines);
        EXPECT_EQ(note.text, c.text);
    }
}

} // namespace
} // namespace Quietwick::Systems
