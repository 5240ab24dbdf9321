#pragma once

#include "Explorer/StoryExplorer.h"
#include "Narrative/NarrativeData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Tools {

// Something a playthrough can reach: an ending or clue unlocked, a flag set, a node entered.
struct Target {
    enum class Kind { Ending, Clue, Flag, Node };
    Kind kind{Kind::Ending};
    std::string id;
    std::int32_t night{0}; // Node: the night, from 1

    // "ending:ID", "clue:ID", "flag:ID", "node:N:ID"
    std::string Name() const;
    friend bool operator==(const Target&, const Target&) = default;
};

// The form Name() writes; none for any other text.
std::optional<Target> ParseTarget(std::string_view text);

enum class Answer {
    Reached,   // with a witness path
    Refuted,   // static bounds show no playthrough gets there
    Exhausted, // every state that could still get there was searched, without getting there
    Unknown,   // neither within the budget
};
const char* AnswerName(Answer answer);

struct TargetAnswer {
    Target target;
    Answer answer{Answer::Unknown};
    StoryPath path;      // Reached
    std::string reason;  // Refuted: the bound that rules it out; Exhausted, Unknown: what was searched
    std::string by;      // how it was answered
    bool expected{true}; // the answer is the one the author expects
    // The answer for runs from a new game alone: a target reached only by replaying a
    // night from the chapter selection has Reached above and something else here.
    Answer firstRun{Answer::Unknown};
    double seconds{0}; // its own search, static bounds included
    std::size_t states{0};
    std::size_t bytes{0}; // the most its own search held
};

struct TargetProgress {
    std::string what;               // the target's name, or the nights searched in full
    std::size_t index{0}, count{0}; // which target of how many (0: the nights searched in full)
    std::size_t states{0};
    double seconds{0};
};

struct TargetOptions {
    std::vector<Target> goals;             // none: every ending, clue and node
    std::vector<Target> expectUnreachable; // answers the author intends
    std::size_t maxStates{200'000};        // per target
    double budgetSeconds{30};              // per target: for runs from a new game, and again with replays
    std::size_t exhaustiveNights{2};       // searched in full first (0: none)
    std::size_t exhaustiveMaxStates{5'000'000};          // the exhaustive search gives up there
    std::size_t threads{1};                              // for the exhaustive search
    std::function<void(const TargetProgress&)> progress; // called now and then while searching
    // A finished run may replay any night from the chapter selection, as the game lets it;
    // the nights searched in full are runs from a new game.
    bool replays{true};
    // A target reached only through chapter replay counts as unexpected.
    bool requireFirstRun{false};
};

struct TargetReport {
    std::vector<TargetAnswer> targets;
    ExploreReport exhaustive; // the nights searched in full (exhaustive.nights of them)
    double exhaustiveSeconds{0};
    std::vector<ExploreReport::Problem> deadEnds, failures; // seen by any search
    std::size_t states{0};                                  // by every search
    double seconds{0};

    bool ExhaustiveComplete() const { return exhaustive.nights > 0 && exhaustive.complete; }
    // Every answer the expected one, and no dead end or run-time failure seen.
    bool Passed() const;
};

// Every target (by default each ending and clue the archive names or an effect unlocks,
// and each node of every night), answered: nights 1 to exhaustiveNights are searched in
// full first; then each open target is refuted by static bounds when they rule it out,
// or searched for: goal-directed, from a new game through the real session and
// end-of-night sequence, dropping only states the bounds show cannot get there any more.
// Any target a search meets on the way is answered with that path.
TargetReport AnswerTargets(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                           const TargetOptions& options);

} // namespace Quietwick::Tools
