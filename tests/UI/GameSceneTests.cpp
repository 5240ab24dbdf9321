#include "Core/GameStateMarkers.h"
#include "DiskFileSystem.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/RectTransform.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "SceneTestSupport.h"
#include "Systems/SaveService.h"
#include "UI/GameScene.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Quietwick;
using Core::GameLaunchMode;
using Core::GameState;
using Engine::Headless::HeadlessHost;
using Paths = UI::GameScenePaths;

namespace {

struct GameSceneTest : testing::Test {
    std::filesystem::path dataDirectory;
    std::unique_ptr<HeadlessHost> host;

    void SetUp() override {
        dataDirectory = std::filesystem::temp_directory_path() /
                        (std::string("quietwick-scene-") + std::to_string(getpid()) + "-" +
                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDirectory);
    }
    void TearDown() override {
        host.reset();
        std::filesystem::remove_all(dataDirectory);
    }
    void Open(std::vector<std::filesystem::path> roots, UI::GameSceneContent content,
              Engine::RectF safeArea) {
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = std::move(roots);
        options.dataDirectory = dataDirectory.string();
        host = std::make_unique<HeadlessHost>(options);
        host->Device().SetScreen(1080, 2400, safeArea);
        Core::GameBootstrap::InstallStartupHook(host->Engine());
        UI::RegisterGameScene(host->Engine(), std::move(content));
        host->Engine().RegisterScene(std::string(Core::SceneNames::MainMenu), [](Engine::Scene&) {});
        Core::GameLaunchContext::SetMode(GameLaunchMode::NewGame);
        ASSERT_TRUE(host->Start(Core::SceneNames::Game));
    }
    GameState Saved() const {
        const auto loaded =
            Systems::SaveService((dataDirectory / "SaveData").string(), Engine::DiskFileSystem()).Load();
        EXPECT_TRUE(loaded.Success()) << loaded.Error();
        return loaded.Data().value_or(GameState{});
    }
    std::string FirstClickableChild(const char* path) const {
        return UI::Testing::FirstClickableChild(*host, path);
    }
    void ExpectFitted(const char* path, Engine::Vector2 min, Engine::Vector2 max) const {
        SCOPED_TRACE(path);
        const auto* rect = host->Engine().Find(path)->GetComponent<Engine::RectTransform>();
        ASSERT_NE(rect, nullptr);
        EXPECT_FLOAT_EQ(rect->AnchorMin().x, min.x);
        EXPECT_FLOAT_EQ(rect->AnchorMin().y, min.y);
        EXPECT_FLOAT_EQ(rect->AnchorMax().x, max.x);
        EXPECT_FLOAT_EQ(rect->AnchorMax().y, max.y);
    }
};

} // namespace

TEST_F(GameSceneTest, RootRectanglesFollowTheSafeArea) {
    Open({std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "ui"}, {{"night1"}, "portraits"},
         {0, 48, 1080, 2280});
    ExpectFitted("GameCanvas/Safe", {0, 0.02f}, {1, 0.97f});
    host->PressBackKey();
    host->StepFrame();
    ExpectFitted("GameCanvas/PausePanel/Safe", {0, 0.02f}, {1, 0.97f});
}

// The shipped nights on the real scene: from a new game, always the first choice and the
// first upgrade offered, until an ending leads back to the menu.
TEST_F(GameSceneTest, AWholeRunOfTheShippedNightsReachesAnEnding) {
    Open({QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR}, {}, {0, 0, 1080, 2400});
    ASSERT_EQ(host->LabelText(Paths::Night), "第 1 夜") << host->LabelText(Paths::Dialogue).value_or("");
    int lastNight = 1;
    int step = 0;
    for (; step < 2000 && host->Engine().ActiveScene().Name() == Core::SceneNames::Game; ++step) {
        // Choices take taps only once the (voice-paced) reveal is over.
        for (int frame = 0;
             frame < 900 && host->IsActive(Paths::Choices) && FirstClickableChild(Paths::Choices).empty();
             ++frame) {
            host->StepFrame();
        }
        ASSERT_NE(host->LabelText(Paths::Speaker), "系统提示")
            << host->LabelText(Paths::Dialogue).value_or("");
        if (host->IsActive(Paths::SettlementPanel)) {
            if (const std::string upgrade = FirstClickableChild(Paths::Upgrades); !upgrade.empty()) {
                ASSERT_TRUE(host->Press(upgrade));
            }
            ASSERT_TRUE(host->Press(Paths::SettlementContinueButton));
            host->StepFrame();
            if (host->Engine().ActiveScene().Name() == Core::SceneNames::Game) {
                const int night = Saved().currentNight;
                EXPECT_EQ(host->LabelText(Paths::Night), "第 " + std::to_string(night) + " 夜");
                ASSERT_GT(night, lastNight) << "each settled night leads into the next";
                lastNight = night;
            }
        } else if (host->IsActive(Paths::ContinueButton)) {
            ASSERT_TRUE(host->Press(Paths::ContinueButton));
        } else {
            const std::string choice = FirstClickableChild(Paths::Choices);
            ASSERT_FALSE(choice.empty());
            ASSERT_TRUE(host->Press(choice));
        }
    }
    EXPECT_EQ(host->Engine().ActiveScene().Name(), Core::SceneNames::MainMenu) << step << " steps";
    const GameState saved = Saved();
    EXPECT_EQ(lastNight, 5);
    for (int night = 1; night <= 4; ++night) {
        EXPECT_TRUE(saved.HasFlag(Core::GameStateMarkers::NightCompleteFlag(night))) << night;
    }
    EXPECT_TRUE(saved.HasFlag("game_complete"));
    EXPECT_FALSE(saved.unlockedEndings.empty());
    EXPECT_EQ(saved.equipment.size(), 4u) << "one upgrade after each of the four settled nights";
}

// The scene's buttons and the spawned choice buttons outlive the controller they call:
// once it is destroyed, a tap reaches nothing.
TEST_F(GameSceneTest, TapsDoNothingOnceTheControllerIsDestroyed) {
    Open({std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "ui"}, {{"night1"}, "portraits"},
         {0, 0, 1080, 2400});
    for (int press = 0; press < 4 && !host->IsActive(Paths::Choices); ++press) {
        ASSERT_TRUE(host->Press(Paths::ContinueButton));
        host->StepFrame();
    }
    std::string choice;
    for (int frame = 0; frame < 900 && choice.empty(); ++frame) {
        host->StepFrame();
        choice = FirstClickableChild(Paths::Choices);
    }
    ASSERT_FALSE(choice.empty());
    const GameState before = Saved();
    ASSERT_EQ(before.currentNodeId, "N01_guest");

    host->Engine().Find(Paths::Controller)->Destroy();
    host->StepFrame();
    host->Press(choice);
    host->Press(Paths::PauseButton);
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::PausePanel));
    EXPECT_EQ(Saved(), before);
}
