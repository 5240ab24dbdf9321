#include "StoryTargets.h"

#include "ArchiveIds.h"
#include "Base/Text.h"
#include "StateSpace.h"
#include "StoryModel.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace Quietwick::Tools {

namespace {

using Core::GameState;
using Explore::Fingerprint;
using Explore::FingerprintHash;
using Explore::ProblemKind;
using Explore::StateSpace;
using Explore::Step;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t NoVisit = UINT32_MAX;
constexpr std::size_t Far = SIZE_MAX / 4;
// The reduced game gives up there: its states are small, but many of them prove nothing.
constexpr std::size_t ReducedStates = 2'000'000;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Thousands(std::size_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

// A target in the model's terms: the vertex of a node, or the fact of an id.
struct Goal {
    Target target;
    std::optional<std::size_t> vertex;
    std::optional<std::size_t> variable;
};

bool Sets(const Change& change, std::size_t variable) {
    return change.variable == variable &&
           (change.kind == Change::Kind::Any ||
            ((change.kind == Change::Kind::Set || change.kind == Change::Kind::MaybeSet) && change.low != 0));
}

bool StepSets(const StepModel& step, std::size_t variable) {
    return std::any_of(step.changes.begin(), step.changes.end(),
                       [&](const Change& change) { return Sets(change, variable); });
}

std::string RangeText(Interval value) {
    return value.lowest == value.highest
               ? std::to_string(value.lowest)
               : std::to_string(value.lowest) + ".." + std::to_string(value.highest);
}

// What the static model knows of one target: whether any path can get there (with the
// first requirement that closes each way in), which states can still get there (the
// values each variable must have at each place), and the gates to it: the
// requirements on the last conditioned steps into it, which rank the search.
class Analysis {
public:
    Analysis(const StoryModel& model, const Goal& goal) : _model(model), _goal(goal) {
        FindNeeds();
        FindGates();
    }

    // Static bounds rule the target out; reason says which.
    bool Refuted(std::string& reason) const {
        if (_model.NightsMove())
            return false;
        const auto& forward = _model.Forward();
        std::vector<std::string> closed;
        bool open = false;
        auto consider = [&](const Edge& edge, bool byEntry) {
            std::string why;
            if (Passes(forward[edge.from], edge, byEntry, why))
                open = true;
            else if (closed.size() < 3)
                closed.push_back(why);
        };
        if (_goal.vertex) {
            const std::size_t v = *_goal.vertex;
            if (forward[v].reachable)
                return false;
            for (std::size_t e : _model.Vertices()[v].in)
                if (_model.Edges()[e].kind != Edge::Kind::Stay)
                    consider(_model.Edges()[e], true);
            if (open)
                return false;
            reason = closed.empty() ? "nothing leads to " + NodeName(v) : "no way in: " + Join(closed);
            return true;
        }
        if (!_goal.variable) {
            reason = std::string(_goal.target.kind == Target::Kind::Flag ? "no effect sets it"
                                                                         : "no effect unlocks it");
            return true;
        }
        const std::size_t first = _model.StartOf(0);
        if (forward[first].reachable && StepSets(_model.Vertices()[first].entry, *_goal.variable))
            return false;
        bool any = false;
        for (const auto& edge : _model.Edges()) {
            if (StepSets(edge.step, *_goal.variable)) {
                any = true;
                consider(edge, false);
            } else if (edge.kind != Edge::Kind::Stay &&
                       StepSets(_model.Vertices()[edge.to].entry, *_goal.variable)) {
                any = true;
                consider(edge, true);
            }
        }
        if (open)
            return false;
        reason = !any ? std::string(_goal.target.kind == Target::Kind::Flag ? "no effect sets it"
                                                                            : "no effect unlocks it")
                      : "every step that unlocks it is closed: " + Join(closed);
        return true;
    }

    // The state can still get to the target, as far as the bounds tell.
    bool Alive(const GameState& state, std::size_t vertex) const {
        if (_model.NightsMove())
            return true;
        const Box& need = _needs[vertex];
        if (!need.reachable)
            return false;
        for (std::size_t variable : _constrained[vertex])
            if (!need.values[variable].Contains(_model.ValueOf(variable, state)))
                return false;
        return true;
    }

    // Why a state cannot get there, by the backward bounds.
    std::string WhyNot(const GameState& state, std::size_t vertex) const {
        const Box& need = _needs[vertex];
        if (!need.reachable)
            return "no path from " + NodeName(vertex) + " gets there";
        std::string needs;
        for (std::size_t variable : _constrained[vertex]) {
            const auto value = _model.ValueOf(variable, state);
            if (!need.values[variable].Contains(value))
                needs += (needs.empty() ? "" : ", ") + _model.Variables()[variable].Name() + " " +
                         RangeText(need.values[variable]) + " (it has " + std::to_string(value) + ")";
        }
        return "every way there needs, at " + NodeName(vertex) + ", " + needs;
    }

    // The variables the gates into the target test.
    std::vector<std::size_t> GateVariables() const {
        std::vector<std::size_t> variables;
        for (const auto& gate : _gates)
            for (const Test* test : gate.tests)
                if (test->kind == Test::Kind::Compare &&
                    std::find(variables.begin(), variables.end(), test->variable) == variables.end())
                    variables.push_back(test->variable);
        return variables;
    }

    struct Rank {
        std::size_t unmet{0};
        std::int64_t deficit{0};
        std::size_t distance{0};
    };
    // Fewest unmet requirements of a gate still ahead first, then the least distance
    // from meeting them, then the fewest steps to the target.
    Rank RankOf(const GameState& state, std::size_t vertex) const {
        Rank best{Far, 0, _toTarget[vertex]};
        if (_free[vertex]) {
            best.unmet = 0;
            return best;
        }
        for (const auto& gate : _gates) {
            if (gate.distance[vertex] >= Far)
                continue;
            std::size_t unmet = 0;
            std::int64_t deficit = 0;
            for (const Test* test : gate.tests) {
                const std::int64_t value = _model.ValueOf(test->variable, state);
                if (test->HoldsFor(value))
                    continue;
                ++unmet;
                std::int64_t nearest = INT64_MAX;
                for (Interval range : test->holds)
                    nearest = std::min(nearest,
                                       value < range.lowest ? range.lowest - value : value - range.highest);
                deficit += nearest == INT64_MAX ? 0 : nearest;
            }
            if (unmet < best.unmet || (unmet == best.unmet && deficit < best.deficit)) {
                best.unmet = unmet;
                best.deficit = deficit;
            }
        }
        return best;
    }

private:
    std::string NodeName(std::size_t v) const { return _model.Vertices()[v].event->id; }

    static std::string Join(const std::vector<std::string>& parts) {
        std::string text;
        for (const auto& part : parts)
            text += (text.empty() ? "" : "; ") + part;
        return text;
    }

    std::string StepName(const Edge& edge) const {
        switch (edge.kind) {
        case Edge::Kind::Choice:
        case Edge::Kind::Stay: {
            const auto& choice = (*_model.Vertices()[edge.from].event->choices)[edge.choice];
            return NodeName(edge.from) + " choice " + choice->id;
        }
        case Edge::Kind::Settlement:
            return "the settlement after " + NodeName(edge.from);
        default:
            return NodeName(edge.from);
        }
    }

    // Whether the edge's step (and, byEntry, the entry into its target) can pass from
    // what can hold at its start; why not otherwise.
    bool Passes(const Box& at, const Edge& edge, bool byEntry, std::string& why) const {
        if (!at.reachable) {
            why = NodeName(edge.from) + " is never reached";
            return false;
        }
        Box box = at;
        auto check = [&](const StepModel& step, const std::string& where) {
            for (const auto& test : step.tests) {
                if (test.kind == Test::Kind::Never) {
                    why = where + ": " + test.text + " never holds";
                    return false;
                }
                if (test.kind == Test::Kind::Failing) {
                    why = where + ": cannot be evaluated: " + test.error;
                    return false;
                }
                if (test.kind != Test::Kind::Compare)
                    continue;
                const Interval value = box.values[test.variable];
                Box probe = box;
                if (!_model.Filter(probe, {test})) {
                    why = where + " needs " + test.text + ", but " +
                          _model.Variables()[test.variable].Name() + " can only be " + RangeText(value) +
                          " there";
                    return false;
                }
                box = probe;
            }
            if (step.closed) {
                why = where + ": an effect fails";
                return false;
            }
            _model.Apply(box, step.changes);
            return true;
        };
        if (!check(edge.step, StepName(edge)))
            return false;
        if (!byEntry || edge.kind == Edge::Kind::Stay)
            return true;
        return check(_model.Vertices()[edge.to].entry, NodeName(edge.to));
    }

    bool AchievesByStep(const Edge& edge) const {
        return _goal.variable && StepSets(edge.step, *_goal.variable);
    }
    bool AchievesByEntry(const Edge& edge) const {
        if (edge.kind == Edge::Kind::Stay)
            return false;
        if (_goal.vertex)
            return edge.to == *_goal.vertex;
        return _goal.variable && StepSets(_model.Vertices()[edge.to].entry, *_goal.variable);
    }

    // Backwards over the components: the values at each place from which some path
    // still gets to the target, each variable on its own.
    void FindNeeds() {
        const auto& vertices = _model.Vertices();
        const auto& edges = _model.Edges();
        const auto& components = _model.Components();
        _needs.assign(vertices.size(), Box{});
        const Box full = _model.Full();
        for (std::size_t c = components.size(); c-- > 0;) {
            Box need;
            for (std::size_t v : components[c]) {
                if (_goal.vertex == v)
                    StoryModel::Hull(need, full);
                for (std::size_t e : vertices[v].out) {
                    const Edge& edge = edges[e];
                    if (AchievesByStep(edge)) {
                        if (!edge.step.closed)
                            StoryModel::Hull(need, _model.BeforeFilter(edge.step.tests, full));
                    } else if (AchievesByEntry(edge)) {
                        StoryModel::Hull(need, _model.Before(edge, full));
                    } else if (vertices[edge.to].component != c) {
                        StoryModel::Hull(need, _model.Before(edge, _needs[edge.to]));
                    }
                }
            }
            if (_model.IsCyclic(c))
                need = _model.SummarizeBefore(c, need);
            for (std::size_t v : components[c])
                _needs[v] = need;
        }
        _constrained.resize(vertices.size());
        for (std::size_t v = 0; v < vertices.size(); ++v)
            if (_needs[v].reachable)
                for (std::size_t i = 0; i < _needs[v].values.size(); ++i)
                    if (_needs[v].values[i] != _model.Variables()[i].domain)
                        _constrained[v].push_back(i);
    }

    // Back from the steps that get there, past steps without requirements, to the last
    // steps that have some: those are the gates. Places from which an unconditioned
    // way leads there are free.
    void FindGates() {
        const auto& vertices = _model.Vertices();
        const auto& edges = _model.Edges();
        _free.assign(vertices.size(), false);
        std::deque<std::size_t> pending;
        auto openTests = [](const std::vector<Test>& tests, std::vector<const Test*>& into) {
            for (const auto& test : tests)
                if (test.kind != Test::Kind::Always)
                    into.push_back(&test);
        };
        auto through = [&](const Edge& edge, bool byEntry) {
            std::vector<const Test*> tests;
            openTests(edge.step.tests, tests);
            if (byEntry)
                openTests(vertices[edge.to].entry.tests, tests);
            if (tests.empty()) {
                if (!_free[edge.from]) {
                    _free[edge.from] = true;
                    pending.push_back(edge.from);
                }
            } else if (_gates.size() < 64) {
                _gates.push_back(Gate{edge.from, std::move(tests), {}});
            }
        };
        if (_goal.vertex) {
            _free[*_goal.vertex] = true;
            pending.push_back(*_goal.vertex);
        } else if (_goal.variable) {
            for (const auto& edge : edges) {
                if (AchievesByStep(edge))
                    through(edge, false);
                else if (AchievesByEntry(edge))
                    through(edge, true);
            }
        }
        while (!pending.empty()) {
            const std::size_t v = pending.front();
            pending.pop_front();
            for (std::size_t e : vertices[v].in)
                if (edges[e].kind != Edge::Kind::Stay)
                    through(edges[e], true);
        }
        auto distances = [&](const std::vector<std::size_t>& sources) {
            std::vector<std::size_t> distance(vertices.size(), Far);
            std::deque<std::size_t> queue;
            for (std::size_t source : sources) {
                distance[source] = 0;
                queue.push_back(source);
            }
            while (!queue.empty()) {
                const std::size_t v = queue.front();
                queue.pop_front();
                for (std::size_t e : vertices[v].in) {
                    const std::size_t from = edges[e].from;
                    if (distance[from] == Far) {
                        distance[from] = distance[v] + 1;
                        queue.push_back(from);
                    }
                }
            }
            return distance;
        };
        for (auto& gate : _gates)
            gate.distance = distances({gate.location});
        std::vector<std::size_t> achievers;
        if (_goal.vertex)
            achievers.push_back(*_goal.vertex);
        for (const auto& edge : edges)
            if (AchievesByStep(edge) || AchievesByEntry(edge))
                achievers.push_back(edge.from);
        _toTarget = distances(achievers);
    }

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
};

// A search of a reduced game: the places, and only the variables the target needs (those
// its gates test, closed under the requirements of the steps that change them), every
// other requirement taken as holding. It over-approximates the game, so a target it
// never gets to no playthrough gets to; unlike the bounds it follows each variable
// along each path, with the steps of a cycle taken at most once.
class ReducedSearch {
public:
    ReducedSearch(const StoryModel& model, const Goal& goal, std::vector<std::size_t> seeds)
        : _model(model), _goal(goal) {
        if (goal.variable)
            seeds.insert(seeds.begin(), *goal.variable);
        for (std::size_t variable : seeds)
            if (Slot(variable) < 0)
                Track(variable);
        // Closed under the requirements of the steps that change what is tracked.
        for (bool grown = true; grown;) {
            grown = false;
            auto close = [&](const StepModel& step) {
                const bool changes =
                    std::any_of(step.changes.begin(), step.changes.end(),
                                [&](const Change& change) { return Slot(change.variable) >= 0; });
                if (!changes)
                    return;
                for (const auto& test : step.tests)
                    if (test.kind == Test::Kind::Compare && Slot(test.variable) < 0 && Track(test.variable))
                        grown = true;
            };
            for (const auto& vertex : model.Vertices())
                close(vertex.entry);
            for (const auto& edge : model.Edges())
                close(edge.step);
        }
        // Steps inside cycles that change what is tracked keep their keys.
        auto keyed = [&](const StepModel& step, std::size_t component) {
            if (!model.IsCyclic(component) || _keys.size() >= 63)
                return;
            if (std::any_of(step.changes.begin(), step.changes.end(),
                            [&](const Change& change) { return Slot(change.variable) >= 0; }) &&
                !_keys.contains(step.key))
                _keys.emplace(step.key, _keys.size());
        };
        for (const auto& vertex : model.Vertices())
            keyed(vertex.entry, vertex.component);
        for (const auto& edge : model.Edges())
            if (model.Vertices()[edge.to].component == model.Vertices()[edge.from].component)
                keyed(edge.step, model.Vertices()[edge.from].component);
    }

    // True when the reduced game never gets to the target within cap states; reason then
    // says what the tracked numbers come to where the ways in are tested.
    bool Refutes(std::size_t cap, std::string& reason, std::size_t& states) {
        if (_model.NightsMove() || _numbers.size() + _facts.size() == 0 ||
            (_goal.variable && Slot(*_goal.variable) < 0))
            return false;
        State start;
        start.values.assign(_numbers.size(), 0);
        GameState fresh;
        fresh.Normalize();
        for (std::size_t i = 0; i < _numbers.size(); ++i)
            start.values[i] = static_cast<std::int32_t>(_model.ValueOf(_numbers[i], fresh));
        start.vertex = static_cast<std::uint32_t>(_model.StartOf(0));
        std::vector<State> entered;
        if (!Enter(start, _model.Vertices()[start.vertex].entry, entered))
            return false;
        std::vector<State> pending;
        for (auto& state : entered)
            if (Visit(state))
                pending.push_back(std::move(state));
        while (!pending.empty()) {
            if (_seen.size() > cap)
                return false;
            State state = std::move(pending.back());
            pending.pop_back();
            if (Reached(state))
                return false;
            for (std::size_t e : _model.Vertices()[state.vertex].out) {
                std::vector<State> next;
                if (!Across(state, _model.Edges()[e], next))
                    return false; // a change the reduced game cannot follow
                for (auto& child : next)
                    if (Visit(child))
                        pending.push_back(std::move(child));
            }
        }
        states = _seen.size();
        std::string tracked;
        for (std::size_t variable : _numbers)
            tracked += (tracked.empty() ? "" : ", ") + _model.Variables()[variable].Name();
        for (std::size_t variable : _facts)
            tracked += (tracked.empty() ? "" : ", ") + _model.Variables()[variable].Name();
        reason =
            "no path of the game reduced to " + tracked + " gets there (" + Thousands(states) + " states)";
        std::string highs;
        for (const auto& [where, range] : _atGates)
            for (std::size_t i = 0; i < _numbers.size(); ++i)
                if (highs.size() < 400)
                    highs += std::string(highs.empty() ? "" : ", ") + _model.Variables()[_numbers[i]].Name() +
                             " at most " + std::to_string(range[i]) + " at " +
                             _model.Vertices()[where].event->id;
        if (!highs.empty())
            reason += ": " + highs;
        return true;
    }

private:
    struct State {
        std::uint32_t vertex{0};
        std::uint64_t facts{0};
        std::uint64_t keys{0};
        std::vector<std::int32_t> values;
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

    bool Track(std::size_t variable) {
        const Variable& info = _model.Variables()[variable];
        if (info.IsFact() ? _facts.size() >= 48 : _numbers.size() >= 3)
            return false;
        (info.IsFact() ? _facts : _numbers).push_back(variable);
        return true;
    }
    int Slot(std::size_t variable) const {
        if (auto found = std::find(_numbers.begin(), _numbers.end(), variable); found != _numbers.end())
            return static_cast<int>(found - _numbers.begin());
        if (auto found = std::find(_facts.begin(), _facts.end(), variable); found != _facts.end())
            return 1000 + static_cast<int>(found - _facts.begin());
        return -1;
    }
    std::int64_t Value(const State& state, int slot) const {
        return slot >= 1000 ? (state.facts >> (slot - 1000) & 1)
                            : state.values[static_cast<std::size_t>(slot)];
    }
    void Assign(State& state, int slot, std::int64_t value) const {
        if (slot >= 1000) {
            const std::uint64_t bit = std::uint64_t{1} << (slot - 1000);
            state.facts = value ? state.facts | bit : state.facts & ~bit;
        } else {
            state.values[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(value);
        }
    }

    bool Passes(const State& state, const StepModel& step) const {
        if (step.closed)
            return false;
        if (auto key = _keys.find(step.key); key != _keys.end() && (state.keys >> key->second & 1))
            return false;
        for (const auto& test : step.tests) {
            const int slot = Slot(test.variable);
            if (test.kind == Test::Kind::Compare && slot >= 0 && !test.HoldsFor(Value(state, slot)))
                return false;
        }
        return true;
    }

    // The step's changes, each outcome a state; false for a change not followed.
    bool Apply(const State& state, const StepModel& step, std::vector<State>& into) const {
        std::vector<State> states{state};
        if (auto key = _keys.find(step.key); key != _keys.end())
            states[0].keys |= std::uint64_t{1} << key->second;
        for (const auto& change : step.changes) {
            const int slot = Slot(change.variable);
            if (slot < 0)
                continue;
            const Interval domain = _model.Variables()[change.variable].domain;
            std::vector<State> next;
            for (const auto& at : states) {
                auto put = [&](std::int64_t value) {
                    State changed = at;
                    Assign(changed, slot, std::clamp(value, domain.lowest, domain.highest));
                    if (std::find(next.begin(), next.end(), changed) == next.end())
                        next.push_back(std::move(changed));
                };
                switch (change.kind) {
                case Change::Kind::Add:
                    put(Value(at, slot) + change.low);
                    put(Value(at, slot) + change.high);
                    break;
                case Change::Kind::Set:
                    put(change.low);
                    break;
                case Change::Kind::MaybeSet:
                    put(Value(at, slot));
                    put(change.low);
                    break;
                default:
                    return false;
                }
            }
            states = std::move(next);
        }
        for (auto& changed : states)
            into.push_back(std::move(changed));
        return true;
    }

    // Entering a node: its requirements on every entry, its changes on the first (the
    // first by its key inside a cycle; outside one, a path meets a node once).
    bool Enter(const State& state, const StepModel& entry, std::vector<State>& into) const {
        if (entry.closed)
            return true;
        for (const auto& test : entry.tests) {
            const int slot = Slot(test.variable);
            if (test.kind == Test::Kind::Compare && slot >= 0 && !test.HoldsFor(Value(state, slot)))
                return true;
        }
        if (auto key = _keys.find(entry.key); key != _keys.end() && (state.keys >> key->second & 1)) {
            into.push_back(state);
            return true;
        }
        return Apply(state, entry, into);
    }

    bool Across(const State& state, const Edge& edge, std::vector<State>& into) {
        if (IntoGoal(edge))
            Note(state);
        if (!Passes(state, edge.step))
            return true;
        std::vector<State> stepped;
        if (!Apply(state, edge.step, stepped))
            return false;
        for (auto& at : stepped) {
            at.vertex = static_cast<std::uint32_t>(edge.to);
            if (edge.kind == Edge::Kind::Stay) {
                into.push_back(std::move(at));
                continue;
            }
            if (!Enter(at, _model.Vertices()[edge.to].entry, into))
                return false;
        }
        return true;
    }

    bool IntoGoal(const Edge& edge) const {
        if (_goal.vertex)
            return edge.to == *_goal.vertex && edge.kind != Edge::Kind::Stay;
        return _goal.variable && (StepSets(edge.step, *_goal.variable) ||
                                  (edge.kind != Edge::Kind::Stay &&
                                   StepSets(_model.Vertices()[edge.to].entry, *_goal.variable)));
    }

    // The most each tracked number comes to where a way in is tested.
    void Note(const State& state) {
        auto [found, added] = _atGates.try_emplace(state.vertex, state.values);
        if (!added)
            for (std::size_t i = 0; i < state.values.size(); ++i)
                found->second[i] = std::max(found->second[i], state.values[i]);
    }

    bool Visit(const State& state) { return _seen.insert(state).second; }

    bool Reached(const State& state) const {
        if (_goal.vertex)
            return state.vertex == *_goal.vertex;
        return _goal.variable && Value(state, Slot(*_goal.variable)) != 0;
    }

    const StoryModel& _model;
    const Goal& _goal;
    std::vector<std::size_t> _numbers, _facts;
    std::unordered_map<std::string, std::size_t> _keys;
    std::unordered_set<State, StateHash> _seen;
    std::map<std::size_t, std::vector<std::int32_t>> _atGates;
};

struct Visit {
    std::uint32_t parent{NoVisit};
    std::uint32_t vertex{0};
    Step step;
};

// The answers being found, shared by every search: any search that gets to an open
// target answers it with its path.
class Board {
public:
    Board(const StoryModel& model, std::vector<TargetAnswer>& answers, const std::vector<Goal>& goals)
        : _answers(answers), _byVertex(model.Vertices().size(), -1) {
        for (std::size_t i = 0; i < goals.size(); ++i) {
            if (goals[i].vertex)
                _byVertex[*goals[i].vertex] = static_cast<std::ptrdiff_t>(i);
            else if (goals[i].variable)
                _byFact[static_cast<int>(goals[i].target.kind)].emplace(goals[i].target.id, i);
        }
    }

    bool Open(std::size_t index) const { return _answers[index].answer == Answer::Unknown; }

    // The targets this state gets to that are still open.
    template <typename Path>
    void Check(const GameState& state, std::size_t vertex, const std::string& by, Path path) {
        std::optional<StoryPath> made;
        auto answer = [&](std::size_t index) {
            if (!Open(index))
                return;
            if (!made)
                made = path();
            _answers[index].answer = Answer::Reached;
            _answers[index].path = *made;
            _answers[index].by = by;
        };
        if (_byVertex[vertex] >= 0)
            answer(static_cast<std::size_t>(_byVertex[vertex]));
        auto facts = [&](Target::Kind kind, const Core::IdList& list) {
            const auto& open = _byFact[static_cast<int>(kind)];
            if (open.empty())
                return;
            for (const auto& id : list)
                if (auto found = open.find(id); found != open.end())
                    answer(found->second);
        };
        facts(Target::Kind::Ending, state.unlockedEndings);
        facts(Target::Kind::Clue, state.unlockedClues);
        facts(Target::Kind::Flag, state.flags);
    }

private:
    std::vector<TargetAnswer>& _answers;
    std::vector<std::ptrdiff_t> _byVertex;
    std::unordered_map<std::string, std::size_t> _byFact[4];
};

struct ProblemRecords {
    std::map<std::string, std::pair<ProblemKind, ExploreReport::Problem>> byKey;
    std::vector<std::string> order;

    void Add(ProblemKind kind, ExploreReport::Problem problem) {
        const std::string key = std::to_string(static_cast<int>(kind)) + "\n" +
                                std::to_string(problem.night) + "\n" + problem.nodeId + "\n" +
                                problem.action + "\n" + problem.error;
        if (byKey.try_emplace(key, kind, std::move(problem)).second)
            order.push_back(key);
    }
};

struct SearchOutcome {
    bool reached{false};
    bool exhausted{false};
    std::string why; // when the bounds ruled out the first state
    std::size_t states{0};
    std::size_t bytes{0};
};

// One goal-directed search from a new game: best first by the target's rank, dropping
// states the bounds rule out and states already met.
class GoalSearch : public Explore::Sink {
public:
    GoalSearch(const StateSpace& space, const Analysis& analysis, Board& board, ProblemRecords& problems,
               std::size_t index, const TargetOptions& options, std::size_t targetCount,
               const std::vector<TargetAnswer>& answers, std::size_t maxStates, double budgetSeconds)
        : _space(space), _analysis(analysis), _board(board), _problems(problems), _index(index),
          _options(options), _targetCount(targetCount), _answers(answers), _maxStates(maxStates),
          _budgetSeconds(budgetSeconds) {}

    SearchOutcome Run() {
        const auto started = Clock::now();
        auto lastProgress = started;
        _by = "search for " + _answers[_index].target.Name();
        _parent = NoVisit;
        _space.Begin(*this);
        SearchOutcome outcome;
        std::size_t expansions = 0;
        while (!_queue.empty() && _board.Open(_index)) {
            if (_visits.size() >= _maxStates)
                break;
            if (++expansions % 128 == 0) {
                const auto now = Clock::now();
                if (std::chrono::duration<double>(now - started).count() >= _budgetSeconds)
                    break;
                if (_options.progress && now - lastProgress > std::chrono::milliseconds(200)) {
                    lastProgress = now;
                    _options.progress(TargetProgress{_answers[_index].target.Name(), _index + 1, _targetCount,
                                                     _visits.size(), SecondsSince(started)});
                }
            }
            Entry entry = std::move(const_cast<Entry&>(_queue.top()));
            _queue.pop();
            _bytes -= StateSpace::BytesOf(entry.packed);
            const std::size_t vertex = StateSpace::VertexOf(entry.packed);
            GameState state = _space.Unpack(entry.packed);
            _parent = entry.visit;
            _space.Expand(state, vertex, *this);
        }
        outcome.reached = !_board.Open(_index);
        outcome.exhausted = !outcome.reached && _queue.empty();
        outcome.states = _visits.size();
        outcome.bytes = _peakBytes;
        outcome.why = _why;
        return outcome;
    }

    void Child(GameState&& state, std::size_t vertex, Step step) override {
        const std::uint32_t parent = _parent;
        _board.Check(state, vertex, _by, [&] {
            StoryPath path = PathTo(parent);
            _space.AppendStep(path, step, parent == NoVisit ? vertex : _visits[parent].vertex,
                              NightOf(vertex));
            return path;
        });
        if (!_board.Open(_index))
            return;
        if (!_analysis.Alive(state, vertex)) {
            if (parent == NoVisit)
                _why = _analysis.WhyNot(state, vertex);
            return;
        }
        const auto rank = _analysis.RankOf(state, vertex);
        _space.Prune(state, vertex);
        if (!_seen.insert(_space.FingerprintOf(state, vertex)).second)
            return;
        const auto visit = static_cast<std::uint32_t>(_visits.size());
        _visits.push_back(Visit{parent, static_cast<std::uint32_t>(vertex), step});
        Entry entry{rank.unmet, rank.deficit, rank.distance, visit, _space.Pack(state, vertex)};
        _bytes += StateSpace::BytesOf(entry.packed) + sizeof(Entry);
        const std::size_t held = _bytes + _visits.size() * (sizeof(Visit) + sizeof(Fingerprint) + 16);
        _peakBytes = std::max(_peakBytes, held);
        _queue.push(std::move(entry));
    }

    void Problem(ProblemKind kind, std::int32_t night, const std::string& nodeId, const std::string& action,
                 const std::string& error, const Step* extra) override {
        ExploreReport::Problem problem{night, nodeId, action, error, PathTo(_parent)};
        if (extra)
            _space.AppendStep(problem.path, *extra, _visits[_parent].vertex, night);
        _problems.Add(kind, std::move(problem));
    }

private:
    struct Entry {
        std::size_t unmet;
        std::int64_t deficit;
        std::size_t distance;
        std::uint32_t visit;
        StateSpace::Packed packed;

        // The queue pops the greatest, so the best compares greatest.
        friend bool operator<(const Entry& a, const Entry& b) {
            if (a.unmet != b.unmet)
                return a.unmet > b.unmet;
            if (a.deficit != b.deficit)
                return a.deficit > b.deficit;
            if (a.distance != b.distance)
                return a.distance > b.distance;
            return a.visit > b.visit;
        }
    };

    std::int32_t NightOf(std::size_t vertex) const {
        return static_cast<std::int32_t>(_space.Model().Vertices()[vertex].night + 1);
    }

    StoryPath PathTo(std::uint32_t visit) const {
        std::vector<std::uint32_t> chain;
        for (std::uint32_t at = visit; at != NoVisit; at = _visits[at].parent)
            chain.push_back(at);
        StoryPath path;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Visit& step = _visits[*it];
            _space.AppendStep(path, step.step,
                              step.parent == NoVisit ? step.vertex : _visits[step.parent].vertex,
                              NightOf(step.vertex));
        }
        return path;
    }

    const StateSpace& _space;
    const Analysis& _analysis;
    Board& _board;
    ProblemRecords& _problems;
    std::size_t _index;
    const TargetOptions& _options;
    std::size_t _targetCount;
    const std::vector<TargetAnswer>& _answers;
    std::size_t _maxStates;
    double _budgetSeconds;
    std::string _by;
    std::string _why;
    std::priority_queue<Entry> _queue;
    std::unordered_set<Fingerprint, FingerprintHash> _seen;
    std::vector<Visit> _visits;
    std::uint32_t _parent{NoVisit};
    std::size_t _bytes{0};
    std::size_t _peakBytes{0};
};

std::vector<Goal> GoalsOf(const StoryModel& model, const TargetOptions& options) {
    std::vector<Target> targets = options.goals;
    if (targets.empty()) {
        auto add = [&](Target::Kind kind, VariableKind variableKind,
                       const std::vector<std::string_view>& named) {
            std::vector<std::string> ids(named.begin(), named.end());
            for (const auto& variable : model.Variables())
                if (variable.kind == variableKind &&
                    std::find(ids.begin(), ids.end(), variable.id) == ids.end())
                    ids.push_back(variable.id);
            for (auto& id : ids)
                targets.push_back(Target{kind, std::move(id), 0});
        };
        add(Target::Kind::Ending, VariableKind::Ending, ArchiveIds::Endings());
        add(Target::Kind::Clue, VariableKind::Clue, ArchiveIds::Clues());
        for (const auto& vertex : model.Vertices())
            targets.push_back(
                Target{Target::Kind::Node, vertex.event->id, static_cast<std::int32_t>(vertex.night + 1)});
    }
    for (const auto& intended : options.expectUnreachable)
        if (std::find(targets.begin(), targets.end(), intended) == targets.end())
            targets.push_back(intended);
    std::vector<Goal> goals;
    for (auto& target : targets) {
        Goal goal{target, std::nullopt, std::nullopt};
        switch (target.kind) {
        case Target::Kind::Node:
            if (target.night >= 1)
                goal.vertex = model.VertexOf(static_cast<std::size_t>(target.night - 1), target.id);
            break;
        case Target::Kind::Ending:
            goal.variable = model.FindVariable(VariableKind::Ending, target.id);
            break;
        case Target::Kind::Clue:
            goal.variable = model.FindVariable(VariableKind::Clue, target.id);
            break;
        case Target::Kind::Flag:
            goal.variable = model.FindVariable(VariableKind::Flag, target.id);
            break;
        }
        goals.push_back(std::move(goal));
    }
    return goals;
}

} // namespace

std::string Target::Name() const {
    switch (kind) {
    case Kind::Ending:
        return "ending:" + id;
    case Kind::Clue:
        return "clue:" + id;
    case Kind::Flag:
        return "flag:" + id;
    case Kind::Node:
        return "node:" + std::to_string(night) + ":" + id;
    }
    return id;
}

std::optional<Target> ParseTarget(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon + 1 >= text.size())
        return std::nullopt;
    const std::string_view kind = text.substr(0, colon);
    const std::string_view rest = text.substr(colon + 1);
    if (kind == "ending")
        return Target{Target::Kind::Ending, std::string(rest), 0};
    if (kind == "clue")
        return Target{Target::Kind::Clue, std::string(rest), 0};
    if (kind == "flag")
        return Target{Target::Kind::Flag, std::string(rest), 0};
    if (kind != "node")
        return std::nullopt;
    const auto second = rest.find(':');
    if (second == std::string_view::npos || second + 1 >= rest.size())
        return std::nullopt;
    const auto night = Core::Text::TryParseInt32(rest.substr(0, second));
    if (!night || *night < 1)
        return std::nullopt;
    return Target{Target::Kind::Node, std::string(rest.substr(second + 1)), *night};
}

const char* AnswerName(Answer answer) {
    switch (answer) {
    case Answer::Reached:
        return "reached";
    case Answer::Refuted:
        return "refuted";
    case Answer::Exhausted:
        return "exhausted";
    case Answer::Unknown:
        return "unknown";
    }
    return "";
}

bool TargetReport::Passed() const {
    return deadEnds.empty() && failures.empty() &&
           std::all_of(targets.begin(), targets.end(),
                       [](const TargetAnswer& answer) { return answer.expected; });
}

TargetReport AnswerTargets(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                           const TargetOptions& options) {
    const auto started = Clock::now();
    TargetReport report;
    if (nights.empty())
        return report;
    const StoryModel model(nights);
    const std::vector<Goal> goals = GoalsOf(model, options);
    for (const auto& goal : goals)
        report.targets.push_back(TargetAnswer{goal.target, Answer::Unknown, {}, {}, {}, true, 0, 0, 0});
    ProblemRecords problems;

    // The first nights in full: every state, so that what they do not reach they cannot.
    const std::size_t layer = std::min(options.exhaustiveNights, nights.size());
    if (layer > 0) {
        const auto layerStarted = Clock::now();
        ExploreOptions exhaustive;
        exhaustive.order = ExploreOrder::BreadthFirst;
        exhaustive.nights = layer;
        exhaustive.threads = options.threads;
        exhaustive.maxStates = options.exhaustiveMaxStates;
        if (options.progress)
            exhaustive.progress = [&](std::size_t states) {
                options.progress(TargetProgress{"nights 1-" + std::to_string(layer) + " in full", 0,
                                                goals.size(), states, SecondsSince(layerStarted)});
            };
        report.exhaustive = ExploreStory(nights, exhaustive);
        report.states += report.exhaustive.states;
        const double seconds = SecondsSince(layerStarted);
        report.exhaustiveSeconds = seconds;
        const std::string by = "nights 1-" + std::to_string(layer) + " searched in full";
        auto take = [&](const std::vector<ExploreReport::Goal>& found, Target::Kind kind) {
            for (const auto& goal : found)
                if (goal.reached)
                    for (auto& answer : report.targets)
                        if (answer.target.kind == kind && answer.target.id == goal.id &&
                            answer.answer == Answer::Unknown) {
                            answer.answer = Answer::Reached;
                            answer.path = goal.path;
                            answer.by = by;
                        }
        };
        take(report.exhaustive.endings, Target::Kind::Ending);
        take(report.exhaustive.clues, Target::Kind::Clue);
        for (std::size_t i = 0; i < goals.size(); ++i) {
            TargetAnswer& answer = report.targets[i];
            if (!goals[i].vertex || model.Vertices()[*goals[i].vertex].night >= layer)
                continue;
            const auto& places = report.exhaustive.reachedNodes;
            auto found = std::find_if(places.begin(), places.end(), [&](const auto& place) {
                return place.night == answer.target.night && place.nodeId == answer.target.id;
            });
            if (found != places.end()) {
                answer.answer = Answer::Reached;
                answer.path = found->path;
                answer.by = by;
            } else if (report.exhaustive.complete) {
                answer.answer = Answer::Exhausted;
                answer.by = by;
                answer.reason = "not reached by any of the " + Thousands(report.exhaustive.states) +
                                " states of nights 1-" + std::to_string(layer);
            }
        }
        for (const auto& problem : report.exhaustive.deadEnds)
            problems.Add(ProblemKind::DeadEnd, problem);
        for (const auto& problem : report.exhaustive.failures)
            problems.Add(ProblemKind::Failure, problem);
    }

    // Then each open target, endings and clues first: their searches go deep and answer
    // many nodes on the way.
    const StateSpace space(nights, model, nights.size());
    Board board(model, report.targets, goals);
    std::vector<std::size_t> order(goals.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        auto weight = [&](std::size_t i) {
            return goals[i].vertex ? 10 - static_cast<int>(model.Vertices()[*goals[i].vertex].night) : 0;
        };
        return weight(a) < weight(b);
    });
    for (std::size_t i : order) {
        TargetAnswer& answer = report.targets[i];
        if (answer.answer != Answer::Unknown)
            continue;
        const auto targetStarted = Clock::now();
        const Goal& goal = goals[i];
        if (goal.target.kind == Target::Kind::Node && !goal.vertex) {
            answer.answer = Answer::Refuted;
            answer.by = "static bounds";
            answer.reason = "night " + std::to_string(goal.target.night) + " has no node " + goal.target.id;
            continue;
        }
        const Analysis analysis(model, goal);
        if (analysis.Refuted(answer.reason)) {
            answer.answer = Answer::Refuted;
            answer.by = "static bounds";
            answer.seconds = SecondsSince(targetStarted);
            continue;
        }
        // A short search first: most targets are found at once. Then the reduced game,
        // which refutes what the bounds alone cannot; then the search in full.
        auto search = [&](std::size_t maxStates) {
            const double left = std::max(0.0, options.budgetSeconds - SecondsSince(targetStarted));
            GoalSearch goalSearch(space, analysis, board, problems, i, options, goals.size(), report.targets,
                                  maxStates, left);
            const SearchOutcome outcome = goalSearch.Run();
            answer.states += outcome.states;
            answer.bytes = std::max(answer.bytes, outcome.bytes);
            report.states += outcome.states;
            return outcome;
        };
        constexpr std::size_t FirstLook = 2'000;
        SearchOutcome outcome = search(std::min(FirstLook, options.maxStates));
        if (outcome.exhausted && outcome.states == 0) {
            // The backward bounds rule out the first node itself.
            answer.answer = Answer::Refuted;
            answer.by = "static bounds";
            answer.reason = outcome.why;
            answer.seconds = SecondsSince(targetStarted);
            continue;
        }
        if (!outcome.reached && !outcome.exhausted) {
            ReducedSearch reduced(model, goal, analysis.GateVariables());
            std::size_t reducedStates = 0;
            if (reduced.Refutes(ReducedStates, answer.reason, reducedStates)) {
                answer.answer = Answer::Refuted;
                answer.by = "static bounds";
                answer.seconds = SecondsSince(targetStarted);
                continue;
            }
            if (options.maxStates > FirstLook)
                outcome = search(options.maxStates);
        }
        answer.seconds = SecondsSince(targetStarted);
        if (outcome.reached)
            continue;
        answer.by = "search";
        if (outcome.exhausted) {
            answer.answer = Answer::Exhausted;
            answer.reason = "every state that could still get there was searched (" +
                            Thousands(outcome.states) + " states)";
        } else {
            answer.reason = "not found within the budget (" + Thousands(options.maxStates) + " states, " +
                            std::to_string(options.budgetSeconds) + " s): " + Thousands(outcome.states) +
                            " states searched";
        }
    }

    for (auto& answer : report.targets) {
        const bool intended = std::find(options.expectUnreachable.begin(), options.expectUnreachable.end(),
                                        answer.target) != options.expectUnreachable.end();
        answer.expected =
            answer.answer == Answer::Reached ? !intended : intended && answer.answer != Answer::Unknown;
    }
    for (const auto& key : problems.order) {
        auto& [kind, problem] = problems.byKey[key];
        (kind == ProblemKind::DeadEnd ? report.deadEnds : report.failures).push_back(problem);
    }
    report.seconds = SecondsSince(started);
    return report;
}

} // namespace Quietwick::Tools
