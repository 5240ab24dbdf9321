#include "GeneratedNight.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeSession.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <random>

using namespace Quietwick;

namespace {

const std::string& LargeNight() {
    static const std::string text = Benchmarks::GenerateNight(5000);
    return text;
}

void BM_BareJsonParse(benchmark::State& state) {
    const auto& text = LargeNight();
    for (auto _ : state) {
        auto document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);

void BM_TryParse(benchmark::State& state) {
    const auto& text = LargeNight();
    for (auto _ : state) {
        std::optional<Narrative::NarrativeDatabase> database;
        std::optional<Narrative::NarrativeValidationResult> validation;
        std::string error;
        if (!Narrative::NarrativeConfigService::TryParse(text, database, validation, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(database);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_TryParse)->Unit(benchmark::kMillisecond);

// Reading must stay linear in the size of the file, up to story files far larger
// than any night (80,000 nodes is about 46 MB).
void BM_TryParseScaling(benchmark::State& state) {
    const std::string text = Benchmarks::GenerateNight(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::optional<Narrative::NarrativeDatabase> database;
        std::optional<Narrative::NarrativeValidationResult> validation;
        std::string error;
        Narrative::NarrativeConfigService::TryParse(text, database, validation, error);
        benchmark::DoNotOptimize(database);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TryParseScaling)->Arg(500)->Arg(5000)->Arg(80000)->Unit(benchmark::kMillisecond);

// Random playthroughs; a fresh state (and a session at the start node) whenever a
// terminal node is reached. One step is one accepted TryAdvance or TrySelectChoice.
void BM_StorySteps(benchmark::State& state) {
    const std::string text = Benchmarks::GenerateNight(200);
    std::optional<Narrative::NarrativeDatabase> database;
    std::optional<Narrative::NarrativeValidationResult> validation;
    std::string error;
    if (!Narrative::NarrativeConfigService::TryParse(text, database, validation, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Core::GameState startState;
    const Narrative::NarrativeSession start(&*database, &startState);

    std::mt19937 random(42);
    std::int64_t steps = 0;
    std::int64_t playthroughs = 0;
    for (auto _ : state) {
        Core::GameState run = startState;
        Narrative::NarrativeSession session(start, &run);
        while (true) {
            auto choices = session.GetAvailableChoices();
            bool moved = false;
            if (!choices.empty())
                moved = session.TrySelectChoice(choices[random() % choices.size()]->id, error);
            else if (!session.CurrentNode().next.empty())
                moved = session.TryAdvance(error);
            if (!moved)
                break;
            ++steps;
        }
        ++playthroughs;
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["steps/playthrough"] = static_cast<double>(steps) / static_cast<double>(playthroughs);
}
BENCHMARK(BM_StorySteps)->Iterations(20000);

} // namespace

BENCHMARK_MAIN();
