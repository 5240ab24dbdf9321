/*
 * Estimates how near a game state is to the target by a least-cost search over the story graph,
 * without playing any step. RankOf walks places made of a vertex and an override set, the values
 * that edges on the way have set, and prices each edge by its unmet tests. MeetCost decides
 * whether such a test can still be met, using ReachableAt for the range of values and SettersOf
 * for facts, while OverridesAfter gives each override set a number. The const methods write
 * scratch arrays and memo tables in the Analysis object, so calls on one object must not overlap.
 */
#include "Explorer/TargetAnalysis.h"

#include <algorithm>
#include <climits>

// How near a state is to the target: the requirements on the way it leaves unmet, and by
// how much.
namespace Quietwick::Tools::Explore {

using Core::GameState;

namespace {

constexpr std::uint32_t NoOverrides = UINT32_MAX; // not merged yet

} // namespace

// Returns the least rank found over the ways to a goal, or the Far rank when none is open. Each
// variable is read from the state at most once per call: INT64_MIN marks one not read yet, and
// MeetCost fills the same table.
Analysis::Rank Analysis::RankOf(const GameState& state, std::size_t vertex) const {
    const auto& vertices = _model.Vertices();
    std::vector<std::int64_t>& values = _values;
    values.assign(_model.Variables().size(), INT64_MIN);
    // A requirement unmet now, and that no change on the way to it can meet, closes
    // its step.
    auto cost = [&](std::size_t edge, const std::vector<const Test*>& tests,
                    const Overrides& overrides) -> std::optional<Rank> {
        Rank rank{0, 0, 1};
        for (const Test* test : tests) {
            std::int64_t& current = values[test->variable];
            if (current == INT64_MIN)
                current = _model.ValueOf(test->variable, state);
            std::int64_t value = current;
            // An edge earlier on the way may have set this variable; its value then replaces the
            // one in the state.
            for (const auto& set : overrides)
                if (set.first == test->variable)
                    value = set.second;
            if (test->HoldsFor(value))
                continue;
            const auto extra = MeetCost(edge, *test, vertex, value, state, values, true);
            if (!extra)
                return std::nullopt;
            rank.unmet += 1 + extra->first;
            rank.deficit += extra->second;
            // Only the closest range counts: value 3 against ranges 5 to 9 and 0 to 0 has gaps 2
            // and 3, so the deficit grows by 2.
            std::int64_t nearest = INT64_MAX;
            for (Interval range : test->holds)
                nearest =
                    std::min(nearest, value < range.lowest ? range.lowest - value : value - range.highest);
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
    // A new stamp forgets the previous call's ranks without clearing the table. When the counter
    // wraps to 0, old stamps could match again, so they are wiped and counting restarts at 1; 0
    // stays the mark of an unused slot.
    if (++_stamp == 0) {
        std::fill(_knownStamps.begin(), _knownStamps.end(), 0);
        _stamp = 1;
    }
    auto knownAt = [&](std::size_t at, std::uint32_t overrides) -> Rank& {
        // One row of vertices per override set: with 10 vertices, set 2 and vertex 3 share slot
        // 23. The table grows as sets are added, so a reference from an earlier call may dangle
        // after the next one.
        const std::size_t index = overrides * vertices.size() + at;
        if (index >= _known.size()) {
            _known.resize(_overrideSets.size() * vertices.size());
            _knownStamps.resize(_known.size(), 0);
        }
        if (_knownStamps[index] != _stamp) {
            _knownStamps[index] = _stamp;
            _known[index] = none;
        }
        return _known[index];
    };
    auto& queue = _queue;
    queue.clear();
    // The heap functions bring the greatest item to the front, so the reversed comparison makes
    // the least rank come out first.
    const auto later = [](const RankItem& a, const RankItem& b) { return a > b; };
    knownAt(vertex, 0) = Rank{0, 0, 0};
    queue.push_back(RankItem{Rank{0, 0, 0}, static_cast<std::uint32_t>(vertex), 0});
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), later);
        const auto [rank, at, overrides] = queue.back();
        queue.pop_back();
        // An improved place is pushed again instead of being moved in the heap, so an entry worse
        // than the recorded rank is stale.
        if (knownAt(at, overrides) < rank || !(rank < best))
            continue;
        if (_goal.IsGoalVertex(at)) {
            best = rank;
            continue;
        }
        // Every step costs at least one, and no way from a place gets there in fewer steps
        // than its distance: what cannot end below the best is not followed.
        if (!(add(rank, Rank{0, 0, 1}) < best))
            continue;
        for (std::size_t r = _rankEdgesFrom[at]; r < _rankEdgesFrom[at + 1]; ++r) {
            const auto [e, to, achieves] = _rankEdges[r];
            const auto step = cost(e, *_edgeTests[e], _overrideSets[overrides]);
            if (!step)
                continue;
            const Rank next = add(rank, *step);
            // An edge marked as achieving counts as an arrival when taken, whether or not its end
            // vertex is a goal.
            if (achieves && next < best)
                best = next;
            if (!(add(next, Rank{0, 0, _toTarget[to]}) < best))
                continue;
            // This has to run before knownAt, which sizes its table by the number of override sets
            // and would not yet cover a new one.
            const std::uint32_t after = OverridesAfter(overrides, e);
            Rank& there = knownAt(to, after);
            if (next < there) {
                there = next;
                queue.push_back(RankItem{next, static_cast<std::uint32_t>(to), after});
                std::push_heap(queue.begin(), queue.end(), later);
            }
        }
    }
    return best;
}

