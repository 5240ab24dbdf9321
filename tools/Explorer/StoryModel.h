#pragma once

#include "Core/GameState.h"
#include "Narrative/NarrativeData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quietwick::Tools {

// A closed range of integers; empty when lowest > highest.
struct Interval {
    std::int64_t lowest{0};
    std::int64_t highest{-1};

    bool Empty() const { return lowest > highest; }
    bool Contains(std::int64_t value) const { return lowest <= value && value <= highest; }
    static Interval Point(std::int64_t value) { return {value, value}; }
    friend bool operator==(const Interval&, const Interval&) = default;
};

// Something of the state that a requirement can test: a number, or whether an id is in
// one of the state's lists (a fact, 0 or 1).
enum class VariableKind { Money, Sanity, Anomaly, Night, Relation, Flag, Equipment, Clue, Ending, Executed };

struct Variable {
    VariableKind kind{VariableKind::Money};
    std::string id; // the guest or list id; empty for the meters and the night
    Interval domain;

    bool IsFact() const { return kind >= VariableKind::Flag; }
    // "money", "relation:courier", "clue:old_receipt"
    std::string Name() const;
};

// One requirement as the game's evaluator answers it, found by asking the evaluator:
// which variable it reads and for which of its values it holds.
struct Test {
    enum class Kind { Always, Never, Compare, Failing };
    Kind kind{Kind::Always};
    std::size_t variable{0};
    std::vector<Interval> holds; // Compare: the variable's values for which it holds, ascending
    std::string error;           // Failing: the evaluator's text
    std::string text;            // the requirement as written: "relation:courier greater_or_equal 65"

    bool HoldsFor(std::int64_t value) const;
};

// One effect as the game's executor applies it: a variable moved by an amount in a range
// (clamped to its domain), set, perhaps set, or changed in a way not modelled.
struct Change {
    enum class Kind { Add, Set, MaybeSet, Any, Failing };
    Kind kind{Kind::Add};
    std::size_t variable{0};
    std::int64_t low{0};  // Add: smallest amount; Set, MaybeSet: the value
    std::int64_t high{0}; // Add: largest amount
    std::string error;    // Failing: the executor's text
};

// One step the story can take: entering a node (its requirements and first-entry effects)
// or taking a choice. A step that can never succeed (a requirement that cannot be
// evaluated or never holds, an effect that fails) is Closed.
struct StepModel {
    std::vector<Test> tests;
    std::vector<Change> changes; // in order; the step's own executed key included when tested
    std::string key;             // "node:ID" or "choice:ID:CHOICE:N"
    bool closed{false};
};

// A link between two places of the game, which are the nodes of every night (a vertex
// stands for the state right after entering its node).
struct Edge {
    // Stay: a choice taken whose next node refuses the entry; its effects and key stay
    // and so does the story. Replay: a finished run's chapter selection, into a night
    // replayed.
    enum class Kind { Continue, Choice, Stay, Settlement, Replay };
    Kind kind{Kind::Continue};
    std::size_t from{0};
    std::size_t to{0};
    std::size_t choice{0}; // Choice, Stay: position in the node's choices; Replay: the night
    StepModel step;        // Choice, Stay: the choice; Settlement: the settlement and upgrade
};

struct Vertex {
    std::size_t night{0}; // index of the night file
    std::size_t node{0};  // index among the night's indexed nodes
    const Narrative::EventNode* event{nullptr};
    StepModel entry;
    bool ending{false};
    bool mayEnd{false};               // blank next and every choice can be withheld: the night may end here
    bool start{false};                // the night's start node
    bool replay{false};               // a place of a replayed night
    std::vector<std::size_t> out, in; // edge indices
    std::size_t component{0};         // strongly connected component
};

// A value for every variable, or nothing: the places the story cannot get to.
struct Box {
    std::vector<Interval> values;
    bool reachable{false};
};

// The game as the explorer sees it statically: every variable requirements read or
// effects write, every step with its requirements and effects in those terms, and the
// graph of places across nights (night ends lead to the next night's start; the last
// night to its own start, since it is played again). Built by asking the game's
// evaluator and executor, so that it follows their vocabulary without a copy of it.
class StoryModel {
public:
    // With Replays::Yes the game goes on after an ending as the main menu lets it: any
    // night may be replayed once, from the state the run ended with; a replayed night
    // has places of its own and ends with the replay.
    enum class Replays { No, Yes };
    explicit StoryModel(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                        Replays replays = Replays::No);
    bool HasReplays() const { return _replayOffset != 0; }

