#include "DiskFileSystem.h"
#include "FaultInjectingFileSystem.h"
#include "Systems/ChapterReplayService.h"
#include "Systems/SaveFileFormat.h"
#include "Systems/SaveService.h"
#include "Systems/StoryMigrations.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace Quietwick::Systems {
namespace {

using Core::GameState;

// Two updates: version 2 renames a node (into the next night), a choice key, a flag, a clue
// and a guest and removes a node; version 3 renames the renamed node once more and retires
// an ending.
constexpr const char* TwoUpdates = R"({
  "storyVersion": 3,
  "migrations": [
    {"version": 2, "note": "night 2 split",
     "nodes": {"N02_back": "N03_back", "N02_cut": {"resumeAt": "N02_open"}, "N02_gone": null},
     "choices": {"choice:N01_guest:help:0": "choice:N01_guest:help:1"},
     "flags": {"met_girl": "met_raincoat"}, "clues": {"old_clue": "new_clue"},
     "equipment": {"old_torch": null}, "guests": {"girl": "raincoat"}},
    {"version": 3, "nodes": {"N03_back": "N03_backroom"}, "endings": {"bad_rain": null}}
  ]
})";

StoryMigrations Parsed(const char* text) {
    StoryMigrations migrations;
    std::string error;
    EXPECT_TRUE(StoryMigrations::TryParse(text, migrations, error)) << error;
    return migrations;
}

GameState Old(std::string node, int night = 2) {
    GameState state;
    state.currentNight = night;
    state.currentNodeId = std::move(node);
    state.money = 120;
    state.flags = {"met_girl", "night1_complete"};
    state.unlockedClues = {"old_clue", "kept_clue"};
    state.equipment = {"old_torch", "camera"};
    state.unlockedEndings = {"bad_rain"};
    state.executedActions = {"node:N01_guest",           "choice:N01_guest:help:0", "node:N02_back",
                             "choice:N02_back:answer:1", "node:N02_gone",           "settlement:night:1"};
    state.relations = {{"girl", 20}, {"repeat", -5}};
    return state;
}

TEST(StoryMigrations, ASaveIsLedStepByStepToTheCurrentIds) {
    const StoryMigrations migrations = Parsed(TwoUpdates);
    GameState state = Old("N02_back");
    const StoryMigrationReport report = StoryMigrationService::Migrate(state, migrations);
    EXPECT_EQ(report.fromVersion, 1) << "a save without a story version is of the first";
    EXPECT_EQ(report.toVersion, 3);
    EXPECT_TRUE(report.changed);
    EXPECT_EQ(report.removedNodeId, "");
    EXPECT_EQ(state.storyVersion, 3);
    EXPECT_EQ(state.currentNight, 3) << "the node moved into night 3";
    EXPECT_EQ(state.currentNodeId, "N03_backroom");
    EXPECT_EQ(state.flags, (std::vector<std::string>{"met_raincoat", "night1_complete"}));
    EXPECT_EQ(state.unlockedClues, (std::vector<std::string>{"new_clue", "kept_clue"}));
    EXPECT_EQ(state.equipment, (std::vector<std::string>{"camera"}));
    EXPECT_TRUE(state.unlockedEndings.empty());
    EXPECT_EQ(state.executedActions,
              (std::vector<std::string>{"node:N01_guest", "choice:N01_guest:help:1", "node:N03_backroom",
                                        "choice:N03_backroom:answer:1", "settlement:night:1"}));
    EXPECT_EQ(state.GetRelation("raincoat"), 20);
    EXPECT_EQ(state.GetRelation("repeat"), -5);
    EXPECT_EQ(state.money, 120);

    // Migrating again changes nothing: the save is of the current version now.
    const GameState once = state;
    EXPECT_FALSE(StoryMigrationService::Migrate(state, migrations).changed);
    EXPECT_EQ(state, once);

    // A save of version 2 takes only the last step.
    GameState second = Old("N03_back", 3);
    second.storyVersion = 2;
    StoryMigrationService::Migrate(second, migrations);
    EXPECT_EQ(second.currentNodeId, "N03_backroom");
    EXPECT_TRUE(second.HasFlag("met_girl")) << "version 2 named no flag of its own";
}

