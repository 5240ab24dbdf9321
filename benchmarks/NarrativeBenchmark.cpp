#include "CountingAllocator.h"
#include "GeneratedNight.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeSession.h"

#include <benchmark/benchmark.h>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <simdjson.h>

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

// The floor for reading: simdjson's own parse of the same bytes into its document, with one
// parser kept across reads (its buffers allocated once). TryParse builds a parser per call, so
// compare it with BM_BareSimdjsonParseFreshParser below; this one is the floor for a reader
// that would keep its parser.
void BM_BareSimdjsonParse(benchmark::State& state) {
    const auto& text = LargeNight();
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element document;
        if (parser.parse(text).get(document) != simdjson::SUCCESS)
            state.SkipWithError("simdjson refused the night");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareSimdjsonParse)->Unit(benchmark::kMillisecond);

// Like for like with TryParse: a new parser for each read, so its buffers are allocated (and
// freed) every time, as TryParse's are.
void BM_BareSimdjsonParseFreshParser(benchmark::State& state) {
    const auto& text = LargeNight();
    for (auto _ : state) {
        simdjson::dom::parser parser;
        simdjson::dom::element document;
        if (parser.parse(text).get(document) != simdjson::SUCCESS)
            state.SkipWithError("simdjson refused the night");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareSimdjsonParseFreshParser)->Unit(benchmark::kMillisecond);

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

// As BM_TryParse, with the freeing of each database left out of the time: what TryParse
// itself costs, beside simdjson's parse into a document it keeps.
void BM_TryParseWithoutFreeing(benchmark::State& state) {
    const auto& text = LargeNight();
    for (auto _ : state) {
        std::optional<Narrative::NarrativeDatabase> database;
        std::optional<Narrative::NarrativeValidationResult> validation;
        std::string error;
        if (!Narrative::NarrativeConfigService::TryParse(text, database, validation, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(database);
        state.PauseTiming();
        database.reset();
        validation.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TryParseWithoutFreeing)->Unit(benchmark::kMillisecond);

// Reading must stay linear in the size of the file, from 1 MB to story files far larger
// than any night: the argument is the size in megabytes (a generated node is about 580 bytes).
void BM_TryParseScaling(benchmark::State& state) {
    const std::string text = Benchmarks::GenerateNight(static_cast<int>(state.range(0) * 1'000'000 / 580));
    for (auto _ : state) {
        std::optional<Narrative::NarrativeDatabase> database;
        std::optional<Narrative::NarrativeValidationResult> validation;
        std::string error;
        Narrative::NarrativeConfigService::TryParse(text, database, validation, error);
        benchmark::DoNotOptimize(database);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TryParseScaling)->Arg(1)->Arg(5)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

// simdjson's parse at the same sizes, the floor for BM_TryParseScaling: the second argument
// says whether one parser is kept across reads (1) or a new one is built per read (0), as
// TryParse does. At tens of megabytes the fresh parser's buffers are most of the difference.
void BM_BareSimdjsonParseScaling(benchmark::State& state) {
    const std::string text = Benchmarks::GenerateNight(static_cast<int>(state.range(0) * 1'000'000 / 580));
    const bool keepParser = state.range(1) != 0;
    simdjson::dom::parser kept;
    for (auto _ : state) {
        simdjson::dom::parser fresh;
        simdjson::dom::parser& parser = keepParser ? kept : fresh;
        simdjson::dom::element document;
        if (parser.parse(text).get(document) != simdjson::SUCCESS)
            state.SkipWithError("simdjson refused the night");
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareSimdjsonParseScaling)
    ->ArgsProduct({{1, 5, 10, 25, 50}, {0, 1}})
    ->ArgNames({"MB", "keep"})
    ->Unit(benchmark::kMillisecond);

// A generated night of this many nodes, parsed once per size: a benchmark calls its
// function several times per case. Null (with the reason) when it does not parse.
const Narrative::NarrativeDatabase* GeneratedDatabase(std::int64_t nodes, std::string& error) {
    static std::map<std::int64_t, std::optional<Narrative::NarrativeDatabase>> nights;
    std::optional<Narrative::NarrativeDatabase>& database = nights[nodes];
    if (!database) {
        const std::string text = Benchmarks::GenerateNight(static_cast<int>(nodes));
        std::optional<Narrative::NarrativeValidationResult> validation;
        if (!Narrative::NarrativeConfigService::TryParse(text, database, validation, error))
            return nullptr;
    }
    return &*database;
}

// Random playthroughs of a generated night, each from a fresh state with a new session
// at the start node, as the game screen starts one whenever it opens. One step is one
// accepted TryAdvance or TrySelectChoice; a restart must not depend on the night's size.
void BM_StorySteps(benchmark::State& state) {
    std::string error;
    const Narrative::NarrativeDatabase* database = GeneratedDatabase(state.range(0), error);
    if (database == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }

    std::mt19937 random(42);
    std::int64_t steps = 0;
    std::int64_t playthroughs = 0;
    const std::uint64_t allocationsBefore = Benchmarks::Allocations();
    for (auto _ : state) {
        Core::GameState run;
        Narrative::NarrativeSession session(database, &run);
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
    state.counters["allocs/step"] = static_cast<double>(Benchmarks::Allocations() - allocationsBefore) /
                                    static_cast<double>(std::max<std::int64_t>(steps, 1));
}
BENCHMARK(BM_StorySteps)->Arg(200)->Arg(2000)->Arg(20000)->MinTime(1.0);

// As BM_StorySteps with the offered choices asked into one list kept across the steps, as a
// caller that wants no allocation in its loop does. allocs/step counts every allocation of
// the run; session/step leaves out those of the state's executedActions, which gets each
// key as a string (longer than the short-string buffer) and grows its tables: measured on
// one more playthrough, less what building the same list again allocates.
void BM_StoryStepsReusedChoices(benchmark::State& state) {
    std::string error;
    const Narrative::NarrativeDatabase* database = GeneratedDatabase(state.range(0), error);
    if (database == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }

    std::mt19937 random(42);
    std::vector<const Narrative::ChoiceData*> choices;
    choices.reserve(8);
    auto play = [&](Narrative::NarrativeSession& session) {
        std::int64_t taken = 0;
        while (true) {
            bool moved = false;
            if (session.AvailableChoices(choices) != 0)
                moved = session.TrySelectChoice(choices[random() % choices.size()]->id, error);
            else if (!session.CurrentNode().next.empty())
                moved = session.TryAdvance(error);
            if (!moved)
                break;
            ++taken;
        }
        return taken;
    };
    std::int64_t steps = 0;
    const std::uint64_t allocationsBefore = Benchmarks::Allocations();
    for (auto _ : state) {
        Core::GameState run;
        Narrative::NarrativeSession session(database, &run);
        steps += play(session);
    }
    const std::uint64_t runAllocations = Benchmarks::Allocations() - allocationsBefore;

    Core::GameState run;
    std::uint64_t before = Benchmarks::Allocations();
    std::int64_t measuredSteps = 0;
    {
        Narrative::NarrativeSession session(database, &run);
        measuredSteps = play(session);
    }
    const std::uint64_t playAllocations = Benchmarks::Allocations() - before;
    before = Benchmarks::Allocations();
    {
        Core::IdList keys;
        for (const std::string& key : run.executedActions)
            keys.AddUnique(key);
        benchmark::DoNotOptimize(keys);
    }
    const std::uint64_t listAllocations = Benchmarks::Allocations() - before;

    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["allocs/step"] =
        static_cast<double>(runAllocations) / static_cast<double>(std::max<std::int64_t>(steps, 1));
    state.counters["session/step"] =
        static_cast<double>(playAllocations - std::min(playAllocations, listAllocations)) /
        static_cast<double>(std::max<std::int64_t>(measuredSteps, 1));
}
BENCHMARK(BM_StoryStepsReusedChoices)->Arg(200)->Arg(2000)->Arg(20000)->MinTime(1.0);

// The restart alone: a fresh state and a new session entering the start node.
void BM_SessionRestart(benchmark::State& state) {
    std::string error;
    const Narrative::NarrativeDatabase* database = GeneratedDatabase(state.range(0), error);
    if (database == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        Core::GameState run;
        Narrative::NarrativeSession session(database, &run);
        benchmark::DoNotOptimize(session.CurrentNode());
    }
}
BENCHMARK(BM_SessionRestart)->Arg(200)->Arg(2000)->Arg(20000);

} // namespace

BENCHMARK_MAIN();