// Both intervals include their ends: a range of 5 to 9 meets a reachable 0 to 5, but not 0 to 4. A
// test without ranges is never met.
bool Analysis::Meets(const Test& test, Interval reachable) {
    return std::any_of(test.holds.begin(), test.holds.end(), [&](Interval range) {
        return range.lowest <= reachable.highest && reachable.lowest <= range.highest;
    });
}

std::int64_t Analysis::Deficit(const Test& test, std::int64_t value) {
    std::int64_t nearest = INT64_MAX;
    for (Interval range : test.holds)
        nearest = std::min(nearest, value < range.lowest ? range.lowest - value : value - range.highest);
    return nearest == INT64_MAX ? 0 : nearest;
}

// Gives the extra unmet tests and deficit behind meeting the test, or nothing if it cannot be met.
// Only facts are looked into further, and only one level deep: the inner call passes deeper as
// false, so setters that depend on each other cannot recurse endlessly.
std::optional<std::pair<std::size_t, std::int64_t>>
Analysis::MeetCost(std::size_t e, const Test& test, std::size_t vertex, std::int64_t value,
                   const GameState& state, std::vector<std::int64_t>& values, bool deeper) const {
    if (!Meets(test, ReachableAt(e, test, vertex, value)))
        return std::nullopt;
    if (!deeper || !_model.Variables()[test.variable].IsFact())
        return std::pair<std::size_t, std::int64_t>{0, 0};
    const Edge& edge = _model.Edges()[e];
    std::optional<std::pair<std::size_t, std::int64_t>> best;
    // A fact is 0 or 1, so an unmet test needs the other value, 1 - value. The setter must lie on
    // a way from the vertex to the start of the edge.
    for (std::size_t s : SettersOf(test.variable, 1 - value)) {
        const Edge& setter = _model.Edges()[s];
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
        // Pairs compare by unmet count first, then by deficit, so {1, 9} beats {2, 0}. With no
        // open setter the result stays empty and the caller closes the edge.
        if (open && (!best || cost < *best))
            best = cost;
    }
    return best;
}

// Scans all edges once per key and keeps the list. The key holds only whether value is non-zero,
// so callers must pass 0 or 1; variable 5 with value 1 gives key 11.
const std::vector<std::size_t>& Analysis::SettersOf(std::size_t variable, std::int64_t value) const {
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
        // A change made on entering a vertex belongs to the edges leading there, except edges that
        // stay, whose entry changes are not counted.
        if (sets(edge.step) || (edge.kind != Edge::Kind::Stay && sets(_model.Vertices()[edge.to].entry)))
            setters.push_back(s);
    }
    return _setters.emplace(key, std::move(setters)).first->second;
}

Interval Analysis::ReachableAt(std::size_t e, const Test& test, std::size_t vertex,
                               std::int64_t value) const {
    const Edge& edge = _model.Edges()[e];
    if (_betweenAt.empty())
        _betweenAt.resize(_model.Edges().size());
    auto& atEdge = _betweenAt[e];
    auto known = std::find_if(atEdge.begin(), atEdge.end(),
                              [&](const auto& entry) { return entry.first == test.variable; });
    if (known == atEdge.end())
        known = atEdge.emplace(atEdge.end(), test.variable, &_between.To(edge.from, test.variable));
    const auto& movement = (*known->second)[vertex];
    // Without a recorded movement nothing narrows the value, so the variable's whole domain counts
    // as reachable.
    if (!movement)
        return _model.Variables()[test.variable].domain;
    StoryModel::Movement through = *movement;
    for (const auto& change : edge.step.changes) {
        if (change.variable != test.variable)
            continue;
        // An Add of -2 to 3 raises the possible rise by 3 and the possible fall by 2. Set values
        // are kept as one enclosing interval, so 2 to 4 joined by 7 becomes 2 to 7.
        if (change.kind == Change::Kind::Add) {
            through.rise += std::max<std::int64_t>(0, change.high);
            through.fall += std::max<std::int64_t>(0, -change.low);
        } else if (change.kind == Change::Kind::Set || change.kind == Change::Kind::MaybeSet) {
            through.sets = through.sets.Empty() ? Interval::Point(change.low)
                                                : Interval{std::min(through.sets.lowest, change.low),
                                                           std::max(through.sets.highest, change.low)};
        } else {
            through.any = true;
        }
    }
    return _model.Reachable(through, test.variable, value);
}

// Merges the edge's sets into the current ones and returns the number of the result, which is its
// index in _overrideSets. Entries stay sorted by variable, and the edge's value wins: {2:1, 7:0}
// followed by {7:1} gives {2:1, 7:1}. Equal sets share one number, so ways that end in the same
// values meet in one search place.
std::uint32_t Analysis::OverridesAfter(std::uint32_t current, std::size_t edge) const {
    const Overrides& sets = _edgeSets[edge];
    if (sets.empty())
        return current;
    std::vector<std::uint32_t>& after = _overridesAfter[edge];
    if (current < after.size() && after[current] != NoOverrides)
        return after[current];
    Overrides merged = _overrideSets[current];
    for (const auto& set : sets) {
        auto at =
            std::lower_bound(merged.begin(), merged.end(), set.first,
                             [](const auto& entry, std::size_t variable) { return entry.first < variable; });
        if (at != merged.end() && at->first == set.first)
            at->second = set.second;
        else
            merged.insert(at, set);
    }
    auto [found, added] = _overrideIds.try_emplace(merged, static_cast<std::uint32_t>(_overrideSets.size()));
    if (added)
        _overrideSets.push_back(std::move(merged));
    if (after.size() <= current)
        after.resize(current + 1, NoOverrides);
    after[current] = found->second;
    return found->second;
}

} // namespace Quietwick::Tools::Explore
