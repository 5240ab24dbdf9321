// Durable saves and loads of a late-game state on the disk of the working directory, beside
// what a save is measured against: one write and fsync of the same bytes, and a bare atomic
// replace (write, fsync, rename, fsync of the folder: two fsyncs, as a save makes). Each
// repetition times one call, so the aggregates are the median and the 99th percentile over
// 1,000 calls:
//   build/release/benchmarks/QuietwickSaveServiceBenchmark
// On a loaded machine run it a few times and compare the medians of each round.
#include "Core/GameStateMarkers.h"
#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "Systems/SaveFileFormat.h"
#include "Systems/SaveService.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Quietwick::Core::GameState;
namespace Markers = Quietwick::Core::GameStateMarkers;
using Quietwick::Systems::SaveService;

// Night 5 of a full run: every earlier night's nodes and choices executed.
GameState LateGameState() {
    GameState state;
    state.currentNight = 5;
    state.currentNodeId = "N05_counter_after_radio";
    state.money = 860;
    state.sanity = 41;
    state.anomaly = 67;
    for (int night = 1; night <= 4; ++night)
        state.flags.PushBack(Markers::NightCompleteFlag(night));
    for (int i = 0; i < 30; ++i)
        state.flags.PushBack("story_flag_" + std::to_string(i));
    state.equipment = {"camera", "hot_food", "radio", "locker"};
    for (int i = 0; i < 40; ++i)
        state.unlockedClues.PushBack("clue_雨夜_" + std::to_string(i));
    state.unlockedEndings = {"ending_dawn"};
    // The 240 nodes spread evenly over the four earlier nights: i / 60 is 0 for i = 0 to 59 (night
    // 1) and 3 for i = 180 to 239 (night 4). Every third node also records a choice, which adds 80
    // keys. With the four settlement keys below, the list ends at 324 entries.
    for (int i = 0; i < 240; ++i) {
        const std::string node = Markers::NightMarker(1 + i / 60) + "node_" + std::to_string(i);
        state.executedActions.PushBack(Markers::NodeKey(node));
        if (i % 3 == 0)
            state.executedActions.PushBack(Markers::ChoiceKey(node, "c" + std::to_string(i % 4), 1));
    }
    for (int night = 1; night <= 4; ++night)
        state.executedActions.PushBack(Markers::SettlementKey(night));
    state.relations = {
        {"lin_qing", 35}, {"chen_mo", -20}, {"zhou_he", 10}, {"manager", 5}, {"last_guest", -40}};
    return state;
}

// The static is initialised on the first call only, so leftovers of an earlier run are deleted
// once, before the first service is built. Later repetitions and the other benchmark get the same
// path with its contents left in place.
const std::string& SaveDirectory() {
    static const std::string directory = [] {
        auto path = std::filesystem::current_path() / "quietwick-save-benchmark" / "SaveData";
        std::filesystem::remove_all(path);
        return path.string();
    }();
    return directory;
}

// Nearest-rank percentile on a sorted copy: 1,000 values give rank 990, which is index 989. The
// lower bound of 1 keeps the subtraction from wrapping below zero. The list must hold at least one
// value.
double Percentile99(const std::vector<double>& values) {
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// Google Benchmark calls the function once per repetition; the game keeps one service for
// every step of a night, so the service and the state live across the repetitions.
void BM_DurableSave(benchmark::State& state) {
    static SaveService service(SaveDirectory(), std::make_shared<Quietwick::Engine::PosixFileSystem>());
    static GameState game = LateGameState();
    for (auto _ : state) {
        game.money = (game.money + 1) % 10000; // a different state every time
        auto start = std::chrono::steady_clock::now();
        auto result = service.Save(&game);
        auto elapsed = std::chrono::steady_clock::now() - start;
        if (!result.Success())
            state.SkipWithError(result.Error().c_str());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(BM_DurableSave)
    ->Iterations(1)
    ->Repetitions(1000)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", Percentile99)
    ->Unit(benchmark::kMillisecond);

// The floor a save is held to: the same bytes written and fsynced once, and a bare atomic
// replace of them (two fsyncs), through the same file calls.
void BM_OneFsync(benchmark::State& state) {
    Quietwick::Engine::PosixFileSystem files;
    std::string error;
    (void)Quietwick::Engine::Files::TryCreateDirectories(files, SaveDirectory(), error);
    GameState game = LateGameState();
    const std::string path = SaveDirectory() + "/fsync-floor.json";
    for (auto _ : state) {
        game.money = (game.money + 1) % 10000;
        const std::string text = Quietwick::Systems::SaveFileFormat::Write(game);
        auto start = std::chrono::steady_clock::now();
        const bool written = Quietwick::Engine::Files::TryWriteFileSynced(files, path, text, error);
        auto elapsed = std::chrono::steady_clock::now() - start;
        if (!written)
            state.SkipWithError(error.c_str());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(BM_OneFsync)
    ->Iterations(1)
    ->Repetitions(1000)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", Percentile99)
    ->Unit(benchmark::kMillisecond);

void BM_BareAtomicReplace(benchmark::State& state) {
    Quietwick::Engine::PosixFileSystem files;
    std::string error;
    (void)Quietwick::Engine::Files::TryCreateDirectories(files, SaveDirectory(), error);
    GameState game = LateGameState();
    const std::string path = SaveDirectory() + "/replace-floor.json";
    for (auto _ : state) {
        game.money = (game.money + 1) % 10000;
        const std::string text = Quietwick::Systems::SaveFileFormat::Write(game);
        auto start = std::chrono::steady_clock::now();
        const bool written =
            Quietwick::Engine::Files::TryWriteFileAtomically(files, path, path + ".tmp", text, error);
        auto elapsed = std::chrono::steady_clock::now() - start;
        if (!written)
            state.SkipWithError(error.c_str());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(BM_BareAtomicReplace)
    ->Iterations(1)
    ->Repetitions(1000)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", Percentile99)
    ->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    SaveService service(SaveDirectory(), std::make_shared<Quietwick::Engine::PosixFileSystem>());
    GameState game = LateGameState();
    // Saving here, outside the timed loop, gives Load a file even when a filter leaves the save
    // benchmark out.
    if (!service.Save(&game).Success())
        state.SkipWithError("setup save failed");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto result = service.Load();
        auto elapsed = std::chrono::steady_clock::now() - start;
        // Comes after the clock is read, so keeping the result alive adds nothing to the measured
        // time.
        benchmark::DoNotOptimize(result);
        if (!result.Success())
            state.SkipWithError(result.Error().c_str());
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
BENCHMARK(BM_Load)
    ->Iterations(1)
    ->Repetitions(1000)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", Percentile99)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
