#include "DiskFileSystem.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/ReadNodeStore.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"
#include "UI/Game/GameScene.h"
#include "UI/Game/SessionHistory.h"
#include "UI/Game/StoryUpdateNotices.h"
#include "UI/PrototypeAudioController.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace Quietwick;
using Core::GameState;
using Engine::Headless::HeadlessHost;
using Launch::GameLaunchMode;
using Paths = UI::GameScenePaths;
namespace Notices = UI::StoryUpdateNotices;

namespace {

// The nights a save was written under are tests/fixtures/compat/released; each change folder
// holds the nights after one story change and the migration that covers it.
const std::filesystem::path Root = std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "compat";
constexpr const char* Unset = "<missing>";

// A released save continued on the game screen under the changed nights, with or without
// the change's migration.
struct StoryUpdateTest : testing::Test {
    TestSupport::TemporaryDirectory data;
    std::filesystem::path dataDirectory{data.Path()};
    Engine::AudioMixer mixer{UI::PrototypeAudioController::SampleRate};
    std::shared_ptr<Systems::ReadNodeStore> readNodes;
    std::unique_ptr<HeadlessHost> host;

    void TearDown() override { host.reset(); }

    Systems::SaveService Saves() const {
        return Systems::SaveService((dataDirectory / "SaveData").string(), Engine::DiskFileSystem());
    }
    void WriteSave(GameState state) { ASSERT_TRUE(Saves().Save(&state).Success()); }
    GameState Saved() const {
        const auto loaded = Saves().Load();
        EXPECT_TRUE(loaded.Success()) << loaded.Error();
        return loaded.Data().value_or(GameState{});
    }
    std::vector<std::string> KeptFiles() const {
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(dataDirectory / "SaveData"))
            if (entry.path().filename().string().starts_with(Systems::SaveService::BeforeUpdatePrefix))
                kept.push_back(entry.path().filename().string());
        return kept;
    }

    void Continue(const std::string& change, bool migrated, int nights = 2) {
        host.reset();
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {Root};
        options.dataDirectory = dataDirectory.string();
        host = std::make_unique<HeadlessHost>(options);
        host->Platform().UseMixer(mixer);
        Launch::GameBootstrap::InstallStartupHook(host->Engine());
        UI::GameSceneContent content;
        content.nightAssets.clear();
        for (int night = 1; night <= nights; ++night)
            content.nightAssets.push_back(change + "/night" + std::to_string(night));
        content.portraitFolder = "none";
        content.migrationsAsset = migrated ? change + "/migrations" : "no_migrations";
        if (!readNodes)
            readNodes =
                std::make_shared<Systems::ReadNodeStore>(dataDirectory.string(), Engine::DiskFileSystem());
        UI::RegisterGameScene(host->Engine(), std::move(content),
                              {readNodes, std::make_shared<UI::SessionHistory>(), nullptr});
        host->Engine().RegisterScene(std::string(Launch::SceneNames::MainMenu), [](Engine::Scene&) {});
        Launch::GameLaunchContext::SetMode(GameLaunchMode::Continue);
        ASSERT_TRUE(host->Start(Launch::SceneNames::Game));
    }

    std::string Text(const char* path) const { return host->LabelText(path).value_or(Unset); }
    std::string Notice() const { return host->IsActive(Paths::Notice) ? Text(Paths::Notice) : ""; }
};

// A save of the released nights at the node a change touches.
GameState SavedAt(int night, std::string node, std::vector<std::string> keys) {
    GameState state;
    state.currentNight = night;
    state.currentNodeId = std::move(node);
    state.money = 30;
    state.sanity = 80;
    state.anomaly = 5;
    state.SetRelation("raincoat", 10);
    state.flags.AddUnique("met_girl");
    state.unlockedClues.AddUnique("one_way_footprints");
    for (std::string& key : keys)
        state.executedActions.AddUnique(key);
    return state;
}

} // namespace