TEST(StoryMigrations, ASaveAtARemovedNodeResumesWhereTheMigrationSays) {
    const StoryMigrations migrations = Parsed(TwoUpdates);
    const struct {
        const char* node;
        const char* resumesAt;
    } cases[] = {{"N02_cut", "N02_open"}, {"N02_gone", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        GameState state = Old(c.node);
        const auto report = StoryMigrationService::Migrate(state, migrations);
        EXPECT_EQ(report.removedNodeId, c.node);
        EXPECT_EQ(state.currentNodeId, c.resumesAt);
        EXPECT_EQ(state.currentNight, 2);
        EXPECT_FALSE(state.HasExecuted("node:N02_gone")) << "a removed node's keys go with it";
    }
}

TEST(StoryMigrations, AFaultyMigrationsFileIsRefusedWithTheAuthorsWords) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"{", ""},
        {R"({"storyVersion": 0})", "storyVersion: expected a story version from 1"},
        {R"({"storyVersion": 2})", "storyVersion 2 needs migrations to versions 2 to 2"},
        {R"({"storyVersion": 2, "migrations": [{"version": 3}]})", "migrations[0].version: expected 2"},
        {R"({"storyVersion": 2, "migrations": [{"version": 2, "node": {}}]})", "unknown key \"node\""},
        {R"({"storyVersion": 2, "migrations": [{"version": 2, "flags": {"a": " "}}]})",
         "migrations[0].flags.a: expected the new id or null (retired), found a blank string"},
        {R"({"storyVersion": 2, "migrations": [{"version": 2, "nodes": {"N01_a": {"resume": "N01_b"}}}]})",
         "unknown key \"resume\""},
        {R"({"version": 2})", "unknown key \"version\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StoryMigrations migrations;
        std::string error;
        EXPECT_FALSE(StoryMigrations::TryParse(c.text, migrations, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(error.empty());
    }
    StoryMigrations none;
    std::string error;
    EXPECT_TRUE(StoryMigrations::TryParse("", none, error));
    EXPECT_EQ(none.storyVersion, 1);
}

// The story version is one more key at the end of the file: omitted at 0, so a save of the
// first nights is written byte for byte as before, and read back by any reader.
TEST(StoryMigrations, TheStoryVersionIsAnOptionalKeyOfTheSave) {
    GameState state;
    const std::string before = SaveFileFormat::Write(state);
    EXPECT_EQ(before.find("storyVersion"), std::string::npos);
    state.storyVersion = 4;
    const std::string after = SaveFileFormat::Write(state);
    EXPECT_NE(after.find("\"relations\": [],\n  \"storyVersion\": 4\n}"), std::string::npos) << after;
    std::optional<GameState> read;
    std::string error;
    ASSERT_TRUE(SaveFileFormat::TryRead(after, read, error)) << error;
    EXPECT_EQ(read->storyVersion, 4);
    ASSERT_TRUE(SaveFileFormat::TryRead(before, read, error)) << error;
    EXPECT_EQ(read->storyVersion, 0);
    EXPECT_FALSE(SaveFileFormat::TryRead(R"({"storyVersion": "2"})", read, error));
}

// The save service leads what it loads (main file or backup) to the current ids, in memory;
// the file changes only with the next save, and chapter replay then clears the keys of the
// night they belong to now.
TEST(StoryMigrations, TheSaveServiceMigratesInMemoryAndReplayUsesTheMigratedKeys) {
    TestSupport::TemporaryDirectory directory;
    SaveService saves(directory.Path(), Engine::DiskFileSystem());
    GameState state = Old("N02_back");
    state.flags.AddUnique("game_complete");
    ASSERT_TRUE(saves.Save(&state).Success());
    const std::string path = saves.SavePath();
    const auto before = std::filesystem::last_write_time(path);

    saves.SetStoryMigrations(std::make_shared<StoryMigrations>(Parsed(TwoUpdates)));
    SaveLoadResult loaded = saves.Load();
    ASSERT_TRUE(loaded.Success());
    EXPECT_EQ(loaded.StoryMigration().toVersion, 3);
    EXPECT_EQ(loaded.Data()->currentNodeId, "N03_backroom");
    EXPECT_EQ(std::filesystem::last_write_time(path), before);
    SaveService unmigrated(directory.Path(), Engine::DiskFileSystem());
    EXPECT_EQ(unmigrated.Load().Data()->currentNodeId, "N02_back") << "the file is as it was";

    std::string kept;
    std::string error;
    ASSERT_TRUE(saves.TryKeepLoadedFile(loaded, kept, error)) << error;
    EXPECT_TRUE(kept.starts_with(SaveService::BeforeUpdatePrefix));

    GameState replay = *loaded.Data();
    ASSERT_TRUE(ChapterReplayService::Prepare(&replay, 3, error)) << error;
    EXPECT_FALSE(replay.HasExecuted("node:N03_backroom"));
    EXPECT_TRUE(replay.HasExecuted("node:N01_guest"));
    ASSERT_TRUE(saves.Save(&replay).Success());
    EXPECT_EQ(unmigrated.Load().Data()->storyVersion, 3);

    // The kept file is the save as the old nights wrote it.
    SaveService keptSave((std::filesystem::path(directory.Path()) / "kept").string(),
                         Engine::DiskFileSystem());
    std::filesystem::create_directories(std::filesystem::path(directory.Path()) / "kept");
    std::filesystem::copy_file(std::filesystem::path(directory.Path()) / kept,
                               std::filesystem::path(directory.Path()) / "kept" / "save.json");
    EXPECT_EQ(keptSave.Load().Data()->currentNodeId, "N02_back");

    // From the backup alone, migrated as well.
    const SaveLoadResult backup = saves.LoadBackup();
    ASSERT_TRUE(backup.Success());
    EXPECT_TRUE(backup.LoadedFromBackup());
    EXPECT_EQ(backup.Data()->currentNodeId, "N03_backroom");
}

// Where names cannot be exchanged, a save copies the main file into the backup's place: the
// file kept before an update shares nothing with them, so it stays as it was through any saves
// (a save that exchanges names first makes the old main file the backup).
TEST(StoryMigrations, TheKeptSaveOutlivesSavesThatCannotExchangeNames) {
    TestSupport::TemporaryDirectory directory;
    auto files = std::make_shared<Engine::FaultInjectingFileSystem>();
    SaveService saves(directory.Path(), files);
    GameState state = Old("N02_back");
    ASSERT_TRUE(saves.Save(&state).Success());
    saves.SetStoryMigrations(std::make_shared<StoryMigrations>(Parsed(TwoUpdates)));
    const SaveLoadResult loaded = saves.Load();
    std::string kept;
    std::string error;
    ASSERT_TRUE(saves.TryKeepLoadedFile(loaded, kept, error)) << error;
    GameState migrated = *loaded.Data();
    for (int save = 0; save < 3; ++save) {
        if (save == 1)
            files->FailEvery(Engine::FileCall::RenameExchange, EINVAL);
        migrated.money += 1;
        ASSERT_TRUE(saves.Save(&migrated).Success());
    }
    std::optional<GameState> read;
    ASSERT_TRUE(SaveService::TryReadState(TestSupport::ReadAll(directory / kept), read, error)) << error;
    EXPECT_EQ(read->currentNodeId, "N02_back");
    EXPECT_EQ(read->money, 120);
}

} // namespace
} // namespace Quietwick::Systems
