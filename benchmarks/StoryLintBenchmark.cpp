// "quietwick-story lint" on generated nights of growing size: the time per node stays
// flat when the check is linear (it once validated the night again after every node).
#include "GeneratedNight.h"
#include "Lint/StoryLint.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LintGeneratedNight(benchmark::State& state) {
    const std::string night = Quietwick::Benchmarks::GenerateNight(static_cast<int>(state.range(0)));
    Quietwick::Tools::LintOptions options;
    options.night = 1;
    std::size_t findings = 0;
    for (auto _ : state) {
        findings = Quietwick::Tools::LintStory("night1.json", night, options).size();
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LintGeneratedNight)
    ->Arg(1'000)
    ->Arg(8'000)
    ->Arg(64'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
