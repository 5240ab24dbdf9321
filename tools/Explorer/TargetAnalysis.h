#pragma once

#include "Explorer/StoryModel.h"
#include "Explorer/StoryTargets.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

// What the static model tells of one target, for the target search: whether the bounds rule
// it out, which states can still get there, and how near a state is. Internal to the story
// tools.
namespace Quietwick::Tools::Explore {

// A rank or distance of a state that cannot get there.
inline constexpr std::size_t Far = SIZE_MAX / 4;

// A target in the model's terms: the vertex of a node, or the fact of an id.
struct Goal {
    Target target;
    std::optional<std::size_t> vertex;
    std::optional<std::size_t> replayVertex; // the node in a replayed night
    std::optional<std::size_t> variable;

    bool IsGoalVertex(std::size_t v) const { return vertex == v || replayVertex == v; }
    std::vector<std::size_t> GoalVertices() const {
        std::vector<std::size_t> vertices;
        for (const auto& v : {vertex, replayVertex})
            if (v)
                vertices.push_back(*v);
        return vertices;
    }
};

// The step, by its own changes, sets the variable (to anything but 0 for a fact).
bool StepSets(const StepModel& step, std::size_t variable);

// How each variable moves on the way to each place, made when first asked for and kept for
// the analyses of every target over one model.
class MovementTable {
public:
    using Movements = std::vector<std::optional<StoryModel::Movement>>;

    explicit MovementTable(const StoryModel& model) : _model(model) {}
    MovementTable(const MovementTable&) = delete;
    MovementTable& operator=(const MovementTable&) = delete;

    // By place, how the variable can move from there to standing at vertex.
    const Movements& To(std::size_t vertex, std::size_t variable) {
        const std::uint64_t key = (std::uint64_t{vertex} << 32) | variable;
        auto found = _byKey.find(key);
        if (found == _byKey.end())
            found = _byKey.emplace(key, _model.MovementTo(vertex, variable)).first;
        return found->second;
    }

private:
    const StoryModel& _model;
    std::unordered_map<std::uint64_t, Movements> _byKey;
};

// What the static model knows of one target: whether any path can get there (with the
// first requirement that closes each way in), which states can still get there (the
// values each variable must have at each place), and the gates to it: the
// requirements on the last conditioned steps into it, which rank the search.
class Analysis {
public:
    Analysis(const StoryModel& model, const Goal& goal, MovementTable& movements);

    // Static bounds rule the target out; reason says which.
    bool Refuted(std::string& reason) const;

    // The state can still get to the target, as far as the bounds tell.
    bool Alive(const Core::GameState& state, std::size_t vertex) const;

    // Why a state cannot get there, by the backward bounds.
    std::string WhyNot(const Core::GameState& state, std::size_t vertex) const;

    // The variables the gates into the target test.
    std::vector<std::size_t> GateVariables() const;

    struct Rank {
        std::size_t unmet{0};
        std::int64_t deficit{0};
        std::size_t distance{0};
        friend auto operator<=>(const Rank&, const Rank&) = default;
    };
    // Along the way from here to the target that leaves the fewest of its requirements
    // unmet by the state as it is (the gates into the target and every conditioned step
    // before them): those unmet, then how far their numbers are from meeting them, then
    // the steps.
    Rank RankOf(const Core::GameState& state, std::size_t vertex) const;

private:
    std::string NodeName(std::size_t v) const { return _model.Vertices()[v].event->id; }

    static bool Meets(const Test& test, Interval reachable);

    static std::int64_t Deficit(const Test& test, std::int64_t value);

    // Whether the test, unmet by value now, can hold when the edge is taken, and what more
    // it takes: the changes on the way must bring its variable there, and for a list's id
    // one step that would add or remove it must have requirements that can hold
    // themselves (looked at one level deep); their unmet ones and distance are the cost.
    std::optional<std::pair<std::size_t, std::int64_t>>
    MeetCost(std::size_t e, const Test& test, std::size_t vertex, std::int64_t value,
             const Core::GameState& state, std::vector<std::int64_t>& values, bool deeper) const;

    // The edges whose step, or the entry into whose target, sets the variable to value.
    const std::vector<std::size_t>& SettersOf(std::size_t variable, std::int64_t value) const;

