#pragma once

#include "Explorer/TargetAnalysis.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The reduced game the target search tries before the search in full. Internal to the story
// tools.
namespace Quietwick::Tools::Explore {

// A search of a reduced game: the places, and only the variables the target needs (those
// its gates test, closed under the requirements of the steps that change them), every
// other requirement taken as holding. It over-approximates the game, so a target it
// never gets to no playthrough gets to; unlike the bounds it follows each variable
// along each path, with the steps of a cycle taken at most once.
class ReducedSearch {
    static constexpr std::size_t MaxNumbers = 3;

public:
    ReducedSearch(const StoryModel& model, const Goal& goal, std::vector<std::size_t> seeds);

    // True when the reduced game never gets to the target within cap states; reason then
    // says what the tracked numbers come to where the ways in are tested.
    bool Refutes(std::size_t cap, std::string& reason, std::size_t& states);

private:
    struct State {
        std::uint32_t vertex{0};
        std::uint64_t facts{0};
        std::uint64_t keys{0};
        std::array<std::int32_t, MaxNumbers> values{};
        friend bool operator==(const State&, const State&) = default;
    };
    struct StateHash {
        std::size_t operator()(const State& state) const {
            std::size_t hash =
                std::hash<std::uint64_t>{}(state.facts * 31 + state.keys) ^ (state.vertex * 0x9e3779b9u);
            for (auto value : state.values)
                hash = hash * 1000003u ^ static_cast<std::size_t>(value + 1000);
            return hash;
        }
    };

    bool Track(std::size_t variable);
    int Slot(std::size_t variable) const;
    std::int64_t Value(const State& state, int slot) const;
    void Assign(State& state, int slot, std::int64_t value) const;

    bool Passes(const State& state, const StepModel& step) const;

    // The step's changes, each outcome a state; false for a change not followed.
    bool Apply(const State& state, const StepModel& step, std::vector<State>& into) const;

    // Entering a node: its requirements on every entry, its changes on the first (the
    // first by its key inside a cycle; outside one, a path meets a node once).
    bool Enter(const State& state, const StepModel& entry, std::vector<State>& into) const;

    bool Across(const State& state, const Edge& edge, std::vector<State>& into);

    bool IntoGoal(const Edge& edge) const;

    // The most each tracked number comes to where a way in is tested.
    void Note(const State& state);

    bool Visit(const State& state) { return _seen.insert(state).second; }

    bool Reached(const State& state) const;

    const StoryModel& _model;
    const Goal& _goal;
    std::vector<std::size_t> _numbers, _facts;
    std::unordered_map<std::string, std::size_t> _keys;
    std::unordered_set<State, StateHash> _seen;
    std::map<std::size_t, std::array<std::int32_t, MaxNumbers>> _atGates;
};

} // namespace Quietwick::Tools::Explore
