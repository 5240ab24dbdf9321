// The whole game as a player meets it: the real launcher, menu and game scenes over the
// shipped nights, driven by pressing buttons and stepping frames. Quitting mid-night and
// continuing, an ending, a chapter replay and the archive after it, checked against the
// save file and the labels.
#include "DiskFileSystem.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "SceneTestSupport.h"
#include "Systems/ArchiveCatalog.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"
#include "UI/Game/GameScene.h"
#include "UI/Game/GameScreenController.h"
#include "UI/RegisterGame.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace Quietwick;
using Engine::Headless::HeadlessHost;
using Paths = UI::GameScenePaths;

namespace {

constexpr const char* MenuButtons = "MainMenuCanvas/SafeArea/Menu/";
constexpr const char* ArchiveCard = "MainMenuCanvas/ArchivePanel/SafeArea/Card/";

struct WholeGame : testing::Test {
    TestSupport::TemporaryDirectory data;
    std::unique_ptr<HeadlessHost> host;

    void SetUp() override {
        Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::NewGame);
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
        options.dataDirectory = data.Path();
        host = std::make_unique<HeadlessHost>(options);
        UI::RegisterGame(host->Engine());
        ASSERT_TRUE(host->Start(Launch::SceneNames::Bootstrap));
        StepUntilScene(Launch::SceneNames::MainMenu);
    }
    void TearDown() override { host.reset(); }

    std::string Scene() const { return host->Engine().ActiveScene().Name(); }
    void StepUntilScene(std::string_view name) {
        for (int frame = 0; frame < 30 && Scene() != name; ++frame)
            host->StepFrame();
        ASSERT_EQ(Scene(), name);
        host->StepFrame();
    }
    Core::GameState Saved() const {
        const auto loaded =
            Systems::SaveService(data / Systems::SaveService::DirectoryName, Engine::DiskFileSystem()).Load();
        EXPECT_TRUE(loaded.Success()) << loaded.Error();
        return loaded.Data().value_or(Core::GameState{});
    }
    void PressMenu(const char* button) {
        ASSERT_TRUE(host->Press(std::string(MenuButtons) + button)) << button;
    }
    std::string FirstClickableChild(const char* path) const {
        return UI::Testing::FirstClickableChild(*host, path);
    }
    // One story step with a fixed policy (the last offered choice, the first upgrade).
    // Returns false once the game screen has left for the menu.
    bool Step() {
        for (int frame = 0;
             frame < 900 && host->IsActive(Paths::Choices) && FirstClickableChild(Paths::Choices).empty();
             ++frame)
            host->StepFrame();
        EXPECT_NE(host->LabelText(Paths::Speaker), "系统提示")
            << host->LabelText(Paths::Dialogue).value_or("");
        if (host->IsActive(Paths::SettlementPanel)) {
            if (const std::string upgrade = FirstClickableChild(Paths::Upgrades); !upgrade.empty()) {
                EXPECT_TRUE(host->Press(upgrade));
            }
            EXPECT_TRUE(host->Press(Paths::SettlementContinueButton));
            host->StepFrames(3);
        } else if (host->IsActive(Paths::ContinueButton)) {
            EXPECT_TRUE(host->Press(Paths::ContinueButton));
            // A tap that finished a line holds the next one back for a moment.
            host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds);
        } else {
            const auto clickable = UI::Testing::ClickableChildren(*host, Paths::Choices);
            const std::string last = clickable.empty() ? std::string() : clickable.back();
            EXPECT_FALSE(last.empty());
            EXPECT_TRUE(host->Press(last));
        }
        host->StepFrame();
        return Scene() == Launch::SceneNames::Game;
    }
    void PlayUntilMenu() {
        for (int step = 0; step < 3000 && Step(); ++step) {
        }
        StepUntilScene(Launch::SceneNames::MainMenu);
    }
};

} // namespace

TEST_F(WholeGame, QuitMidNightContinueToAnEndingReplayAChapterAndReadTheArchive) {
    if (host->IsActive("MainMenuCanvas/TutorialPanel")) {
        ASSERT_TRUE(host->Press("MainMenuCanvas/TutorialPanel/SafeArea/Card/DismissButton"));
    }
    EXPECT_FALSE(host->IsClickable(std::string(MenuButtons) + "ContinueButton")) << "no save yet";
    PressMenu("NewGameButton");
    StepUntilScene(Launch::SceneNames::Game);

    // Into night 2, a few steps in, then back to the menu through the pause panel.
    while (Saved().currentNight < 2)
        ASSERT_TRUE(Step());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Step());
    const Core::GameState beforeQuit = Saved();
    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::MenuButton));
    StepUntilScene(Launch::SceneNames::MainMenu);
    EXPECT_EQ(Saved().currentNodeId, beforeQuit.currentNodeId);

    // Continuing stands on the same node, with nothing applied twice.
    PressMenu("ContinueButton");
    StepUntilScene(Launch::SceneNames::Game);
    EXPECT_EQ(host->LabelText(Paths::Night), "第 2 夜");
    const Core::GameState resumed = Saved();
    EXPECT_EQ(resumed.currentNodeId, beforeQuit.currentNodeId);
    EXPECT_EQ(resumed.money, beforeQuit.money);
    EXPECT_EQ(resumed.executedActions, beforeQuit.executedActions.Values());

    PlayUntilMenu();
    const Core::GameState finished = Saved();
    ASSERT_TRUE(finished.HasFlag("game_complete"));
    ASSERT_EQ(finished.unlockedEndings.size(), 1u);
    const std::string endingId = finished.unlockedEndings[0];

    // A replay of night 2 runs to its completion note, with no reward.
    ASSERT_TRUE(host->IsClickable(std::string(MenuButtons) + "ChapterButton"));
    PressMenu("ChapterButton");
    ASSERT_TRUE(host->Press("MainMenuCanvas/ChapterPanel/SafeArea/Card/List/Chapter_2"));
    StepUntilScene(Launch::SceneNames::Game);
    EXPECT_EQ(host->LabelText(Paths::Night), "第 2 夜");
    while (!host->IsActive(Paths::SettlementPanel))
        ASSERT_TRUE(Step());
    EXPECT_TRUE(host->LabelText(Paths::SettlementSummary).value_or("").starts_with("第 2 夜回放完成。\n\n"));
    const Core::GameState replayed = Saved();
    EXPECT_EQ(replayed.equipment, finished.equipment.Values()) << "a replay earns no upgrade";
    EXPECT_FALSE(replayed.HasFlag("chapter_replay_active"));
    ASSERT_TRUE(host->Press(Paths::SettlementContinueButton));
    StepUntilScene(Launch::SceneNames::MainMenu);

    // The archive shows the ending that was reached.
    PressMenu("ArchiveButton");
    ASSERT_TRUE(host->Press(std::string(ArchiveCard) + "EndingsTab"));
    const std::string endings =
        host->LabelText(std::string(ArchiveCard) + "Page/Scroll/Content").value_or("");
    for (const auto& ending : Systems::ArchiveCatalog::Endings) {
        const bool reached = ending.id == endingId;
        EXPECT_EQ(endings.find("◆ " + std::string(ending.title)) != std::string::npos, reached) << ending.id;
    }
}
