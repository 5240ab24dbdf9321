/*
 * Runs the main menu's view of the save slot and its chapter selection against real files in a
 * temporary directory. A test arranges the slot, either through the save service or by writing raw
 * text to the save path, then reads the menu state or opens a selection and checks what is on disk
 * afterwards. Opening a selection and choosing a night are separate steps, and the slot can change
 * between them; some tests depend on that order.
 */
#include "DiskFileSystem.h"
#include "Systems/MainMenuFlow.h"
#include "Systems/SaveService.h"
#include "Systems/StoryMigrations.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace Quietwick;
using Core::GameState;
using Systems::ChapterSelection;
using Systems::MainMenuState;
using Systems::MenuLogLine;
using Systems::SaveService;

namespace {

// A save service over a directory of its own. data must stay declared before saves: members are
// initialised in that order and the save path is built from data.
struct Slot {
    TestSupport::TemporaryDirectory data;
    SaveService saves{data / SaveService::DirectoryName, Engine::DiskFileSystem()};

    // The state is taken by value so that the service gets a pointer to a copy. A failed ASSERT
    // leaves this function only; the calling test carries on with the failure recorded.
    void Save(GameState state) { ASSERT_TRUE(saves.Save(&state).Success()); }
    // Goes round the service, so the text need not be a valid save. The directory is created first
    // because no Save may have run yet.
    void Write(const std::string& text) {
        std::filesystem::create_directories(saves.Directory());
        TestSupport::WriteAll(saves.SavePath(), text);
    }
    std::string Bytes() const { return TestSupport::ReadAll(saves.SavePath()); }
};

// A finished run whose actions belong to nights 1 and 3, with a settlement key as well, so that
// replaying night 3 has both something to keep and something to drop.
GameState Completed() {
    GameState state;
    state.currentNight = 5;
    state.flags = {"night1_complete", "night2_complete", "game_complete"};
    state.executedActions = {"node:N01_a", "node:N03_a", "choice:N03_a:N03_b:1", "settlement:night:3"};
    return state;
}

GameState InProgress() {
    GameState state;
    state.currentNight = 2;
    state.flags = {"night1_complete"};
    return state;
}

} // namespace

