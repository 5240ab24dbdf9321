/*
 * Answers, for each asked ending, clue, flag or node, whether a playthrough can get to it, with a
 * path when one is found and a reason when not. AnswerTargets drives it: it may explore the first
 * nights in full, then takes each open target through static bounds (Analysis), a short best-first
 * search (GoalSearch), a search of a reduced game (ReducedSearch) and the best-first search at
 * full size. The searches of a pass share one Board, which writes into the report, so a search for
 * one target can answer others on its way. Goals and report entries are matched by index
 * throughout, so the two lists must keep the same order. Targets still not reached may get a
 * second pass over a model that includes replayed nights.
 */
#include "StoryTargets.h"

#include "ArchiveIds.h"
#include "Base/Text.h"
#include "StateSpace.h"
#include "StoryModel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace Quietwick::Tools {

namespace {

using Core::GameState;
using Explore::Fingerprint;
using Explore::FingerprintHash;
using Explore::NoVisit;
using Explore::ProblemKind;
using Explore::StateSpace;
using Explore::Step;
using Explore::Visit;
using Clock = std::chrono::steady_clock;

// Stands for "no way there" in distances and in unmet counts. It is a quarter of the largest size,
// so adding step counts to it, or two of them together, cannot wrap round to a small number that
// would look like a short way.
constexpr std::size_t Far = SIZE_MAX / 4;
// The reduced game gives up there: its states are small, but many of them prove nothing.
constexpr std::size_t ReducedStates = 250'000;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Commas go in from the right, so an insertion does not move the positions still to come. For
// 1234567 the first comma goes in at index 4, the next at index 1, giving 1,234,567. The test for
// more than 3 stops before index 0, so 123456 becomes 123,456 without a leading comma.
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
    std::optional<std::size_t> replayVertex; // the node in a replayed night
    // Empty for a node target, and also for an ending, clue or flag the model has no variable for.
    std::optional<std::size_t> variable;

    // An empty optional compares unequal to any number, so a fact target has no goal vertex and
    // the answer is false without a separate check.
    bool IsGoalVertex(std::size_t v) const { return vertex == v || replayVertex == v; }
    // For a fact target this is empty, so loops over it simply do nothing.
    std::vector<std::size_t> GoalVertices() const {
        std::vector<std::size_t> vertices;
        for (const auto& v : {vertex, replayVertex})
            if (v)
                vertices.push_back(*v);
        return vertices;
    }
};