    // The values the test's variable can hold when the edge's requirements are tested,
    // from value at vertex: the changes on the way to the edge, and for its target's
    // requirements the edge's own changes.
    Interval ReachableAt(std::size_t e, const Test& test, std::size_t vertex, std::int64_t value) const;

    static std::string Join(const std::vector<std::string>& parts);

    std::string StepName(const Edge& edge) const;

    // Whether the edge's step (and, byEntry, the entry into its target) can pass from
    // what can hold at its start; why not otherwise.
    bool Passes(const Box& at, const Edge& edge, bool byEntry, std::string& why) const;

    bool AchievesByStep(const Edge& edge) const;
    bool AchievesByEntry(const Edge& edge) const;

    // Backwards over the components: the values at each place from which some path
    // still gets to the target, each variable on its own.
    void FindNeeds();

    // Back from the steps that get there, past steps without requirements, to the last
    // steps that have some: those are the gates. Places from which an unconditioned
    // way leads there are free.
    void FindGates();

    struct Gate {
        std::size_t location;
        std::vector<const Test*> tests;
        std::vector<std::size_t> distance; // by vertex, to location
    };

    const StoryModel& _model;
    Goal _goal;
    std::vector<Box> _needs;
    std::vector<std::vector<std::size_t>> _constrained;
    std::vector<Gate> _gates;
    std::vector<bool> _free;
    std::vector<std::size_t> _toTarget;
    std::vector<std::optional<std::vector<const Test*>>> _edgeTests; // by edge
    // How each tested variable moves on the way to the places its tests are at, and the
    // same by edge for the variables its tests read: a ranking asks for them per step.
    MovementTable& _between;
    using Movements = MovementTable::Movements;
    mutable std::vector<std::vector<std::pair<std::size_t, const Movements*>>> _betweenAt; // by edge
    mutable std::unordered_map<std::uint64_t, std::vector<std::size_t>> _setters;
    // Reused by each ranking, which runs for every new state.
    // A number a step on the way sets to a constant is tested at that constant after it, so
    // that a path through a reset (a breakdown that puts sanity back to 20) ranks as it plays.
    using Overrides = std::vector<std::pair<std::size_t, std::int64_t>>; // by variable, sorted
    std::vector<Overrides> _edgeSets;                                    // by edge
    mutable std::vector<Overrides> _overrideSets;                        // interned; 0 is none
    mutable std::map<Overrides, std::uint32_t> _overrideIds;
    // The set each edge that sets a number leads to from each set, by the set's id: every
    // ranking follows the same few, so each is merged and looked up once.
    mutable std::vector<std::vector<std::uint32_t>> _overridesAfter; // by edge
    std::uint32_t OverridesAfter(std::uint32_t current, std::size_t edge) const;
    struct RankItem {
        Rank rank;
        std::uint32_t vertex; // as a visit holds it, so that an item fills 32 bytes
        std::uint32_t overrides;
        // The order of the tuple (rank, vertex, overrides), spelt out: the heap compares often.
        friend bool operator>(const RankItem& a, const RankItem& b) {
            if (a.rank.unmet != b.rank.unmet)
                return a.rank.unmet > b.rank.unmet;
            if (a.rank.deficit != b.rank.deficit)
                return a.rank.deficit > b.rank.deficit;
            if (a.rank.distance != b.rank.distance)
                return a.rank.distance > b.rank.distance;
            if (a.vertex != b.vertex)
                return a.vertex > b.vertex;
            return a.overrides > b.overrides;
        }
    };
    mutable std::vector<std::int64_t> _values;
    // The best rank met at each vertex under each set of overrides, by set id * vertices +
    // vertex; an entry counts only when its stamp is this ranking's, so none is cleared.
    mutable std::vector<Rank> _known;
    mutable std::vector<std::uint32_t> _knownStamps;
    mutable std::uint32_t _stamp{0};
    mutable std::vector<RankItem> _queue; // a heap, earliest first
    std::vector<bool> _achieves;          // by edge
    // The edges a ranking follows out of each vertex: open, and leading towards the target.
    struct RankEdge {
        std::size_t edge;
        std::size_t to;
        bool achieves;
    };
    std::vector<RankEdge> _rankEdges;
    std::vector<std::size_t> _rankEdgesFrom; // by vertex, the first of its in _rankEdges; one more
};

} // namespace Quietwick::Tools::Explore