// The table of story changes × a save at the position each one touches, continued with and
// without the change's migration: where the night resumes, what the player is told, what the
// save keeps. Whatever the change, the game resumes, the meters and facts stay, and a save
// the update moved is kept aside as it was.
TEST_F(StoryUpdateTest, EveryStoryChangeResumesTheSaveWithAndWithoutItsMigration) {
    const std::vector<std::string> nightOneKeys{"node:N01_open",  "node:N01_street",         "node:N01_aside",
                                                "node:N01_guest", "choice:N01_guest:help:0", "node:N01_end"};
    const std::vector<std::string> nightTwoKeys{"node:N02_open", "node:N02_back", "node:N02_late"};
    const struct {
        const char* change;
        bool migrated;
        GameState saved;
        int nights;
        int night;             // resumed in
        std::string node;      // resumed at
        std::string_view told; // the notice, empty for none
        bool keptAside;
    } cases[] = {
        {"remove_node", false,
         SavedAt(1, "N01_aside", {"node:N01_open", "node:N01_street", "node:N01_aside"}), 2, 1, "N01_open",
         Notices::ResumedAtNightStart, true},
        {"remove_node", true, SavedAt(1, "N01_aside", {"node:N01_open", "node:N01_street", "node:N01_aside"}),
         2, 1, "N01_street", Notices::ResumedEarlier, true},
        {"rename_node", false, SavedAt(1, "N01_guest", {"node:N01_open", "node:N01_guest"}), 2, 1, "N01_open",
         Notices::ResumedAtNightStart, true},
        {"rename_node",
         true,
         SavedAt(1, "N01_guest", {"node:N01_open", "node:N01_guest"}),
         2,
         1,
         "N01_girl",
         {},
         true},
        {"reorder_choices", false, SavedAt(1, "N01_end", nightOneKeys), 2, 1, "N01_end", {}, false},
        {"reorder_choices", true, SavedAt(1, "N01_end", nightOneKeys), 2, 1, "N01_end", {}, true},
        {"rename_facts", false, SavedAt(2, "N02_late", nightTwoKeys), 2, 2, "N02_late", {}, false},
        {"rename_facts", true, SavedAt(2, "N02_late", nightTwoKeys), 2, 2, "N02_late", {}, true},
        {"split_night", false, SavedAt(2, "N02_back", {"node:N02_open", "node:N02_back"}), 3, 2, "N02_open",
         Notices::ResumedAtNightStart, true},
        {"split_night",
         true,
         SavedAt(2, "N02_back", {"node:N02_open", "node:N02_back"}),
         3,
         3,
         "N03_back",
         {},
         true},
        {"remove_ending", false, SavedAt(2, "N02_end_bad", nightTwoKeys), 2, 2, "N02_open",
         Notices::ResumedAtNightStart, true},
        {"remove_ending", true, SavedAt(2, "N02_end_bad", nightTwoKeys), 2, 2, "N02_late",
         Notices::ResumedEarlier, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.change) + (c.migrated ? " with its migration" : " without a migration"));
        host.reset();
        std::filesystem::remove_all(dataDirectory / "SaveData");
        GameState saved = c.saved;
        if (std::string(c.change) == "remove_ending")
            saved.unlockedEndings.AddUnique("bad_next_clerk");
        WriteSave(saved);
        Continue(c.change, c.migrated, c.nights);

        EXPECT_NE(Text(Paths::Speaker), "系统提示") << Text(Paths::Dialogue);
        EXPECT_EQ(Text(Paths::Night), "第 " + std::to_string(c.night) + " 夜");
        EXPECT_EQ(Notice(), c.told);
        const GameState now = Saved(); // the first checkpoint wrote the migrated state
        EXPECT_EQ(now.currentNight, c.night);
        EXPECT_EQ(now.currentNodeId, c.node);
        EXPECT_EQ(now.money, 30) << "no effect applies twice";
        EXPECT_EQ(now.sanity, 80);
        EXPECT_EQ(now.anomaly, 5);
        EXPECT_EQ(now.GetRelation("raincoat"), 10);
        EXPECT_EQ(now.storyVersion, c.migrated ? 2 : 0);
        EXPECT_EQ(KeptFiles().size(), c.keptAside ? 1u : 0u);
        // The kept file is the save as it was before the update.
        for (const std::string& kept : KeptFiles()) {
            Systems::SaveService copy((dataDirectory / "kept").string(), Engine::DiskFileSystem());
            std::filesystem::create_directories(dataDirectory / "kept");
            std::filesystem::copy_file(dataDirectory / "SaveData" / kept,
                                       dataDirectory / "kept" / "save.json",
                                       std::filesystem::copy_options::overwrite_existing);
            EXPECT_EQ(copy.Load().Data()->currentNodeId, c.saved.currentNodeId) << kept;
        }
        EXPECT_TRUE(now.HasClue(c.migrated && std::string(c.change) == "rename_facts"
                                    ? "footprints_one_way"
                                    : "one_way_footprints"));
        EXPECT_TRUE(
            now.HasFlag(c.migrated && std::string(c.change) == "rename_facts" ? "met_raincoat" : "met_girl"));
    }
}

// What each change keeps for the story to read on: the one-time choice already taken, the
// renamed clue that opens a choice, the ending that is gone.
TEST_F(StoryUpdateTest, MigratedKeysAndFactsMeanWhatTheyMeantBefore) {
    const std::vector<std::string> keys{"node:N01_open",  "node:N01_street",         "node:N01_aside",
                                        "node:N01_guest", "choice:N01_guest:help:0", "node:N01_end"};
    for (bool migrated : {false, true}) {
        SCOPED_TRACE(migrated ? "with the migration" : "without a migration");
        host.reset();
        std::filesystem::remove_all(dataDirectory / "SaveData");
        WriteSave(SavedAt(1, "N01_end", keys));
        Continue("reorder_choices", migrated);
        // help now stands second in the list: only the migrated key still says it was taken.
        EXPECT_EQ(Saved().HasExecuted("choice:N01_guest:help:1"), migrated);

        host.reset();
        std::filesystem::remove_all(dataDirectory / "SaveData");
        WriteSave(SavedAt(2, "N02_late", {"node:N02_open", "node:N02_back", "node:N02_late"}));
        Continue("rename_facts", migrated);
        // The clue that opens "follow" was renamed: without the migration the save lost it.
        EXPECT_EQ(host->IsActive(std::string(Paths::Choices) + "/Choice_follow"), migrated);
        EXPECT_TRUE(host->IsActive(std::string(Paths::Choices) + "/Choice_stay"));

        host.reset();
        std::filesystem::remove_all(dataDirectory / "SaveData");
        GameState ending = SavedAt(2, "N02_end_bad", {"node:N02_open", "node:N02_back", "node:N02_late"});
        ending.unlockedEndings.AddUnique("bad_next_clerk");
        WriteSave(ending);
        Continue("remove_ending", migrated);
        EXPECT_EQ(Saved().HasEnding("bad_next_clerk"), !migrated) << "the migration retires it";
    }
}

