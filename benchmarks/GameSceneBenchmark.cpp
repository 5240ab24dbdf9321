// Opening the game screen on a shipped night: the scene built, the night parsed and
// validated, the story session started, the hum and chimes synthesized, the first node
// rendered and the first frame drawn, as after pressing continue in the menu.
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "UI/GameScene.h"

#include <benchmark/benchmark.h>
#include <filesystem>

using namespace Quietwick;

namespace {

void BM_OpenGameScreen(benchmark::State& state) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "quietwick-bench-game";
    Core::GameLaunchContext::SetMode(Core::GameLaunchMode::NewGame);
    for (auto _ : state) {
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
        options.dataDirectory = data.string();
        Engine::Headless::HeadlessHost host(options);
        UI::RegisterGameScene(host.Engine());
        if (!host.Start(Core::SceneNames::Game)) {
            state.SkipWithError("the game scene did not start");
            break;
        }
        host.StepFrame();
        benchmark::DoNotOptimize(host.Screenshot());
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_OpenGameScreen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