TEST(MainMenuState, WhatTheMenuOffersFollowsTheSave) {
    struct Case {
        const char* what;
        std::function<void(Slot&)> arrange;
        bool hasSave, completed, unreadable;
        const char* continueLabel;
        const char* chapterLabel;
        const char* notice;
    };
    const char* unreadable = "存档读不出来，只能从第一夜重新开始。旧存档会原样保留。";
    const Case cases[] = {
        {"no save", [](Slot&) {}, false, false, false, "继续游戏", "章节选择（通关后）", ""},
        {"in progress", [](Slot& s) { s.Save(InProgress()); }, true, false, false, "继续游戏",
         "章节选择（通关后）", ""},
        {"completed", [](Slot& s) { s.Save(Completed()); }, true, true, false, "继续游戏", "章节选择", ""},
        // Continue stays open over a save that does not load: it starts a new run.
        {"damaged", [](Slot& s) { s.Write("{ not json"); }, true, false, true, "从第一夜重新开始",
         "章节选择（通关后）", unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slot slot;
        c.arrange(slot);
        const MainMenuState state = MainMenuState::Read(&slot.saves);
        EXPECT_EQ(state.hasSave, c.hasSave);
        EXPECT_EQ(state.completed, c.completed);
        EXPECT_EQ(state.unreadable, c.unreadable);
        // The load error is filled exactly when the save is unreadable; a missing save is not an
        // error.
        EXPECT_EQ(state.loadError.empty(), !c.unreadable) << state.loadError;
        EXPECT_EQ(state.ContinueLabel(), c.continueLabel);
        EXPECT_EQ(state.ChapterLabel(), c.chapterLabel);
        EXPECT_EQ(state.notice, c.notice);
    }
    EXPECT_FALSE(MainMenuState::Read(nullptr).hasSave) << "no save service: no save";
}

TEST(MainMenuState, AfterAnImportTheImportsLineIsTheNotice) {
    Slot slot;
    // Valid JSON, but an array where a save is an object, so this is damage that the JSON parser
    // alone would not notice.
    slot.Write("[]");
    const MainMenuState damaged = MainMenuState::AfterImport(&slot.saves, "");
    EXPECT_TRUE(damaged.unreadable);
    EXPECT_EQ(damaged.notice, "") << "the import's line, even an empty one, in place of the load's";
    // Also shows that a damaged file does not stop the next save from replacing it.
    slot.Save(Completed());
    const MainMenuState imported = MainMenuState::AfterImport(&slot.saves, "已导入存档。");
    EXPECT_TRUE(imported.completed) << "the slot is read afresh";
    EXPECT_EQ(imported.notice, "已导入存档。");
}

TEST(ChapterSelection, OpensOnlyOverACompletedGameWithEveryNightTitled) {
    for (const auto& [what, arrange] :
         std::initializer_list<std::pair<const char*, std::function<void(Slot&)>>>{
             {"no save", [](Slot&) {}},
             {"in progress", [](Slot& s) { s.Save(InProgress()); }},
             {"damaged", [](Slot& s) { s.Write("[]"); }}}) {
        SCOPED_TRACE(what);
        Slot slot;
        arrange(slot);
        EXPECT_FALSE(ChapterSelection::Open(slot.saves).has_value());
    }
    Slot slot;
    slot.Save(Completed());
    const auto selection = ChapterSelection::Open(slot.saves);
    ASSERT_TRUE(selection.has_value());
    const auto chapters = selection->Chapters();
    // Must be an ASSERT, since the checks below index up to chapters[4]. Index 0 is night 1, hence
    // the i + 1.
    ASSERT_EQ(chapters.size(), 5u);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        EXPECT_EQ(chapters[i].night, static_cast<std::int32_t>(i + 1));
        EXPECT_TRUE(chapters[i].open);
    }
    EXPECT_EQ(chapters[0].title, "第 1 夜：不下雨的雨衣");
    EXPECT_EQ(chapters[4].title, "第 5 夜：最后一班客人");
}

TEST(ChapterSelection, AChosenNightIsPreparedAndSavedInPlaceOfTheSave) {
    Slot slot;
    slot.Save(Completed());
    auto selection = ChapterSelection::Open(slot.saves);
    ASSERT_TRUE(selection.has_value());
    const ChapterSelection::Outcome outcome = selection->Select(slot.saves, 3);
    EXPECT_TRUE(outcome.launch);
    EXPECT_FALSE(outcome.notSaved.has_value());
    EXPECT_EQ(outcome.log, std::vector<MenuLogLine>{});
    // Copied out within this statement, because the load result it comes from is a temporary.
    const GameState saved = *slot.saves.Load().Data();
    EXPECT_EQ(saved.currentNight, 3);
    EXPECT_TRUE(saved.HasFlag("chapter_replay_active"));
    // From the four actions of Completed(), the node and the choice of night 3 are dropped so they
    // can be played again. Night 1's node stays, and so does the settlement key of night 3,
    // although that is the night being replayed.
    EXPECT_EQ(saved.executedActions, (std::vector<std::string>{"node:N01_a", "settlement:night:3"}));
}

