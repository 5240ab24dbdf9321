/*
 * Works out, for one target, what the story model's bounds say about getting there, without
 * playing anything. Construction does the heavy work: it walks back from the target to find the
 * values each place needs and the last conditioned steps, then prepares per-edge tables for
 * ranking. Refuted reads the model's forward bounds to see whether the target can be ruled out for
 * good, while Alive and WhyNot hold one concrete state against the backward needs. The bounds keep
 * a separate range for each variable, so they can rule a state out but cannot prove that the
 * target will be reached.
 */
#include "Explorer/TargetAnalysis.h"

#include <algorithm>
#include <climits>
#include <deque>

namespace Quietwick::Tools::Explore {

using Core::GameState;

namespace {

// A change to 0 takes a fact away, so it does not count. A change that may happen, or may give any
// value, does count: the bounds must not miss a possible way to the target.
bool Sets(const Change& change, std::size_t variable) {
    return change.variable == variable &&
           (change.kind == Change::Kind::Any ||
            ((change.kind == Change::Kind::Set || change.kind == Change::Kind::MaybeSet) && change.low != 0));
}

std::string RangeText(Interval value) {
    return value.lowest == value.highest
               ? std::to_string(value.lowest)
               : std::to_string(value.lowest) + ".." + std::to_string(value.highest);
}

} // namespace

// One setting change is enough, whatever the other changes of the step do to the same variable.
bool StepSets(const StepModel& step, std::size_t variable) {
    return std::any_of(step.changes.begin(), step.changes.end(),
                       [&](const Change& change) { return Sets(change, variable); });
}

// The model must outlive the analysis, which keeps a reference to it and pointers to its tests.
// FindGates has to run before the ranking edges are collected at the end, because it fills the
// distances that select them.
Analysis::Analysis(const StoryModel& model, const Goal& goal, MovementTable& movements)
    : _model(model), _goal(goal), _between(movements) {
    FindNeeds();
    FindGates();
    // Each edge's requirements, its own and its target's; none for one that never opens.
    for (const auto& edge : model.Edges()) {
        const StepModel& entry = model.Vertices()[edge.to].entry;
        const bool byEntry = edge.kind != Edge::Kind::Stay;
        // When the edge's own step already gets to the target, the entry behind it no longer
        // matters, so a closed entry does not close such an edge.
        if (edge.step.closed || (byEntry && entry.closed && !AchievesByStep(edge))) {
            // Both branches append to both lists, so that they stay indexed by the model's edge
            // number.
            _edgeTests.emplace_back();
            _achieves.push_back(false);
            continue;
        }
        std::vector<const Test*> tests;
        for (const auto& test : edge.step.tests)
            if (test.kind == Test::Kind::Compare)
                tests.push_back(&test);
        if (byEntry && !AchievesByStep(edge))
            for (const auto& test : entry.tests)
                if (test.kind == Test::Kind::Compare)
                    tests.push_back(&test);
        _edgeTests.emplace_back(std::move(tests));
        _achieves.push_back(AchievesByStep(edge) || AchievesByEntry(edge));
    }
    // Collects the numbers each edge leaves at a known constant. Facts are skipped.
    for (const auto& edge : model.Edges()) {
        Overrides sets;
        auto apply = [&](const StepModel& step) {
            for (const auto& change : step.changes) {
                if (model.Variables()[change.variable].IsFact())
                    continue;
                // Changes count in order, so the last one decides: set to 20 and then to 30 leaves
                // 30, while set to 20 followed by any other kind of change leaves no known
                // constant.
                auto at = std::find_if(sets.begin(), sets.end(),
                                       [&](const auto& set) { return set.first == change.variable; });
                if (change.kind == Change::Kind::Set) {
                    if (at == sets.end())
                        sets.emplace_back(change.variable, change.low);
                    else
                        at->second = change.low;
                } else if (at != sets.end()) {
                    sets.erase(at); // moved again after the set: back to what the state holds
                }
            }
        };
        // The step's changes come before those of the entry, as in play, so an entry can replace
        // or undo a constant the step has set. A Stay edge enters nothing.
        apply(edge.step);
        if (edge.kind != Edge::Kind::Stay)
            apply(model.Vertices()[edge.to].entry);
        // Sorted by variable, so that equal sets compare equal whatever order their changes came
        // in, as looking them up by content requires.
        std::sort(sets.begin(), sets.end());
        _edgeSets.push_back(std::move(sets));
    }
    // The empty set takes id 0 before any other set can be given an id.
    _overrideSets.emplace_back();
    _overridesAfter.resize(_edgeSets.size());
    // Lays the useful edges of all vertices out in one flat list: those of vertex v run from
    // _rankEdgesFrom[v] up to, but not including, _rankEdgesFrom[v + 1]. Edges that never open, or
    // that neither achieve the target nor lead towards it, are left out here once instead of being
    // tested in every ranking.
    for (std::size_t v = 0; v < model.Vertices().size(); ++v) {
        _rankEdgesFrom.push_back(_rankEdges.size());
        for (std::size_t e : model.Vertices()[v].out)
            if (_edgeTests[e] && (_achieves[e] || _toTarget[model.Edges()[e].to] < Far))
                _rankEdges.push_back(RankEdge{e, model.Edges()[e].to, _achieves[e]});
    }
    // The closing entry gives the last vertex an end to its range too.
    _rankEdgesFrom.push_back(_rankEdges.size());
}

// False means only that the bounds leave the question open; reason is written only when the result
// is true.
bool Analysis::Refuted(std::string& reason) const {
    if (_model.NightsMove())
        return false;
    const auto& forward = _model.Forward();
    std::vector<std::string> closed;
    bool open = false;
    // One passing way in is enough to keep the target open. Of the closed ways, at most three
    // different reasons are kept, which keeps the report short.
    auto consider = [&](const Edge& edge, bool byEntry) {
        std::string why;
        if (Passes(forward[edge.from], edge, byEntry, why))
            open = true;
        else if (closed.size() < 3 && std::find(closed.begin(), closed.end(), why) == closed.end())
            closed.push_back(why); // a replayed night's places say the same
    };
    if (_goal.vertex) {
        for (std::size_t v : _goal.GoalVertices()) {
            if (forward[v].reachable)
                return false;
            for (std::size_t e : _model.Vertices()[v].in)
                if (_model.Edges()[e].kind != Edge::Kind::Stay)
                    consider(_model.Edges()[e], true);
        }
        if (open)
            return false;
        reason =
            closed.empty() ? "nothing leads to " + NodeName(*_goal.vertex) : "no way in: " + Join(closed);
        return true;
    }
    // No variable of the model stands for this id, so there is no step to look at.
    if (!_goal.variable) {
        reason = std::string(_goal.target.kind == Target::Kind::Flag ? "no effect sets it"
                                                                     : "no effect unlocks it");
        return true;
    }
    // A run begins at this place without taking an edge, so the loop over the edges below could
    // miss what its entry sets.
    const std::size_t first = _model.StartOf(0);
    if (forward[first].reachable && StepSets(_model.Vertices()[first].entry, *_goal.variable))
        return false;
    bool any = false;
    for (const auto& edge : _model.Edges()) {
        // If the step itself sets the variable, only the step has to pass; if the entry sets it,
        // the step and the entry's tests both have to.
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
    // Tells a target that nothing sets from one whose setting steps are all closed.
    reason = !any ? std::string(_goal.target.kind == Target::Kind::Flag ? "no effect sets it"
                                                                        : "no effect unlocks it")
                  : "every step that unlocks it is closed: " + Join(closed);
    return true;
}

// Compares only the variables whose needed range is narrower than their domain. If a place needs
// 30..100 of a variable, a state with 25 there is dropped and one with 30 is kept.
bool Analysis::Alive(const GameState& state, std::size_t vertex) const {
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

// Meant for a state that Alive has turned down: for one that meets every need, the list after
// "needs" would be empty.
std::string Analysis::WhyNot(const GameState& state, std::size_t vertex) const {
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

// Each variable is listed once, in the order the gates first test it.
std::vector<std::size_t> Analysis::GateVariables() const {
    std::vector<std::size_t> variables;
    for (const auto& gate : _gates)
        for (const Test* test : gate.tests)
            if (test->kind == Test::Kind::Compare &&
                std::find(variables.begin(), variables.end(), test->variable) == variables.end())
                variables.push_back(test->variable);
    return variables;
}

std::string Analysis::Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

std::string Analysis::StepName(const Edge& edge) const {
    switch (edge.kind) {
    // Only these two kinds carry a choice index, and they need an event that has choices.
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

// Plays the step on a copy of the box in the order of play: tests, then effects, then the same for
// the entry, which therefore sees what the step has changed. If a variable can be 10..30 and a
// test asks for at least 20, later tests start from 20..30.
bool Analysis::Passes(const Box& at, const Edge& edge, bool byEntry, std::string& why) const {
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
            // Taken before the filter, so that the message shows what the variable could be when
            // the test was met.
            const Interval value = box.values[test.variable];
            Box probe = box;
            if (!_model.Filter(probe, {test})) {
                why = where + " needs " + test.text + ", but " + _model.Variables()[test.variable].Name() +
                      " can only be " + RangeText(value) + " there";
                return false;
            }
            // Carrying the narrowed box on lets two tests that could each hold alone close the
            // step together.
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

bool Analysis::AchievesByStep(const Edge& edge) const {
    return _goal.variable && StepSets(edge.step, *_goal.variable);
}

// A node target is reached by arriving at it, a fact by what the entry sets. A Stay edge never
// counts, as it enters no place.
bool Analysis::AchievesByEntry(const Edge& edge) const {
    if (edge.kind == Edge::Kind::Stay)
        return false;
    if (_goal.vertex)
        return _goal.IsGoalVertex(edge.to);
    return _goal.variable && StepSets(_model.Vertices()[edge.to].entry, *_goal.variable);
}

void Analysis::FindNeeds() {
    const auto& vertices = _model.Vertices();
    const auto& edges = _model.Edges();
    const auto& components = _model.Components();
    _needs.assign(vertices.size(), Box{});
    const Box full = _model.Full();
    // Runs from the last component to the first, because an edge that leaves a component reads the
    // needs of the one it leads to, which must be ready by then. The test decrements c before the
    // body, so three components give 2, 1, 0 and the unsigned counter stops cleanly.
    for (std::size_t c = components.size(); c-- > 0;) {
        Box need;
        for (std::size_t v : components[c]) {
            // At the target itself nothing more is required, so every value will do.
            if (_goal.IsGoalVertex(v))
                StoryModel::Hull(need, full);
            for (std::size_t e : vertices[v].out) {
                const Edge& edge = edges[e];
                // The target is reached before the entry, so only the step's own tests limit the
                // values here.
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
        // All places of a component share one box.
        for (std::size_t v : components[c])
            _needs[v] = need;
    }
    // Lists the narrowed variables once per place, so that Alive, asked about single states, need
    // not go through every variable.
    _constrained.resize(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
        if (_needs[v].reachable)
            for (std::size_t i = 0; i < _needs[v].values.size(); ++i)
                if (_needs[v].values[i] != _model.Variables()[i].domain)
                    _constrained[v].push_back(i);
}

void Analysis::FindGates() {
    const auto& vertices = _model.Vertices();
    const auto& edges = _model.Edges();
    _free.assign(vertices.size(), false);
    std::deque<std::size_t> pending;
    auto openTests = [](const std::vector<Test>& tests, std::vector<const Test*>& into) {
        for (const auto& test : tests)
            if (test.kind != Test::Kind::Always)
                into.push_back(&test);
    };
    // A step without tests frees its start, and the walk goes on from there; a step with tests
    // becomes a gate, and the walk stops at it. The free mark lets each place into the queue once,
    // so cycles end. At most 64 gates are kept, each of which costs its own distance table.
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
        for (std::size_t v : _goal.GoalVertices()) {
            _free[v] = true;
            pending.push_back(v);
        }
    } else if (_goal.variable) {
        // If the step sets the fact, the tests of the entry after it are no part of the gate.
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
    // Breadth first against the direction of the edges, from all sources at once, counting steps
    // and ignoring their tests. A place one step before a source gets 1, the one before that 2,
    // and a place with no way to any source keeps Far.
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
    // The start of an achieving edge is a source as well, so 0 can also mean that the target is
    // one step away, not only that it has been reached.
    std::vector<std::size_t> achievers;
    for (std::size_t v : _goal.GoalVertices())
        achievers.push_back(v);
    for (const auto& edge : edges)
        if (AchievesByStep(edge) || AchievesByEntry(edge))
            achievers.push_back(edge.from);
    _toTarget = distances(achievers);
}

} // namespace Quietwick::Tools::Explore