    const std::vector<Variable>& Variables() const { return _variables; }
    const std::vector<Vertex>& Vertices() const { return _vertices; }
    const std::vector<Edge>& Edges() const { return _edges; }
    std::size_t NightCount() const { return _nightStarts.size(); }
    // The vertex of a night's first node, and of a node by id.
    std::size_t StartOf(std::size_t night) const { return _nightStarts[night]; }
    std::optional<std::size_t> VertexOf(std::size_t night, std::string_view nodeId,
                                        bool replay = false) const;
    // An effect can move the night: nights then need not follow each other, and the
    // static bounds are not used.
    bool NightsMove() const { return _nightsMove; }

    std::optional<std::size_t> FindVariable(VariableKind kind, std::string_view id) const;
    std::int64_t ValueOf(std::size_t variable, const Core::GameState& state) const;

    // Components in topological order (each before the ones it leads to), and whether
    // a component holds a cycle (within one run its steps may come in any order).
    const std::vector<std::vector<std::size_t>>& Components() const { return _components; }
    bool IsCyclic(std::size_t component) const { return _cyclic[component]; }

    // What can hold at each place on some path from a new game, requirement-aware: each
    // variable's range there, with the requirements on the way applied to it (the
    // variables are bounded one by one). A place no path gets to is not reachable.
    const std::vector<Box>& Forward() const { return _forward; }

    // How far a variable can still move along any path on from a place (right after
    // entering it): the most it can rise and fall in sum, the values it can be set to.
    struct Movement {
        std::int64_t rise{0};
        std::int64_t fall{0};
        Interval sets;
        bool any{false}; // changed in a way not modelled
    };
    // Whether some path leads from one place to the other (a place reaches itself).
    bool CanReach(std::size_t from, std::size_t to) const { return _reaches[from][to]; }
    // The values a variable holding value at the place can still take on some path.
    Interval Reachable(std::size_t vertex, std::size_t variable, std::int64_t value) const;
    // How far one variable can move on the way from each place to standing at target
    // (none for places that cannot get there): the bound at a step's requirements.
    std::vector<std::optional<Movement>> MovementTo(std::size_t target, std::size_t variable) const;
    Interval Reachable(const Movement& movement, std::size_t variable, std::int64_t value) const;

    // Box operations along a step.
    bool Filter(Box& box, const std::vector<Test>& tests) const;
    void Apply(Box& box, const std::vector<Change>& changes) const;
    // The box after taking an edge from a place: its step, then entering its target.
    Box Across(const Box& from, const Edge& edge) const;
    // The values before an edge that can lead into need (each variable on its own).
    Box Before(const Edge& edge, const Box& need) const;
    Box BeforeChanges(const std::vector<Change>& changes, const Box& need) const;
    Box BeforeFilter(const std::vector<Test>& tests, const Box& need) const;
    Box Full() const;
    Box Initial() const; // a new game's state, before its first node
    // Every change a cyclic component's steps can make, in any order, at most once each.
    Box Summarize(std::size_t component, const Box& in) const;
    Box SummarizeBefore(std::size_t component, const Box& need) const;

    static void Hull(Box& into, const Box& other);

private:
    std::size_t AddVariable(VariableKind kind, std::string id);
    Test ModelTest(const std::optional<Narrative::ConditionData>& condition);
    std::vector<Change> ModelEffect(const std::optional<Narrative::EffectData>& effect);
    StepModel ModelStep(const Narrative::ConditionList& conditions, const Narrative::EffectList& effects,
                        std::string key);
    bool CanWithholdAll(const std::vector<std::vector<Test>>& offers) const;
    void AddKeyChanges();
    void AddReplays();
    void AddSettlements();
    void FindComponents();
    void RunForward(std::vector<Box>& boxes, std::size_t startVertex, const Box& atStart) const;
    void FindMovements();

    std::vector<Variable> _variables;
    std::unordered_map<std::string, std::size_t> _variableIndex; // by Name()
    std::vector<Vertex> _vertices;
    std::vector<Edge> _edges;
    std::vector<std::size_t> _nightStarts;
    std::vector<std::size_t> _nightOffsets;
    std::size_t _replayOffset{0}; // where the places of replayed nights begin; 0: none
    // Looked up by view: the explorer asks for the vertex of a node id at every step.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    std::vector<std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>>> _nodeIndex;
    std::vector<std::vector<std::size_t>> _components;
    std::vector<bool> _cyclic;
    std::vector<Box> _forward;
    std::vector<std::vector<Movement>> _movements; // by vertex, by variable
    std::vector<std::vector<bool>> _reaches;       // by vertex, by vertex
    bool _nightsMove{false};
};

} // namespace Quietwick::Tools
