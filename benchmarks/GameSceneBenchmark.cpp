// Opening the game screen on a shipped night: the scene built, the night parsed and
// validated, the story session started, the hum and chimes synthesized, the first node
// rendered and the first frame drawn, as after pressing continue in the menu. Continuing on
// the last night also rebuilds the history from every night's file.
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Narrative/NarrativeConfigService.h"
#include "Systems/SaveService.h"
#include "UI/Game/GameScene.h"

#include <benchmark/benchmark.h>
#include <filesystem>

using namespace Quietwick;

namespace {

void BM_OpenGameScreen(benchmark::State& state) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "quietwick-bench-game";
    Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::NewGame);
    for (auto _ : state) {
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
        options.dataDirectory = data.string();
        Engine::Headless::HeadlessHost host(options);
        UI::RegisterGameScene(host.Engine());
        if (!host.Start(Launch::SceneNames::Game)) {
            state.SkipWithError("the game scene did not start");
            break;
        }
        host.StepFrame();
        benchmark::DoNotOptimize(host.Screenshot());
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_OpenGameScreen)->Unit(benchmark::kMillisecond);

// A save on night 5 whose keys name every node of the four nights before: the most a
// history can hold of them.
void BM_ContinueOnTheLastNight(benchmark::State& state) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "quietwick-bench-history";
    Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::Continue);
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
        options.dataDirectory = data.string();
        Engine::Headless::HeadlessHost host(options);
        Core::GameState saved;
        saved.currentNight = 5;
        for (int night = 1; night <= 4; ++night) {
            std::optional<Narrative::NarrativeDatabase> database;
            std::optional<Narrative::NarrativeValidationResult> validation;
            std::string error;
            const auto file = host.Engine().Service<Engine::AssetLoader>().LoadText("narrative/night" +
                                                                                    std::to_string(night));
            if (file == nullptr ||
                !Narrative::NarrativeConfigService::TryParse(file->text, database, validation, error)) {
                state.SkipWithError("a shipped night did not parse");
                return;
            }
            for (const auto& node : database->nodes) {
                if (node.has_value()) {
                    saved.executedActions.AddUnique("node:" + node->id);
                }
            }
        }
        Systems::SaveService(host.Engine().Storage()).Save(&saved);
        UI::RegisterGameScene(host.Engine());
        state.ResumeTiming();
        if (!host.Start(Launch::SceneNames::Game)) {
            state.SkipWithError("the game scene did not start");
            break;
        }
        host.StepFrame();
        benchmark::DoNotOptimize(host.Screenshot());
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_ContinueOnTheLastNight)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
