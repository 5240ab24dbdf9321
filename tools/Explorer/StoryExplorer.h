#pragma once

#include "Narrative/NarrativeData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Quietwick::Tools {

// What the player does during one night: the choice ids taken, in order (continuing
// is implied wherever nothing is offered), and the upgrade picked at its settlement.
struct NightPath {
    std::int32_t night{1};
    std::vector<std::string> choices;
    std::optional<std::string> upgrade; // none when the night did not end in a settlement
    bool replay{false};                 // replayed from the chapter selection after an ending

    friend bool operator==(const NightPath&, const NightPath&) = default;
};
using StoryPath = std::vector<NightPath>;

enum class ExploreOrder {
    BreadthFirst, // every path reported is a shortest one
    // States bringing a node a value it has not seen first, deepest first: the most
    // ground for a run the state limit cuts short.
    Coverage,
    Automatic, // breadth first, turning to coverage after breadthFirstStates
};

struct ExploreOptions {
    std::size_t maxStates{250'000}; // the run stops there and reports itself incomplete
    ExploreOrder order{ExploreOrder::Automatic};
    std::size_t breadthFirstStates{50'000};
    // Nights played, from the first: a settlement of the last of them starts the next
    // night (its start is checked) but goes no further. None: every night.
    std::optional<std::size_t> nights;
    std::size_t threads{1};         // breadth first only; paths and counts do not depend on it
    bool recordRequirements{false}; // fill ExploreReport::requirements
    std::function<void(std::size_t states)> progress; // called after each breadth-first level
    // Off only to show in tests that a reduction changes no answer.
    bool dropUnread{true};
    bool saturate{true};
};

struct ExploreReport {
    struct Goal {
        std::string id;
        bool reached{false};
        StoryPath path; // a path to a state that holds the id (a shortest one in a breadth-first run)
    };
    struct Place {
        std::int32_t night{1};
        std::string nodeId;
        StoryPath path; // for reached nodes: a path to the node
    };
    struct Problem {
        std::int32_t night{1};
        std::string nodeId;
        std::string action; // "start", "continue" or "choose ID"
        std::string error;  // the game's own text
        StoryPath path;     // a path to the node (a shortest one in a breadth-first run)
    };
    struct Range {
        std::int32_t lowest{0};
        std::int32_t highest{0};
    };
    // How one requirement answered in the states the search evaluated it in.
    struct Requirement {
        std::int32_t night{1};
        std::size_t node{0};               // position in the night's nodes
        std::optional<std::size_t> choice; // position in its choices; none: the node's own
        std::size_t index{0};              // position in the requirement list
        std::size_t held{0}, failed{0};
    };

    std::vector<Goal> endings;             // the archive's endings, in its order
    std::vector<Goal> clues;               // the archive's clues, in its order
    std::vector<std::string> otherEndings; // unlocked ids the archive does not name
    std::vector<std::string> otherClues;
    std::vector<Place> endingNodes; // ending nodes reached, in the order first reached
    std::vector<Place> reachedNodes;
    std::vector<Place> unreachedNodes;
    std::vector<Problem> deadEnds; // not terminal, nothing offered or taken, continuing refused
    std::vector<Problem> failures; // requirements or effects that fail, and failed starts
    std::vector<Requirement> requirements;
    Range money, sanity, anomaly; // over the states explored
    std::size_t nights{0};        // nights played
    std::size_t totalNights{0};
    std::size_t states{0}; // distinct states explored
    std::size_t steps{0};  // accepted steps, repeats of an explored state included
    std::size_t exits{0};  // steps into the night after the last one played
    bool complete{true};   // false when maxStates stopped the run

    // No run-time failure or dead end found and, when the run is complete and played
    // every night, every archive ending and clue reached. An incomplete run proves what
    // it reached and the failures it found; what it did not reach is unknown.
    bool Passed() const;
};

// Plays every path of the game from a new state, as the game screen would: every
// offered choice, continuing where nothing is offered, and at an ordinary terminal node
// the settlement and each upgrade of the seeded offer, then the next night; an ending or
// the end of a replay ends the run. nights[i] is night i + 1 (validated databases).
// States that no later step can tell apart are explored once.
ExploreReport ExploreStory(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                           const ExploreOptions& options = {});

// "night 1: a b -> camera | night 2: c | night 1 (replay): d"
std::string FormatPath(const StoryPath& path);

} // namespace Quietwick::Tools