TEST(ChapterSelection, ANightThatCannotBePreparedOrSavedLaunchesNothing) {
    {
        Slot slot;
        slot.Save(Completed());
        const std::string before = slot.Bytes();
        auto selection = ChapterSelection::Open(slot.saves);
        // 0 and 6 lie just outside the five nights on either side; -1 covers negative numbers.
        for (std::int32_t night : {0, 6, -1}) {
            SCOPED_TRACE(night);
            const ChapterSelection::Outcome outcome = selection->Select(slot.saves, night);
            EXPECT_FALSE(outcome.launch);
            EXPECT_FALSE(outcome.notSaved.has_value()) << "nothing was written";
            ASSERT_EQ(outcome.log.size(), 1u);
            EXPECT_EQ(outcome.log[0].level, MenuLogLine::Level::Error);
            EXPECT_FALSE(outcome.log[0].text.empty());
        }
        EXPECT_EQ(slot.Bytes(), before);
    }
    // The save's folder taken by a file after the selection opened: the player is told why.
    Slot slot;
    slot.Save(Completed());
    auto selection = ChapterSelection::Open(slot.saves);
    // The selection was opened while the save was still good, so this failure comes from writing.
    // A plain file at the directory's path keeps the directory from being made again.
    std::filesystem::remove_all(slot.saves.Directory());
    TestSupport::WriteAll(slot.saves.Directory(), "a file where the directory was");
    const ChapterSelection::Outcome outcome = selection->Select(slot.saves, 2);
    EXPECT_FALSE(outcome.launch);
    EXPECT_EQ(outcome.notSaved, Systems::SaveProblem::InTheWay);
    ASSERT_FALSE(outcome.log.empty());
    // The write error is the last line; other lines may come before it.
    EXPECT_EQ(outcome.log.back().level, MenuLogLine::Level::Error);
    // rfind with position 0 can match only at the start, so this fixes the prefix and leaves the
    // reason after it open.
    EXPECT_EQ(outcome.log.back().text.rfind("存档写入失败：", 0), 0u) << outcome.log.back().text;
}

// A save of older nights: the replay is saved in the current ids, and the file as the older
// story wrote it is kept aside once, before the first save replaces it.
TEST(ChapterSelection, ASaveOfAnOlderStoryIsKeptAsideOnceBeforeTheReplayIsSaved) {
    Slot slot;
    slot.Save(Completed());
    // Taken before the migrations are set, while the save still uses the old ids; the copy kept
    // aside is compared with these bytes at the end.
    const std::string old = slot.Bytes();
    auto migrations = std::make_shared<Systems::StoryMigrations>();
    std::string error;
    ASSERT_TRUE(Systems::StoryMigrations::TryParse(
        R"({"storyVersion": 2, "migrations": [{"version": 2, "nodes": {"N01_a": "N01_first"}}]})",
        *migrations, error))
        << error;
    // Has to come after the save above, which then counts as written by an older story, and before
    // Open, which loads it.
    slot.saves.SetStoryMigrations(migrations);
    auto selection = ChapterSelection::Open(slot.saves);
    ASSERT_TRUE(selection.has_value());
    const ChapterSelection::Outcome first = selection->Select(slot.saves, 3);
    EXPECT_TRUE(first.launch);
    ASSERT_EQ(first.log.size(), 1u);
    EXPECT_EQ(first.log[0].level, MenuLogLine::Level::Warning);
    EXPECT_EQ(first.log[0].text.rfind("剧情更新前的存档已原样留作 ", 0), 0u) << first.log[0].text;
    // Two changes meet here: N01_a is renamed to N01_first by the migration, and night 3's node
    // and choice are dropped for the replay. The settlement key names no node, so it is unchanged.
    EXPECT_EQ(slot.saves.Load().Data()->executedActions,
              (std::vector<std::string>{"node:N01_first", "settlement:night:3"}));
    // Collects the contents of every file with the prefix, so the single comparison below checks
    // both that there is one copy and that it matches the old save byte for byte.
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(slot.saves.Directory()))
        if (entry.path().filename().string().starts_with(SaveService::BeforeUpdatePrefix))
            kept.push_back(TestSupport::ReadAll(entry.path().string()));
    EXPECT_EQ(kept, std::vector<std::string>{old});

    // The first Select has already saved in the current ids, so a second choice from the same
    // selection finds nothing old to keep and logs nothing.
    EXPECT_EQ(selection->Select(slot.saves, 2).log, std::vector<MenuLogLine>{}) << "kept once";
}