// Told once: the line goes with the player's first step, and the next Continue, reading the
// migrated save, has nothing to tell.
TEST_F(StoryUpdateTest, ThePlayerIsToldOnceAndTheReadLinesFollowTheRename) {
    WriteSave(SavedAt(1, "N01_aside", {"node:N01_open", "node:N01_street", "node:N01_aside"}));
    readNodes = std::make_shared<Systems::ReadNodeStore>(dataDirectory.string(), Engine::DiskFileSystem());
    readNodes->MarkRead("N01_guest");
    Continue("remove_node", true);
    EXPECT_EQ(Notice(), Notices::ResumedEarlier);
    EXPECT_TRUE(
        host->Logged(Engine::LogLevel::Warning, "current node N01_aside removed; resuming at N01_street"));
    EXPECT_TRUE(host->Logged(Engine::LogLevel::Warning, "剧情更新前的存档已原样留作 save.before-update-"));
    ASSERT_TRUE(host->Press(Paths::ContinueButton)); // completes the line
    host->StepSeconds(1.0);
    ASSERT_TRUE(host->Press(Paths::ContinueButton)); // goes on
    EXPECT_EQ(Notice(), "");
    EXPECT_EQ(Saved().currentNodeId, "N01_guest");
    Continue("remove_node", true);
    EXPECT_EQ(Notice(), "");
    EXPECT_EQ(KeptFiles().size(), 1u) << "nothing more to keep";

    host.reset();
    std::filesystem::remove_all(dataDirectory / "SaveData");
    WriteSave(SavedAt(1, "N01_guest", {"node:N01_open", "node:N01_guest"}));
    Continue("rename_node", true);
    EXPECT_TRUE(readNodes->IsRead("N01_girl")) << "skip goes through the renamed line as before";
}

// A main save whose night does not open even at its start (here a night the nights no longer
// have) goes on from the backup, and the main file is kept aside as it was.
TEST_F(StoryUpdateTest, AMainSaveWhoseNightDoesNotOpenGoesOnFromTheBackup) {
    WriteSave(SavedAt(1, "N01_guest", {"node:N01_open", "node:N01_guest"}));
    WriteSave(SavedAt(3, "N03_back", {"node:N03_back"})); // the backup now holds night 1
    Continue("remove_node", false);
    EXPECT_EQ(Notice(), Notices::ResumedFromBackup);
    EXPECT_EQ(Text(Paths::Dialogue).empty(), false);
    EXPECT_TRUE(host->Logged(Engine::LogLevel::Warning, "存档夜晚 3 超出已配置范围。"));
    const GameState now = Saved();
    EXPECT_EQ(now.currentNight, 1);
    EXPECT_EQ(now.currentNodeId, "N01_guest");
    ASSERT_EQ(KeptFiles().size(), 1u);
}

// Resumed at its night's start, the player reads up to where the save stood: a one-time
// choice taken before leads on where it leads now, its effects not applied twice.
TEST_F(StoryUpdateTest, AChoiceTakenBeforeTheResumeLeadsOnWithoutItsEffectsTwice) {
    GameState saved = SavedAt(
        2, "N02_end_bad",
        {"node:N02_open", "node:N02_back", "node:N02_late", "choice:N02_late:stay:1", "node:N02_end_bad"});
    saved.money = 50; // N02_back's 20 included
    WriteSave(saved);
    Continue("remove_ending", false);
    ASSERT_EQ(Notice(), Notices::ResumedAtNightStart);
    for (int step = 0; step < 2; ++step) { // N02_open, then N02_back, each line revealed in full
        host->StepSeconds(3.0);
        ASSERT_TRUE(host->Press(Paths::ContinueButton));
    }
    host->StepSeconds(3.0);
    ASSERT_EQ(Saved().currentNodeId, "N02_late");
    ASSERT_TRUE(host->Press(std::string(Paths::Choices) + "/Choice_stay"));
    host->StepSeconds(3.0);
    EXPECT_NE(Text(Paths::Speaker), "系统提示") << Text(Paths::Dialogue);
    const GameState now = Saved();
    EXPECT_EQ(now.currentNodeId, "N02_end_good") << "where stay leads in the new nights";
    EXPECT_EQ(now.money, 50) << "N02_back's takings are not paid twice";
    EXPECT_TRUE(now.HasEnding("good_morning_witness"));
}
