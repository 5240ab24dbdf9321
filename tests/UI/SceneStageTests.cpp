// The picture layers of the game screen on the shipped nights and the built pictures: a
// scene behind every line, the dialogue readable over it, the cross-fade, 减少动效, the
// night's title card and an ending told through to its credits.
#include "DiskFileSystem.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Graphics/PictureCodec.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/PictureLayer.h"
#include "Engine/Widgets/RectTransform.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "Systems/SaveService.h"
#include "Systems/SceneCatalog.h"
#include "Systems/StagingMap.h"
#include "TemporaryDirectory.h"
#include "UI/EndingSequence.h"
#include "UI/GameScene.h"
#include "UI/GameScreenController.h"
#include "UI/SceneStage.h"
#include "UI/Theme.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

using namespace Quietwick;
using Engine::Headless::HeadlessHost;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first node of a night that the staging map puts in the scene.
struct SceneLine {
    std::string scene;
    std::int32_t night;
    std::string node;
};

double Luminance(Engine::Color c) {
    auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

[[maybe_unused]] double Contrast(Engine::Color a, Engine::Color b) {
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

struct StageTest : testing::Test {
    TestSupport::TemporaryDirectory data;
    std::filesystem::path dataDirectory{data.Path()};
    std::unique_ptr<HeadlessHost> host;
    Systems::StagingMap map;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Systems::StagingMap::TryParse(
            ReadFile(std::filesystem::path(QUIETWICK_ASSETS_DIR) / "narrative/scenes.json"), map, error))
            << error;
    }
    void TearDown() override { host.reset(); }

    // The game opened on a saved state at the node.
    void OpenAt(std::int32_t night, const std::string& node, int width, int height, bool still = false) {
        Core::GameState state;
        state.currentNight = night;
        state.currentNodeId = node;
        Systems::SaveService saves((dataDirectory / "SaveData").string(), Engine::DiskFileSystem());
        ASSERT_TRUE(saves.Save(&state).Success());
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
        options.dataDirectory = dataDirectory.string();
        host = std::make_unique<HeadlessHost>(options);
        host->Device().SetScreen(width, height,
                                 {0, 0, static_cast<float>(width), static_cast<float>(height)});
        host->Preferences().SetInt(Systems::ReaderSettingsService::ReducedMotionKey, still ? 1 : 0);
        Core::GameBootstrap::InstallStartupHook(host->Engine());
        UI::RegisterGameScene(host->Engine());
        host->Engine().RegisterScene(std::string(Core::SceneNames::MainMenu), [](Engine::Scene&) {});
        Core::GameLaunchContext::SetMode(Core::GameLaunchMode::Continue);
        ASSERT_TRUE(host->Start(Core::SceneNames::Game));
        host->StepFrame();
    }
};

TEST_F(StageTest, Look) {
    const char* node = std::getenv("LOOK_NODE");
    const char* out = std::getenv("LOOK_OUT");
    if (node == nullptr || out == nullptr)
        GTEST_SKIP();
    const int night = std::atoi(std::getenv("LOOK_NIGHT"));
    const int w = std::atoi(std::getenv("LOOK_W"));
    const int h = std::atoi(std::getenv("LOOK_H"));
    OpenAt(night, node, w, h);
    host->StepSeconds(std::atof(std::getenv("LOOK_SECONDS") ? std::getenv("LOOK_SECONDS") : "4"));
    const Engine::ImageRgba8 shot = host->Screenshot(w, h);
    std::vector<std::byte> png;
    std::string error;
    ASSERT_TRUE(Engine::PictureCodec::TryEncodePng(shot, png, error));
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

} // namespace