// Whether the change may leave the fact present. This is a "may" answer: a change of kind Any or
// MaybeSet counts although it need not happen. A Set with low 1 counts, a Set with low 0 takes the
// fact away and does not, and an Add does not count.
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
    // The needs and the gates come first, then the tables by edge. Exactly one entry is pushed for
    // each edge in each of those tables, in the order of Edges(), so that an edge's index finds
    // its entry. The tests are kept as pointers into the model, so the model must outlive this
    // object and keep its vertices and edges where they are.
    Analysis(const StoryModel& model, const Goal& goal) : _model(model), _goal(goal) {
        FindNeeds();
        FindGates();
        // Each edge's requirements, its own and its target's; none for one that never opens.
        for (const auto& edge : model.Edges()) {
            const StepModel& entry = model.Vertices()[edge.to].entry;
            const bool byEntry = edge.kind != Edge::Kind::Stay;
            // A closed entry shuts the edge unless the edge's own step already brings the fact:
            // then the target is got before the entry matters. A shut edge still pushes its two
            // placeholders, without which the entries after it would belong to the wrong edges.
            if (edge.step.closed || (byEntry && entry.closed && !AchievesByStep(edge))) {
                _edgeTests.emplace_back();
                _achieves.push_back(false);
                continue;
            }
            std::vector<const Test*> tests;
            for (const auto& test : edge.step.tests)
                if (test.kind == Test::Kind::Compare)
                    tests.push_back(&test);
            // When the step itself brings the fact, what the entry asks for comes too late to
            // stand in the way, so it adds nothing to the cost.
            if (byEntry && !AchievesByStep(edge))
                for (const auto& test : entry.tests)
                    if (test.kind == Test::Kind::Compare)
                        tests.push_back(&test);
            _edgeTests.emplace_back(std::move(tests));
            _achieves.push_back(AchievesByStep(edge) || AchievesByEntry(edge));
        }
        // For each edge, the numbers it leaves at a known constant, following the step's changes
        // and then those of the entry. A Set to 20 in the step and a Set to 30 in the entry leave
        // 30; a Set to 20 followed by an Add leaves no constant. Facts are left out, since
        // MeetCost handles them through the steps that set them.
        for (const auto& edge : model.Edges()) {
            Overrides sets;
            auto apply = [&](const StepModel& step) {
                for (const auto& change : step.changes) {
                    if (model.Variables()[change.variable].IsFact())
                        continue;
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
            apply(edge.step);
            if (edge.kind != Edge::Kind::Stay)
                apply(model.Vertices()[edge.to].entry);
            std::sort(sets.begin(), sets.end());
            _edgeSets.push_back(std::move(sets));
        }
        // Index 0 is the empty set. RankOf starts with it, and its knownAt takes 0 as the sign to
        // use the plain table by vertex.
        _overrideSets.emplace_back();
    }

    // Static bounds rule the target out; reason says which.
    bool Refuted(std::string& reason) const {
        // When NightsMove holds, the static bounds are not used to decide anything: nothing is
        // refuted here, Alive lets each state through, and ReducedSearch::Refutes makes no claim
        // either.
        if (_model.NightsMove())
            return false;
        const auto& forward = _model.Forward();
        std::vector<std::string> closed;
        bool open = false;
        // Tries one way in. A single way that passes is enough to keep the target open; the ways
        // that do not pass each leave their first obstacle, of which up to three different ones
        // are kept for the message.
        auto consider = [&](const Edge& edge, bool byEntry) {
            std::string why;
            if (Passes(forward[edge.from], edge, byEntry, why))
                open = true;
            else if (closed.size() < 3 && std::find(closed.begin(), closed.end(), why) == closed.end())
                closed.push_back(why); // a replayed night's places say the same
        };
        // A node is open if the forward bounds reach either of its vertices. Otherwise the edges
        // into it are tried one by one, mostly to find out what closes them. Stay edges are left
        // out because they do not count as entering a node.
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
        // With no variable in the model there is no change that could bring the fact, so it is
        // refuted without looking at the edges.
        if (!_goal.variable) {
            reason = std::string(_goal.target.kind == Target::Kind::Flag ? "no effect sets it"
                                                                         : "no effect unlocks it");
            return true;
        }
        // A new game enters its first node without taking an edge, so a fact set by that entry
        // would be missed by the loop over the edges below.
        const std::size_t first = _model.StartOf(0);
        if (forward[first].reachable && StepSets(_model.Vertices()[first].entry, *_goal.variable))
            return false;
        bool any = false;
        for (const auto& edge : _model.Edges()) {
            // The step is asked first. If it brings the fact, only its own requirements count and
            // the entry into the next node is not tested; the entry is tested where it is the part
            // that brings the fact.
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
        // The check is necessary but not sufficient: each variable is compared on its own with the
        // values from which some path still leads to the target, so false rules the state out
        // while true proves nothing. Only the variables whose range is narrower than their domain
        // are read, which matters because this runs for each new state of a search.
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
        // Meant for a state Alive has just turned down. It lists each variable out of range, for
        // instance "trust 3..10 (it has 1)"; for a state that passes, the list at the end of the
        // sentence would be empty.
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
        // Each variable once, in the order the gates were found. The order counts: ReducedSearch
        // tracks these seeds first to last and has room for few numbers, so the earliest win.
        std::vector<std::size_t> variables;
        for (const auto& gate : _gates)
            for (const Test* test : gate.tests)
                if (test->kind == Test::Kind::Compare &&
                    std::find(variables.begin(), variables.end(), test->variable) == variables.end())
                    variables.push_back(test->variable);
        return variables;
    }

    struct Rank {
        // The default comparison goes through the members in this order, so a rank of 0 unmet,
        // deficit 5 and distance 9 is better than 1 unmet, deficit 0 and distance 1. Moving a
        // member changes which way counts as best.
        std::size_t unmet{0};
        std::int64_t deficit{0};
        std::size_t distance{0};
        friend auto operator<=>(const Rank&, const Rank&) = default;
    };
    // Along the way from here to the target that leaves the fewest of its requirements
    // unmet by the state as it is (the gates into the target and every conditioned step
    // before them): those unmet, then how far their numbers are from meeting them, then
    // the steps.
    Rank RankOf(const GameState& state, std::size_t vertex) const {
        // A shortest-path search whose lengths are ranks. A place is a vertex together with the
        // numbers that steps on the way have set to constants, since the same vertex can cost
        // differently after a reset. Adding a step cannot make a rank smaller, which is what lets
        // an item be settled when it leaves the queue. If no way is left, the result has unmet
        // equal to Far, and GoalSearch::Child drops the state on it.
        const auto& vertices = _model.Vertices();
        const auto& edges = _model.Edges();
        std::vector<std::int64_t>& values = _values;
        // INT64_MIN marks a variable not read yet, so each one is read from the state at most once
        // in a ranking. MeetCost fills and uses the same table, which is why it must be cleared
        // for each new state.
        values.assign(_model.Variables().size(), INT64_MIN);
        // A requirement unmet now, and that no change on the way to it can meet, closes
        // its step.
        auto cost = [&](std::size_t edge, const std::vector<const Test*>& tests,
                        const Overrides& overrides) -> std::optional<Rank> {
            // An edge without unmet requirements still costs one step, so among ways that are
            // equal otherwise the shorter one wins.
            Rank rank{0, 0, 1};
            for (const Test* test : tests) {
                std::int64_t& current = values[test->variable];
                if (current == INT64_MIN)
                    current = _model.ValueOf(test->variable, state);
                std::int64_t value = current;
                // A constant set on the way takes the place of the state's own value. With 5 in
                // the state and a step before this one that sets 20, a test for at least 10 holds
                // here and costs nothing.
                for (const auto& set : overrides)
                    if (set.first == test->variable)
                        value = set.second;
                if (test->HoldsFor(value))
                    continue;
                // No result means nothing ahead can bring the variable to where the test holds, so
                // the whole edge is shut for this state. Otherwise the requirement counts as one
                // unmet, plus those of the cheapest step that would meet it.
                const auto extra = MeetCost(edge, *test, vertex, value, state, values, true);
                if (!extra)
                    return std::nullopt;
                rank.unmet += 1 + extra->first;
                rank.deficit += extra->second;
                // The gap to the closest range that would satisfy the test. With value 4 and
                // ranges 0..2 and 7..10 the gaps are 2 and 3, so the deficit grows by 2.
                std::int64_t nearest = INT64_MAX;
                for (Interval range : test->holds)
                    nearest = std::min(nearest,
                                       value < range.lowest ? range.lowest - value : value - range.highest);
                rank.deficit += nearest == INT64_MAX ? 0 : nearest;
            }
            return rank;
        };
        auto add = [](Rank a, const Rank& b) {
            a.unmet += b.unmet;
            a.deficit += b.deficit;
            a.distance += b.distance;
            return a;
        };
        const Rank none{Far, 0, Far};
        Rank best = none;
        std::vector<Rank>& known = _known;
        known.assign(vertices.size(), none);
        _knownOverridden.clear();
        // The best rank known so far for a place. Places without overrides use the plain table;
        // the rest go into the map under the override set in the high 32 bits and the vertex in
        // the low ones, and start at none. References into an unordered_map survive later
        // insertions, so the caller may hold on to the result while others are added.
        auto knownAt = [&](std::size_t at, std::uint32_t overrides) -> Rank& {
            if (overrides == 0)
                return known[at];
            return _knownOverridden.try_emplace((std::uint64_t{overrides} << 32) | at, none).first->second;
        };
        auto& queue = _queue;
        queue.clear();
        // The standard heap functions keep the greatest item in front; with the comparison turned
        // round, that is the smallest rank. A plain vector is used so that its memory is kept from
        // one ranking to the next.
        const auto later = [](const RankItem& a, const RankItem& b) { return a > b; };
        known[vertex] = Rank{0, 0, 0};
        queue.push_back(RankItem{known[vertex], vertex, 0});
        while (!queue.empty()) {
            std::pop_heap(queue.begin(), queue.end(), later);
            const auto [rank, at, overrides] = queue.back();
            queue.pop_back();
            // An item is left in the heap when a better rank for its place is found later, so an
            // outdated one has to be skipped here. Those that do not beat the best complete way
            // cannot improve on it either, as ranks do not shrink along a way.
            if (knownAt(at, overrides) < rank || !(rank < best))
                continue;
            if (_goal.IsGoalVertex(at)) {
                best = rank;
                continue;
            }
            for (std::size_t e : vertices[at].out) {
                const auto& tests = _edgeTests[e];
                // An edge that does not bring the target itself is worth following only if its far
                // end has some path to the target. Leaving out the others keeps a ranking from
                // walking through the rest of the game.
                if (!tests || (!_achieves[e] && _toTarget[edges[e].to] >= Far))
                    continue; // closed, or leading away
                const auto step = cost(e, *tests, _overrideSets[overrides]);
                if (!step)
                    continue;
                const Rank next = add(rank, *step);
                // For a fact there is no goal vertex to arrive at, so the way ends on the edge
                // that brings it, and the result is recorded here.
                if (_achieves[e] && next < best)
                    best = next;
                const std::size_t to = edges[e].to;
                // The constants this edge sets count from the next edge on; its own cost was
                // worked out with those from before it. The order also matters for memory: cost
                // was given a reference into _overrideSets, and this call may make that vector
                // grow and move, so cost must have finished with it.
                const std::uint32_t after = OverridesAfter(overrides, e);
                Rank& there = knownAt(to, after);
                if (next < there) {
                    there = next;
                    queue.push_back(RankItem{next, to, after});
                    std::push_heap(queue.begin(), queue.end(), later);
                }
            }
        }
        return best;
    }

private:
    std::string NodeName(std::size_t v) const { return _model.Vertices()[v].event->id; }

    // Whether some range of the test shares a value with the reachable interval. A range of 5..9
    // and a reachable 0..5 share 5 and meet; with 0..4 they do not. A test without ranges meets
    // nothing.
    static bool Meets(const Test& test, Interval reachable) {
        return std::any_of(test.holds.begin(), test.holds.end(), [&](Interval range) {
            return range.lowest <= reachable.highest && reachable.lowest <= range.highest;
        });
    }

    // Expects a value the test fails for, as both parts of the formula measure from outside a
    // range. Value 5 inside 2..8 would come out as -3, so callers check HoldsFor first.
    static std::int64_t Deficit(const Test& test, std::int64_t value) {
        std::int64_t nearest = INT64_MAX;
        for (Interval range : test.holds)
            nearest = std::min(nearest, value < range.lowest ? range.lowest - value : value - range.highest);
        return nearest == INT64_MAX ? 0 : nearest;
    }

    // Whether the test, unmet by value now, can hold when the edge is taken, and what more
    // it takes: the changes on the way must bring its variable there, and for a list's id
    // one step that would add or remove it must have requirements that can hold
    // themselves (looked at one level deep); their unmet ones and distance are the cost.
    std::optional<std::pair<std::size_t, std::int64_t>>
    MeetCost(std::size_t e, const Test& test, std::size_t vertex, std::int64_t value, const GameState& state,
             std::vector<std::int64_t>& values, bool deeper) const {
        // The first filter is the interval the variable can get to. For a number that is the whole
        // question, and the cost beyond the unmet test itself is nothing.
        if (!Meets(test, ReachableAt(e, test, vertex, value)))
            return std::nullopt;
        // A fact needs a concrete step that changes it, so the code goes on to look for one. The
        // inner call passes deeper as false and stops here, which keeps the recursion to one level
        // and the work for each state bounded.
        if (!deeper || !_model.Variables()[test.variable].IsFact())
            return std::pair<std::size_t, std::int64_t>{0, 0};
        const Edge& edge = _model.Edges()[e];
        std::optional<std::pair<std::size_t, std::int64_t>> best;
        // The test fails for the current value, so the step looked for is one that brings the
        // opposite: 1 for a fact that is missing, 0 for one that is there.
        for (std::size_t s : SettersOf(test.variable, 1 - value)) {
            const Edge& setter = _model.Edges()[s];
            // The setter must lie on the way: the state's vertex can reach the place it starts
            // from, and from where it ends the edge in question can still be reached.
            if (s == e || !_model.CanReach(vertex, setter.from) ||
                !(setter.to == edge.from || _model.CanReach(setter.to, edge.from)))
                continue;
            std::pair<std::size_t, std::int64_t> cost{0, 0};
            bool open = true;
            for (const auto& own : setter.step.tests) {
                if (own.kind != Test::Kind::Compare || own.variable == test.variable)
                    continue;
                std::int64_t& current = values[own.variable];
                if (current == INT64_MIN)
                    current = _model.ValueOf(own.variable, state);
                if (own.HoldsFor(current))
                    continue;
                if (!MeetCost(s, own, vertex, current, state, values, false)) {
                    open = false;
                    break;
                }
                ++cost.first;
                cost.second += Deficit(own, current);
            }
            // Pairs compare by their first part and then the second, so a setter with one unmet
            // requirement and deficit 9 beats one with two unmet and deficit 0. If no setter is
            // open, best stays empty and the caller shuts the edge.
            if (open && (!best || cost < *best))
                best = cost;
        }
        return best;
    }

    // The edges whose step, or the entry into whose target, sets the variable to value.
    const std::vector<std::size_t>& SettersOf(std::size_t variable, std::int64_t value) const {
        // The lowest bit holds whether the value is non-zero, the rest the variable: variable 5
        // gives 10 for value 0 and 11 for value 1. Different non-zero values would share an entry,
        // so this should be asked for 0 or 1. The list is built on the first request by going over
        // the edges, and the reference stays good when other lists are added.
        const std::uint64_t key = (std::uint64_t{variable} << 1) | static_cast<std::uint64_t>(value != 0);
        auto found = _setters.find(key);
        if (found != _setters.end())
            return found->second;
        std::vector<std::size_t> setters;
        auto sets = [&](const StepModel& step) {
            return std::any_of(step.changes.begin(), step.changes.end(), [&](const Change& change) {
                return change.variable == variable &&
                       (change.kind == Change::Kind::Any ||
                        ((change.kind == Change::Kind::Set || change.kind == Change::Kind::MaybeSet) &&
                         change.low == value));
            });
        };
        for (std::size_t s = 0; s < _model.Edges().size(); ++s) {
            const Edge& edge = _model.Edges()[s];
            if (sets(edge.step) || (edge.kind != Edge::Kind::Stay && sets(_model.Vertices()[edge.to].entry)))
                setters.push_back(s);
        }
        return _setters.emplace(key, std::move(setters)).first->second;
    }

    // The values the test's variable can hold when the edge's requirements are tested,
    // from value at vertex: the changes on the way to the edge, and for its target's
    // requirements the edge's own changes.
    Interval ReachableAt(std::size_t e, const Test& test, std::size_t vertex, std::int64_t value) const {
        // The costly part, how the variable moves between each vertex and the place the edge
        // leaves, is worked out once for each pair of place and variable and then looked up by
        // vertex. The edge's own changes are added on a copy, since other edges leaving the same
        // place share the stored movement.
        const Edge& edge = _model.Edges()[e];
        const std::uint64_t key = (std::uint64_t{edge.from} << 32) | test.variable;
        auto found = _between.find(key);
        if (found == _between.end())
            found = _between.emplace(key, _model.MovementTo(edge.from, test.variable)).first;
        const auto& movement = found->second[vertex];
        // Without a movement for this vertex the whole domain is returned, so the interval rules
        // nothing out that the test could accept within the domain.
        if (!movement)
            return _model.Variables()[test.variable].domain;
        StoryModel::Movement through = *movement;
        for (const auto& change : edge.step.changes) {
            if (change.variable != test.variable)
                continue;
            if (change.kind == Change::Kind::Add) {
                // A change by a range counts for both directions as far as it goes. Adding -2..3
                // raises rise by 3 and fall by 2; adding 1..4 raises rise by 4 and leaves fall
                // alone.
                through.rise += std::max<std::int64_t>(0, change.high);
                through.fall += std::max<std::int64_t>(0, -change.low);
            } else if (change.kind == Change::Kind::Set || change.kind == Change::Kind::MaybeSet) {
                // The constants are kept as one interval that covers them, so 20 and then 50
                // become 20..50. The empty interval is handled apart because it has no real ends
                // to widen.
                through.sets = through.sets.Empty() ? Interval::Point(change.low)
                                                    : Interval{std::min(through.sets.lowest, change.low),
                                                               std::max(through.sets.highest, change.low)};
            } else {
                through.any = true;
            }
        }
        return _model.Reachable(through, test.variable, value);
    }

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
            // Reads the event's list of choices directly, so an edge of these two kinds must start
            // at an event that has choices and carry a valid index into them.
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
        // Works on a copy, as the forward bounds are shared by the other edges from this place.
        // The copy carries the values from the step over to the entry: what the step's tests and
        // changes leave is what the entry's tests are checked against.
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
                // The tests are applied one at a time so that the reason can name the first one
                // that fails, together with the range left by those before it. If an earlier test
                // cut a number to 0..5 and this one needs 7, the message says it can only be 0..5.
                Box probe = box;
                if (!_model.Filter(probe, {test})) {
                    why = where + " needs " + test.text + ", but " +
                          _model.Variables()[test.variable].Name() + " can only be " + RangeText(value) +
                          " there";
                    return false;
                }
                box = probe;
            }
            // Looked at after the tests, so that a requirement that cannot hold is reported in
            // preference to the less telling message about an effect.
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

    // A node target has no variable, so for it this is false and such an edge can achieve it only
    // through the entry.
    bool AchievesByStep(const Edge& edge) const {
        return _goal.variable && StepSets(edge.step, *_goal.variable);
    }
    bool AchievesByEntry(const Edge& edge) const {
        if (edge.kind == Edge::Kind::Stay)
            return false;
        if (_goal.vertex)
            return _goal.IsGoalVertex(edge.to);
        return _goal.variable && StepSets(_model.Vertices()[edge.to].entry, *_goal.variable);
    }

    // Backwards over the components: the values at each place from which some path
    // still gets to the target, each variable on its own.
    void FindNeeds() {
        // Starts from what is needed at the target and widens backwards: the needs of a place are
        // the hull of what its ways on would accept. The hull can take in values that no single
        // way accepts, which makes Alive let too many states through but does not make it drop one
        // that could get there.
        const auto& vertices = _model.Vertices();
        const auto& edges = _model.Edges();
        const auto& components = _model.Components();
        _needs.assign(vertices.size(), Box{});
        const Box full = _model.Full();
        // Goes from the last component to the first, because the needs of the components an edge
        // leads into must be ready when they are read. This relies on the model listing components
        // so that edges between them lead to later ones. The unsigned counter is tested before it
        // is lowered, so the loop ends cleanly after component 0.
        for (std::size_t c = components.size(); c-- > 0;) {
            Box need;
            for (std::size_t v : components[c]) {
                // Once at the goal the variables no longer matter, so the full box is added.
                if (_goal.IsGoalVertex(v))
                    StoryModel::Hull(need, full);
                for (std::size_t e : vertices[v].out) {
                    const Edge& edge = edges[e];
                    // The step brings the fact by itself, so the needs come from its own tests and
                    // not from the entry that follows.
                    if (AchievesByStep(edge)) {
                        if (!edge.step.closed)
                            StoryModel::Hull(need, _model.BeforeFilter(edge.step.tests, full));
                    } else if (AchievesByEntry(edge)) {
                        StoryModel::Hull(need, _model.Before(edge, full));
                    } else if (vertices[edge.to].component != c) {
                        // Edges that stay inside the component are left out here, as their far end
                        // has no needs yet. For a cyclic component SummarizeBefore extends the
                        // result over them, and each vertex of the component then gets the same
                        // box.
                        StoryModel::Hull(need, _model.Before(edge, _needs[edge.to]));
                    }
                }
            }
            if (_model.IsCyclic(c))
                need = _model.SummarizeBefore(c, need);
            for (std::size_t v : components[c])
                _needs[v] = need;
        }
        // Lists, for each vertex, the variables whose needed range differs from the full domain,
        // so that Alive and WhyNot need not go over the others. A vertex with no path to the
        // target has an empty list; both check for that case first.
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
            // A test that can never hold, or that cannot be evaluated, is kept as well, so a step
            // with one does not pass for a free way. GateVariables later picks out those that
            // compare a variable.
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
                // Marking the place before it is queued makes sure it is queued once, which also
                // ends the walk when the graph has cycles.
                if (!_free[edge.from]) {
                    _free[edge.from] = true;
                    pending.push_back(edge.from);
                }
            } else if (_gates.size() < 64) {
                // At most 64 gates are kept. They supply the seeds for ReducedSearch, which takes
                // requirements on untracked variables as met, so a gate left out can weaken a
                // refutation but not make a wrong one.
                _gates.push_back(Gate{edge.from, std::move(tests), {}});
            }
        };
        if (_goal.vertex) {
            for (std::size_t v : _goal.GoalVertices()) {
                _free[v] = true;
                pending.push_back(v);
            }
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
        // Walks the edges backwards from all the sources at once, one step for each edge and
        // without regard to requirements. The first distance a vertex gets is its shortest, so it
        // is not changed again; vertices from which no source can be reached keep Far. A source
        // listed twice does no harm.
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
        // The places where the last step begins: the goal vertices and the starts of the edges
        // that bring the target. RankOf uses the result to tell whether an edge's far end has any
        // path to the target at all.
        std::vector<std::size_t> achievers;
        for (std::size_t v : _goal.GoalVertices())
            achievers.push_back(v);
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

    // Held by reference, along with the pointers to its tests in the gates and in _edgeTests, so
    // the model has to live longer than the analysis. The goal is copied.
    const StoryModel& _model;
    Goal _goal;
    std::vector<Box> _needs;
    std::vector<std::vector<std::size_t>> _constrained;
    std::vector<Gate> _gates;
    std::vector<bool> _free;
    std::vector<std::size_t> _toTarget;
    std::vector<std::optional<std::vector<const Test*>>> _edgeTests; // by edge
    // How each tested variable moves on the way to the places its tests are at, made when
    // first asked for.
    mutable std::unordered_map<std::uint64_t, std::vector<std::optional<StoryModel::Movement>>> _between;
    mutable std::unordered_map<std::uint64_t, std::vector<std::size_t>> _setters;
    // Reused by each ranking, which runs for every new state.
    // A number a step on the way sets to a constant is tested at that constant after it, so
    // that a path through a reset (a breakdown that puts sanity back to 20) ranks as it plays.
    using Overrides = std::vector<std::pair<std::size_t, std::int64_t>>; // by variable, sorted
    std::vector<Overrides> _edgeSets;                                    // by edge
    mutable std::vector<Overrides> _overrideSets;                        // interned; 0 is none
    mutable std::map<Overrides, std::uint32_t> _overrideIds;
    std::uint32_t OverridesAfter(std::uint32_t current, std::size_t edge) const {
        const Overrides& sets = _edgeSets[edge];
        // An edge that sets no constants keeps the current set, which spares most of the work
        // below for it.
        if (sets.empty())
            return current;
        // Adds the edge's constants to a copy of the current set, the later one winning: x at 20
        // followed by an edge that sets x to 5 and y to 1 gives x at 5 and y at 1. Inserting at
        // the lower bound keeps the set sorted, so equal sets look the same and share one number.
        Overrides merged = _overrideSets[current];
        for (const auto& set : sets) {
            auto at = std::lower_bound(
                merged.begin(), merged.end(), set.first,
                [](const auto& entry, std::size_t variable) { return entry.first < variable; });
            if (at != merged.end() && at->first == set.first)
                at->second = set.second;
            else
                merged.insert(at, set);
        }
        // The number offered is the index the new set will get if it is pushed below, so ids and
        // positions in _overrideSets stay in step. The sets are kept between rankings, and a
        // combination met again gets its old number.
        auto [found, added] =
            _overrideIds.try_emplace(merged, static_cast<std::uint32_t>(_overrideSets.size()));
        if (added)
            _overrideSets.push_back(std::move(merged));
        return found->second;
    }
    struct RankItem {
        Rank rank;
        std::size_t vertex;
        std::uint32_t overrides;
        // Vertex and override set break ties between equal ranks, so the order in which places are
        // taken does not depend on how the heap happens to be laid out.
        friend bool operator>(const RankItem& a, const RankItem& b) {
            return std::tie(a.rank, a.vertex, a.overrides) > std::tie(b.rank, b.vertex, b.overrides);
        }
    };
    // RankOf is const but writes to these and to the lookup tables above, so one Analysis must not
    // rank states on two threads at once.
    mutable std::vector<std::int64_t> _values;
    mutable std::vector<Rank> _known;
    mutable std::unordered_map<std::uint64_t, Rank> _knownOverridden;
    mutable std::vector<RankItem> _queue; // a heap, earliest first
    std::vector<bool> _achieves;          // by edge
};

// A search of a reduced game: the places, and only the variables the target needs (those
// its gates test, closed under the requirements of the steps that change them), every
// other requirement taken as holding. It over-approximates the game, so a target it
// never gets to no playthrough gets to; unlike the bounds it follows each variable
// along each path, with the steps of a cycle taken at most once.
class ReducedSearch {
    // The length of the values array in each State. Numbers beyond this limit are not tracked and
    // the requirements on them count as met; a higher limit would make each state larger and the
    // reduced game bigger.
    static constexpr std::size_t MaxNumbers = 3;

public:
    ReducedSearch(const StoryModel& model, const Goal& goal, std::vector<std::size_t> seeds)
        : _model(model), _goal(goal) {
        // The target's own fact goes first so that it gets a slot before the limits are used up.
        // Without one Refutes could not tell when the target is reached, and it makes no claim in
        // that case.
        if (goal.variable)
            seeds.insert(seeds.begin(), *goal.variable);
        for (std::size_t variable : seeds)
            if (Slot(variable) < 0)
                Track(variable);
        // Closed under the requirements of the steps that change what is tracked.
        for (bool grown = true; grown;) {
            // Repeats until a pass adds nothing. If the target's clue is set by a step that tests
            // a key, the key is tracked, and then so is whatever the step that gives the key
            // tests. It ends because each pass that goes on has taken a slot, and the slots are
            // limited.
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
        // Steps inside cycles that change what is tracked keep their keys. Settlements
        // have none: in the reduced game they may come again (their offers do).
        auto keyed = [&](const StepModel& step, std::size_t component) {
            // Each key takes a bit in the 64-bit keys field of a State, so the number of them is
            // capped. A step left without a bit may be taken again and again, which allows more
            // than the game does and so keeps a refutation valid. Outside a cycle no bit is
            // needed, since a path meets the step at most once.
            if (step.key.empty() || !model.IsCyclic(component) || _keys.size() >= 63)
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
        // True is a proof, while false says only that nothing was shown. There is nothing to show
        // when the bounds do not apply, when no variable is tracked, or when the target's own fact
        // has no slot.
        if (_model.NightsMove() || _numbers.size() + _facts.size() == 0 ||
            (_goal.variable && Slot(*_goal.variable) < 0))
            return false;
        // The tracked numbers start as a fresh normalized game has them, and the tracked facts
        // start absent.
        State start;
        GameState fresh;
        fresh.Normalize();
        for (std::size_t i = 0; i < _numbers.size(); ++i)
            start.values[i] = static_cast<std::int32_t>(_model.ValueOf(_numbers[i], fresh));
        start.vertex = static_cast<std::uint32_t>(_model.StartOf(0));
        std::vector<State> entered;
        // Enter fails only when a change cannot be followed. An entry whose requirements are not
        // met succeeds with no states, and then the loop below has nothing to do.
        if (!Enter(start, _model.Vertices()[start.vertex].entry, entered))
            return false;
        std::vector<State> pending;
        for (auto& state : entered)
            if (Visit(state))
                pending.push_back(std::move(state));
        while (!pending.empty()) {
            // The proof needs the whole reduced game to be gone through, so stopping at the cap
            // gives no answer. States are taken from the back of the list, but their order does
            // not affect the result, only how soon the target is met.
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
        // Adds how high the tracked numbers got at the ways in, to show a reader how far short
        // they fall. The length is checked before a part is added, so the text can go past 400
        // characters by one part and no further.
        for (const auto& [where, range] : _atGates)
            for (std::size_t i = 0; i < _numbers.size(); ++i) {
                // A replayed night's places say the same.
                const std::string high = _model.Variables()[_numbers[i]].Name() + " at most " +
                                         std::to_string(range[i]) + " at " +
                                         _model.Vertices()[where].event->id;
                if (highs.size() < 400 && highs.find(high) == std::string::npos)
                    highs += std::string(highs.empty() ? "" : ", ") + high;
            }
        if (!highs.empty())
            reason += ": " + highs;
        return true;
    }

private:
    struct State {
        // Bit i of facts belongs to _facts[i], values[i] to _numbers[i], and a bit of keys to the
        // number given to it in _keys. Unused values stay at 0, so they do not make two equal
        // states look different.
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

    bool Track(std::size_t variable) {
        const Variable& info = _model.Variables()[variable];
        // False when there is no room: facts have to fit as bits into one 64-bit word and numbers
        // into the values array. The caller then goes on without the variable, and its
        // requirements count as met.
        if (info.IsFact() ? _facts.size() >= 48 : _numbers.size() >= MaxNumbers)
            return false;
        (info.IsFact() ? _facts : _numbers).push_back(variable);
        return true;
    }
    // One number tells both kinds apart: a tracked number has its position, a fact 1000 plus its
    // position, and -1 means not tracked. The second tracked fact is therefore 1001. Value and
    // Assign undo this and must not be given -1.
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
        // Inside a cycle a step whose key is already used is shut, so it is taken at most once
        // along a path.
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
        // The key is marked before the changes are applied, so each of the outcomes below inherits
        // it.
        if (auto key = _keys.find(step.key); key != _keys.end())
            states[0].keys |= std::uint64_t{1} << key->second;
        for (const auto& change : step.changes) {
            const int slot = Slot(change.variable);
            if (slot < 0)
                continue;
            const Interval domain = _model.Variables()[change.variable].domain;
            std::vector<State> next;
            // Each change turns the list of outcomes into a new one, so the changes work in order
            // and possibilities multiply. From 5, an Add with ends 2 and 4 gives 7 and 9, and a
            // MaybeSet to 0 after it gives 7, 0 and 9. Equal outcomes are merged, and values are
            // held within the variable's domain: 9 plus 3 in 0..10 becomes 10.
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
                    // A change of unknown effect cannot be listed as a few outcomes. False goes up
                    // through Enter or Across to Refutes, which then gives up the proof.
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
        // The return value tells whether the entry could be followed, and into tells who got in.
        // An entry that lets nobody in is therefore true with nothing added, which ends this path
        // without ending the proof.
        if (entry.closed)
            return true;
        for (const auto& test : entry.tests) {
            const int slot = Slot(test.variable);
            if (test.kind == Test::Kind::Compare && slot >= 0 && !test.HoldsFor(Value(state, slot)))
                return true;
        }
        // Here a used key lets the state in unchanged, while in Passes it shuts the step. That is
        // why this method does its own checks and does not call Passes.
        if (auto key = _keys.find(entry.key); key != _keys.end() && (state.keys >> key->second & 1)) {
            into.push_back(state);
            return true;
        }
        return Apply(state, entry, into);
    }

    bool Across(const State& state, const Edge& edge, std::vector<State>& into) {
        // Noted before the requirements are tested: the states turned away here are the ones whose
        // numbers explain the refutation.
        if (IntoGoal(edge))
            Note(state);
        if (!Passes(state, edge.step))
            return true;
        std::vector<State> stepped;
        if (!Apply(state, edge.step, stepped))
            return false;
        for (auto& at : stepped) {
            at.vertex = static_cast<std::uint32_t>(edge.to);
            // A Stay edge does not enter its node again, so neither the entry's tests nor its
            // changes apply.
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
            return _goal.IsGoalVertex(edge.to) && edge.kind != Edge::Kind::Stay;
        return _goal.variable && (StepSets(edge.step, *_goal.variable) ||
                                  (edge.kind != Edge::Kind::Stay &&
                                   StepSets(_model.Vertices()[edge.to].entry, *_goal.variable)));
    }

    // The most each tracked number comes to where a way in is tested.
    void Note(const State& state) {
        // Each number keeps its own maximum. States with 3 and 9 and with 7 and 2 at one place are
        // noted as 7 and 9, though no single state had both.
        auto [found, added] = _atGates.try_emplace(state.vertex, state.values);
        if (!added)
            for (std::size_t i = 0; i < _numbers.size(); ++i)
                found->second[i] = std::max(found->second[i], state.values[i]);
    }

    // True the first time a state is met. It is marked when it is queued and not when it is taken
    // out, so a state is on the pending list at most once.
    bool Visit(const State& state) { return _seen.insert(state).second; }

    bool Reached(const State& state) const {
        if (_goal.vertex)
            return _goal.IsGoalVertex(state.vertex);
        // Relies on the check at the start of Refutes that the target's fact has a slot.
        return _goal.variable && Value(state, Slot(*_goal.variable)) != 0;
    }

    const StoryModel& _model;
    // A reference here, where Analysis keeps a copy, so the goal has to live as long as this
    // search.
    const Goal& _goal;
    std::vector<std::size_t> _numbers, _facts;
    std::unordered_map<std::string, std::size_t> _keys;
    std::unordered_set<State, StateHash> _seen;
    std::map<std::size_t, std::array<std::int32_t, MaxNumbers>> _atGates;
};

// The answers being found, shared by every search: any search that gets to an open
// target answers it with its path.
class Board {
public:
    // The goals are read only here, while the answers are kept by reference and written during the
    // searches. An index in these tables is the position in both lists, which must therefore
    // match.
    Board(const StoryModel& model, std::vector<TargetAnswer>& answers, const std::vector<Goal>& goals)
        : _answers(answers), _byVertex(model.Vertices().size(), -1) {
        for (std::size_t i = 0; i < goals.size(); ++i) {
            for (std::size_t v : goals[i].GoalVertices())
                _byVertex[v] = static_cast<std::ptrdiff_t>(i);
            if (!goals[i].vertex && goals[i].variable)
                _byFact[static_cast<int>(goals[i].target.kind)].emplace(goals[i].target.id, i);
        }
    }

    // Unknown is the one open state. An answer already given is not overwritten, so the first path
    // found is the one reported, and setting an answer back to Unknown opens the target again.
    bool Open(std::size_t index) const { return _answers[index].answer == Answer::Unknown; }

    // The targets this state gets to that are still open.
    template <typename Path>
    void Check(const GameState& state, std::size_t vertex, const std::string& by, Path path) {
        // The path is built when the first open target is found in this state and is then shared
        // by the others. This runs for each state a search produces, most of the time without a
        // new answer, so building the path up front would be wasted work.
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
            // Spares the walk through the state's list when no target of this kind was asked for.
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
    // Indexed by the numeric value of Target::Kind, so those values have to stay below 4.
    std::unordered_map<std::string, std::size_t> _byFact[4];
};

struct ProblemRecords {
    std::map<std::string, std::pair<ProblemKind, ExploreReport::Problem>> byKey;
    std::vector<std::string> order;

    void Add(ProblemKind kind, ExploreReport::Problem problem) {
        // The key takes in everything but the path. The same problem met along another way, or by
        // another search, is thus recorded once, with the path that came first.
        const std::string key = std::to_string(static_cast<int>(kind)) + "\n" +
                                std::to_string(problem.night) + "\n" + problem.nodeId + "\n" +
                                problem.action + "\n" + problem.error;
        // The map sorts by key, so the order in which problems were found is kept in a separate
        // list, to which a key is added only when it is new.
        if (byKey.try_emplace(key, kind, std::move(problem)).second)
            order.push_back(key);
    }
};

struct SearchOutcome {
    bool reached{false};
    // True when the queue ran dry without reaching the target. With both reached and exhausted
    // false, the search stopped at its limit of states or time.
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
        // Begin reports the first state while _parent is NoVisit, and that is how Child knows a
        // state has no step before it. For the states after that, _parent must be set before
        // Expand is called.
        _parent = NoVisit;
        _space.Begin(*this);
        SearchOutcome outcome;
        std::size_t expansions = 0;
        while (!_queue.empty() && _board.Open(_index)) {
            // Counts the states that were kept, not those dropped. The check comes before each
            // expansion, so the children of the last one can take the count over the limit.
            if (_visits.size() >= _maxStates)
                break;
            // The clock is read once in 128 expansions to keep its cost down. A search can
            // therefore run over its time by up to that many, and even one without any time left
            // gets 127 done.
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
            // A priority_queue hands out its top as const; the cast allows the packed state to be
            // moved out instead of copied. This works because the entry is popped at once and the
            // comparison does not look at packed, so the emptied field cannot disturb the order
            // while popping.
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
        // Comes before pruning and before the check for states already met: pruning may remove an
        // ending or a clue that nothing ahead tests, and that may be just what a target asks for.
        _board.Check(state, vertex, _by, [&] {
            StoryPath path = PathTo(parent);
            // The first state has no visit before it, so its own vertex stands in as the place the
            // step was taken from.
            _space.AppendStep(path, step, parent == NoVisit ? vertex : _visits[parent].vertex,
                              NightOf(vertex));
            return path;
        });
        if (!_board.Open(_index))
            return;
        // What pruning drops no requirement ahead reads, so the bounds and the rank come
        // out the same after it; a state met before is judged once.
        _space.Prune(state, vertex);
        if (!_seen.insert(_space.FingerprintOf(state, vertex)).second)
            return;
        if (!_analysis.Alive(state, vertex)) {
            // The reason is kept for the first state alone. If that one is dropped the search has
            // no visits at all, and AnswerTargets reports the target as refuted with this text.
            if (parent == NoVisit)
                _why = _analysis.WhyNot(state, vertex);
            return;
        }
        const auto rank = _analysis.RankOf(state, vertex);
        if (rank.unmet >= Far) {
            if (parent == NoVisit)
                _why = "no way from " + _space.Model().Vertices()[vertex].event->id +
                       " gets there: each needs a requirement nothing ahead can meet";
            return; // every way on needs what no step ahead can bring
        }
        // The position in _visits is the state's number. Parents are stored as such numbers and
        // PathTo follows them back, so visits may be added but not removed or reordered while the
        // search runs.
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
        // The extra step starts from the state being expanded, whose vertex is looked up by
        // _parent. A problem with an extra step must therefore not come before the first visit
        // exists.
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

        // The queue pops the greatest, so the best compares greatest. After the unmet
        // requirements, what is left to do counts the numbers still to move and the steps
        // still to take alike: ranking by the numbers alone stalls on the many states that
        // wait before a step that moves them the wrong way (a night's settlement).
        friend bool operator<(const Entry& a, const Entry& b) {
            if (a.unmet != b.unmet)
                return a.unmet > b.unmet;
            const auto left = [](const Entry& entry) {
                return entry.deficit + static_cast<std::int64_t>(entry.distance);
            };
            // With the same number unmet, deficit 3 and distance 4 make 7 and go before deficit 0
            // and distance 9. When the sums are equal the smaller deficit goes first, and after
            // that the older visit, so that the order is fully settled and does not depend on the
            // heap.
            if (left(a) != left(b))
                return left(a) > left(b);
            if (a.deficit != b.deficit)
                return a.deficit > b.deficit;
            return a.visit > b.visit;
        }
    };

    std::int32_t NightOf(std::size_t vertex) const {
        // The model counts nights from 0, targets and reports from 1.
        return static_cast<std::int32_t>(_space.Model().Vertices()[vertex].night + 1);
    }

    StoryPath PathTo(std::uint32_t visit) const { return _space.PathTo(_visits, visit); }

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
    // The visit whose children are being reported; Child and Problem read it to know where a step
    // came from.
    std::uint32_t _parent{NoVisit};
    std::size_t _bytes{0};
    std::size_t _peakBytes{0};
};

std::vector<Goal> GoalsOf(const StoryModel& model, const TargetOptions& options) {
    std::vector<Target> targets = options.goals;
    // With no goals given, the targets are the endings, the clues and the nodes. The named ids go
    // first, then those the model knows beyond them. Flags are not added by themselves and have to
    // be asked for.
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
        // A replayed copy of a node is not a target of its own; it becomes the replayVertex of the
        // same goal further down.
        for (const auto& vertex : model.Vertices())
            if (!vertex.replay)
                targets.push_back(Target{Target::Kind::Node, vertex.event->id,
                                         static_cast<std::int32_t>(vertex.night + 1)});
    }
    // Targets expected to be unreachable are added even when the caller asked for a few goals
    // only, because otherwise that expectation would go unchecked.
    for (const auto& intended : options.expectUnreachable)
        if (std::find(targets.begin(), targets.end(), intended) == targets.end())
            targets.push_back(intended);
    std::vector<Goal> goals;
    for (auto& target : targets) {
        Goal goal{target, std::nullopt, std::nullopt, std::nullopt};
        switch (target.kind) {
        case Target::Kind::Node:
            // Nights below 1 are kept out, since subtracting 1 and converting to an unsigned size
            // would give a huge index. The vertex then stays empty, as it does for a node the
            // model does not find, and AnswerTargets refutes the target.
            if (target.night >= 1)
                goal.vertex = model.VertexOf(static_cast<std::size_t>(target.night - 1), target.id);
            if (target.night >= 1 && model.HasReplays())
                goal.replayVertex =
                    model.VertexOf(static_cast<std::size_t>(target.night - 1), target.id, true);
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
    // Gives the form ParseTarget reads, such as clue:key or node:2:hall.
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
    // Both a missing colon and nothing after it are turned down, so "clue" and "clue:" give no
    // target. The split is at the first colon and later ones stay in the id: "ending:a:b" has the
    // id "a:b".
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
    // A node needs a night as well. For "node:2:hall" the rest is "2:hall", which gives night 2
    // and id hall; a night that is no number or is below 1 gives no target.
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
    // The expected marks are filled in at the end of AnswerTargets, so this has a meaning only for
    // a finished report. A report without targets or problems, as for an empty list of nights,
    // passes.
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
    // Entry i belongs to goals[i] from here on. The boards and searches find answers by that
    // index, so nothing may be added to the list or moved in it afterwards.
    for (const auto& goal : goals)
        report.targets.push_back(
            TargetAnswer{goal.target, Answer::Unknown, {}, {}, {}, true, Answer::Unknown, 0, 0, 0});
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
        // Matches by kind and id, because the exploration keeps lists of its own. Only what was
        // reached is taken over: an ending missing from the first nights may still come in a later
        // one.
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
            // The model's nights start at 0, so a layer of 2 covers its nights 0 and 1. Goals
            // without a vertex, and nodes of later nights, are left for the searches.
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
                // Only a complete exploration shows that the node cannot be reached; after one
                // that was cut short the target stays open.
                answer.answer = Answer::Exhausted;
                answer.by = by;
                answer.reason = "not reached by any of the " + Thousands(report.exhaustive.states) +
                                " states of nights 1-" + std::to_string(layer);
            }
        }
        // These go in first, so a problem that a later search meets again keeps the path found
        // here.
        for (const auto& problem : report.exhaustive.deadEnds)
            problems.Add(ProblemKind::DeadEnd, problem);
        for (const auto& problem : report.exhaustive.failures)
            problems.Add(ProblemKind::Failure, problem);
    }

    // Then each open target, endings and clues first: their searches go deep and answer
    // many nodes on the way.
    // Answers one open target over a model of the game and its state space: refuted by
    // the bounds, or searched for (a short search first: most targets are found at once;
    // then the reduced game, which refutes what the bounds alone cannot; then the search
    // in full).
    auto answerOne = [&](std::size_t i, const StoryModel& over, const StateSpace& space, const Goal& goal,
                         Board& board, const std::string& where) {
        TargetAnswer& answer = report.targets[i];
        const auto targetStarted = Clock::now();
        auto refuted = [&](std::string reason) {
            answer.answer = Answer::Refuted;
            answer.by = "static bounds" + where;
            answer.reason = std::move(reason);
            answer.seconds += SecondsSince(targetStarted);
        };
        const Analysis analysis(over, goal);
        std::string reason;
        if (analysis.Refuted(reason))
            return refuted(reason);
        auto search = [&](std::size_t maxStates) {
            // The budget is for the target as a whole. With 60 seconds allowed and 5 gone on the
            // first look and the reduced game, the full search gets 55.
            const double left = std::max(0.0, options.budgetSeconds - SecondsSince(targetStarted));
            GoalSearch goalSearch(space, analysis, board, problems, i, options, goals.size(), report.targets,
                                  maxStates, left);
            const SearchOutcome outcome = goalSearch.Run();
            // The states of both searches are added up, while for memory the larger one counts,
            // since each search is gone before the next begins.
            answer.states += outcome.states;
            answer.bytes = std::max(answer.bytes, outcome.bytes);
            report.states += outcome.states;
            return outcome;
        };
        constexpr std::size_t FirstLook = 2'000;
        // Each search starts afresh, so the full one goes over the states of the first look again.
        // With 2,000 at most that costs little compared with what a quick answer saves.
        SearchOutcome outcome = search(std::min(FirstLook, options.maxStates));
        if (outcome.exhausted && outcome.states == 0)
            return refuted(outcome.why); // the backward bounds rule out the first node itself
        if (!outcome.reached && !outcome.exhausted) {
            ReducedSearch reduced(over, goal, analysis.GateVariables());
            std::size_t reducedStates = 0;
            if (reduced.Refutes(ReducedStates, reason, reducedStates))
                return refuted(reason);
            // With a limit no higher than the first look there is nothing more to try, and the
            // outcome of that search stands.
            if (options.maxStates > FirstLook)
                outcome = search(options.maxStates);
        }
        answer.seconds += SecondsSince(targetStarted);
        // The Board has already written the answer, its path and the search that found it, so the
        // lines below must not touch them.
        if (outcome.reached)
            return;
        answer.by = "search" + where;
        if (outcome.exhausted) {
            answer.answer = Answer::Exhausted;
            // The search dropped only states that were met before or ruled out on the way to this
            // target, so the wording is limited to those that could still get there.
            answer.reason = "every state that could still get there was searched (" +
                            Thousands(outcome.states) + " states)" + where;
        } else {
            answer.answer = Answer::Unknown;
            answer.reason = "not found within the budget (" + Thousands(options.maxStates) + " states, " +
                            std::to_string(options.budgetSeconds) + " s): " + Thousands(outcome.states) +
                            " states searched" + where;
        }
    };

    // Runs from a new game first, endings and clues first: their searches go deep and
    // answer many nodes on the way.
    const StateSpace space(nights, model, nights.size());
    Board board(model, report.targets, goals);
    std::vector<std::size_t> order(goals.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Endings and clues, then nodes from the last: a search for a later node answers the
    // nodes on its way.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Facts weigh 0 and go first. A node's weight falls as its component gets later: of 10
        // components, one in component 9 weighs 2 and one in component 0 weighs 11. The sort is
        // stable, so targets of equal weight keep the order they were asked in.
        auto weight = [&](std::size_t i) -> std::ptrdiff_t {
            return goals[i].vertex
                       ? 1 + static_cast<std::ptrdiff_t>(model.Components().size()) -
                             static_cast<std::ptrdiff_t>(model.Vertices()[*goals[i].vertex].component)
                       : 0;
        };
        return weight(a) < weight(b);
    });
    for (std::size_t i : order) {
        if (report.targets[i].answer != Answer::Unknown)
            continue;
        // Has to be caught before answerOne: a goal with neither vertex nor variable would be
        // taken by Analysis::Refuted for an unknown fact and get a reason that does not fit a
        // node.
        if (goals[i].target.kind == Target::Kind::Node && !goals[i].vertex) {
            report.targets[i].answer = Answer::Refuted;
            report.targets[i].by = "static bounds";
            report.targets[i].reason =
                "night " + std::to_string(goals[i].target.night) + " has no node " + goals[i].target.id;
            continue;
        }
        answerOne(i, model, space, goals[i], board, "");
    }

    // Saved now because the replay pass resets and rewrites the answers, while requireFirstRun
    // asks about the first pass.
    for (auto& answer : report.targets)
        answer.firstRun = answer.answer;
    // What no run from a new game gets to, a night replayed after a finished run may.
    std::vector<std::size_t> open;
    // Goals the model could not place are left out and keep their refutation; Exhausted and
    // Unknown ones get another try along with the refuted ones.
    for (std::size_t i : order)
        if (report.targets[i].answer != Answer::Reached && (goals[i].vertex || goals[i].variable))
            open.push_back(i);
    if (options.replays && !open.empty() && !model.NightsMove()) {
        const StoryModel replays(nights, StoryModel::Replays::Yes);
        // The list must come out in the same order as the first one, since the indices in open are
        // used for both. GoalsOf adds no targets for replayed vertices, which would shift them.
        const std::vector<Goal> replayGoals = GoalsOf(replays, options);
        const StateSpace replaySpace(nights, replays, nights.size());
        // All of them are opened before the first replay search, so that a search for one can
        // answer others on its way. The loop below then skips those already answered.
        for (std::size_t i : open)
            report.targets[i].answer = Answer::Unknown;
        Board replayBoard(replays, report.targets, replayGoals);
        for (std::size_t i : open)
            if (report.targets[i].answer == Answer::Unknown)
                answerOne(i, replays, replaySpace, replayGoals[i], replayBoard,
                          " (chapter replays included)");
    }

    for (auto& answer : report.targets) {
        const bool intended = std::find(options.expectUnreachable.begin(), options.expectUnreachable.end(),
                                        answer.target) != options.expectUnreachable.end();
        // A reached target is as expected unless it was meant to be unreachable. One not reached
        // is as expected only if that was intended and also shown, by a refutation or an exhausted
        // search; Unknown fails in both cases.
        answer.expected =
            answer.answer == Answer::Reached ? !intended : intended && answer.answer != Answer::Unknown;
        if (answer.answer == Answer::Reached && answer.firstRun != Answer::Reached && options.requireFirstRun)
            answer.expected = false;
    }
    // Goes by the order in which the problems were found and splits them into dead ends and
    // failures. It comes after both passes because the searches add to the records as they run.
    for (const auto& key : problems.order) {
        auto& [kind, problem] = problems.byKey[key];
        (kind == ProblemKind::DeadEnd ? report.deadEnds : report.failures).push_back(problem);
    }
    report.seconds = SecondsSince(started);
    return report;
}

} // namespace Quietwick::Tools
