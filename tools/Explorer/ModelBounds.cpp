/*
 * Does interval arithmetic over a graph of places, with one interval per variable in each box and
 * a mark for whether the box can be reached. Across carries a box forwards over an edge, and
 * Before carries a need backwards by undoing the same phases in reverse. Cyclic components are not
 * iterated: Summarize and SummarizeBefore widen a box by all the changes inside one at once.
 * RunForward walks the components in rising number and joins what arrives at each place, while
 * FindMovements and MovementTo walk them in falling number and total up rises, falls and set
 * values.
 */
#include "Explorer/StoryModel.h"

#include <algorithm>
#include <functional>

// The static bounds: what can hold at each place (boxes of intervals, forwards from a new
// game and backwards from a need), and how far each variable can still move.
namespace Quietwick::Tools {

namespace {

using Core::GameState;

// Stands for no limit. It lies far beyond 32-bit numbers, yet sums and differences of a few such
// values stay well inside 64 bits.
constexpr std::int64_t Unbounded = std::int64_t{1} << 40;

// Ranges that do not overlap give a lowest above the highest, as [0,2] and [5,9] give [5,2], so
// the ends mean nothing until Empty has been asked.
Interval Intersect(Interval a, Interval b) {
    return {std::max(a.lowest, b.lowest), std::min(a.highest, b.highest)};
}

// An empty interval adds nothing and is passed over before its ends can stretch the result. A gap
// between the two is filled in: [0,2] and [8,9] give [0,9], which admits extra values but loses
// none.
Interval HullOf(Interval a, Interval b) {
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.lowest, b.lowest), std::max(a.highest, b.highest)};
}

// Moves each end into the domain on its own, so a range wholly outside becomes the nearest end
// instead of empty: [104,110] in [0,100] becomes [100,100]. Intersect would lose it.
Interval Clamp(Interval value, Interval domain) {
    return {std::clamp(value.lowest, domain.lowest, domain.highest),
            std::clamp(value.highest, domain.lowest, domain.highest)};
}

} // namespace

Box StoryModel::Full() const {
    Box box;
    box.reachable = true;
    for (const auto& variable : _variables)
        box.values.push_back(variable.domain);
    return box;
}

// Reads each variable out of a normalized new state in the order of _variables, because box values
// are indexed by variable number.
Box StoryModel::Initial() const {
    GameState state;
    state.Normalize();
    Box box;
    box.reachable = true;
    for (std::size_t i = 0; i < _variables.size(); ++i)
        box.values.push_back(Interval::Point(ValueOf(i, state)));
    return box;
}

// An unreachable box counts as nothing and may hold no values at all, so both checks must come
// before the loop that indexes them.
void StoryModel::Hull(Box& into, const Box& other) {
    if (!other.reachable)
        return;
    if (!into.reachable) {
        into = other;
        return;
    }
    for (std::size_t i = 0; i < into.values.size(); ++i)
        into.values[i] = HullOf(into.values[i], other.values[i]);
}

// Narrows the box test by test and returns false once no value is left. After that only the
// reachable mark counts, since the values may be half narrowed.
bool StoryModel::Filter(Box& box, const std::vector<Test>& tests) const {
    if (!box.reachable)
        return false;
    for (const auto& test : tests) {
        if (test.kind == Test::Kind::Always)
            continue;
        if (test.kind != Test::Kind::Compare) {
            box.reachable = false;
            return false;
        }
        // Starts empty and gathers the part of each accepted range that the box allows. With the
        // box at [1,9] and ranges [0,2] and [8,10], the parts [1,2] and [8,9] join to [1,9];
        // losing the gap only loosens the bound.
        Interval kept;
        for (Interval range : test.holds)
            kept = HullOf(kept, Intersect(range, box.values[test.variable]));
        box.values[test.variable] = kept;
        if (kept.Empty()) {
            box.reachable = false;
            return false;
        }
    }
    return true;
}

// Runs the changes in list order, each on what the one before left, so a Set followed by an Add
// differs from the reverse.
void StoryModel::Apply(Box& box, const std::vector<Change>& changes) const {
    if (!box.reachable)
        return;
    for (const auto& change : changes) {
        if (change.kind == Change::Kind::Failing) {
            box.reachable = false;
            return;
        }
        Interval& value = box.values[change.variable];
        const Interval domain = _variables[change.variable].domain;
        switch (change.kind) {
        case Change::Kind::Add:
            // Low and high bound the amount, so each moves its own end: [0,10] with an amount from
            // -3 to 5 gives [-3,15], held to [0,15] in a domain of [0,100].
            value = Clamp({value.lowest + change.low, value.highest + change.high}, domain);
            break;
        case Change::Kind::Set:
            value = Interval::Point(change.low);
            break;
        case Change::Kind::MaybeSet:
            // The set may not happen, so the old values stay possible beside the new one.
            value = HullOf(value, Interval::Point(change.low));
            break;
        default:
            value = domain;
        }
    }
}

// Follows the order of a move: the edge's tests and changes, then the entry tests and changes of
// the place arrived at, so the entry tests see numbers the edge has already moved. A Stay edge
// runs no entry. A closed step or a failed test gives an unreachable box.
Box StoryModel::Across(const Box& from, const Edge& edge) const {
    Box box = from;
    if (edge.step.closed || !Filter(box, edge.step.tests))
        return Box{};
    Apply(box, edge.step.changes);
    if (edge.kind == Edge::Kind::Stay)
        return box;
    const StepModel& entry = _vertices[edge.to].entry;
    if (entry.closed || !Filter(box, entry.tests))
        return Box{};
    Apply(box, entry.changes);
    return box;
}

// Testing alters no value, so what must hold before is the need itself, cut down to what passes.
Box StoryModel::BeforeFilter(const std::vector<Test>& tests, const Box& need) const {
    Box box = need;
    Filter(box, tests);
    return box;
}

// Undoes the changes from last to first, turning the values needed afterwards into those that
// could lead there. One change that cannot lead to the need makes the whole box unreachable.
Box StoryModel::BeforeChanges(const std::vector<Change>& changes, const Box& need) const {
    Box box = need;
    if (!box.reachable)
        return box;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        if (change->kind == Change::Kind::Failing)
            return Box{};
        Interval& value = box.values[change->variable];
        const Interval domain = _variables[change->variable].domain;
        switch (change->kind) {
        case Change::Kind::Add: {
            // A sum beyond the domain is clamped onto its end, so needing an end
            // accepts every value past it.
            const std::int64_t lowest = value.lowest <= domain.lowest ? -Unbounded : value.lowest;
            const std::int64_t highest = value.highest >= domain.highest ? Unbounded : value.highest;
            // The widest start pairs the low need with the high amount and the high need with the
            // low one. In a domain of [0,100], needing [5,10] after adding 3 takes [2,7], and
            // needing [90,100] after adding 20 takes [70,100].
            value = Intersect({lowest - change->high, highest - change->low}, domain);
            break;
        }
        case Change::Kind::Set:
            // A set overwrites what was there, so every earlier value will do if the set value is
            // needed, and none if it is not.
            value = value.Contains(change->low) ? domain : Interval{};
            break;
        case Change::Kind::MaybeSet:
            // If the set value does not meet the need, only the case where the set is skipped
            // remains, and the need passes through unchanged.
            if (value.Contains(change->low))
                value = domain;
            break;
        default:
            value = domain;
        }
        if (value.Empty())
            return Box{};
    }
    return box;
}

// The need describes the state after the entry of the place arrived at. Changes are undone before
// the tests that preceded them, since those tests saw the values from before the changes.
Box StoryModel::Before(const Edge& edge, const Box& need) const {
    if (!need.reachable || edge.step.closed)
        return Box{};
    Box box = need;
    if (edge.kind != Edge::Kind::Stay) {
        const StepModel& entry = _vertices[edge.to].entry;
        if (entry.closed)
            return Box{};
        box = BeforeFilter(entry.tests, BeforeChanges(entry.changes, box));
    }
    return BeforeFilter(edge.step.tests, BeforeChanges(edge.step.changes, box));
}

namespace {

// What the steps of a cyclic component can do to each variable, taken at most once each
// and in any order.
struct Reach {
    std::int64_t rise{0};
    // Kept at or below zero, so it is added to a low end; the fall in a Movement is a positive
    // amount instead.
    std::int64_t fall{0};
    std::optional<Interval> sets;
    bool any{false};
};

// Visits the entry changes of the component's places and the changes of edges that stay within it.
// Tests are not looked at, so steps that could not pass them count as well.
template <typename Visit>
void ForEachInternalChange(const StoryModel& model, std::size_t component, Visit visit) {
    for (std::size_t v : model.Components()[component]) {
        const Vertex& vertex = model.Vertices()[v];
        for (const auto& change : vertex.entry.changes)
            visit(change);
        for (std::size_t e : vertex.out) {
            const Edge& edge = model.Edges()[e];
            if (model.Vertices()[edge.to].component == component)
                for (const auto& change : edge.step.changes)
                    visit(change);
        }
    }
}

std::vector<Reach> Reaches(const StoryModel& model, std::size_t component) {
    std::vector<Reach> reaches(model.Variables().size());
    ForEachInternalChange(model, component, [&](const Change& change) {
        Reach& reach = reaches[change.variable];
        switch (change.kind) {
        case Change::Kind::Add:
            // An amount from -2 to 4 can go either way, and adds 4 to the rise and -2 to the fall.
            reach.rise += std::max<std::int64_t>(0, change.high);
            reach.fall += std::min<std::int64_t>(0, change.low);
            break;
        case Change::Kind::Set:
        case Change::Kind::MaybeSet:
            reach.sets = HullOf(reach.sets.value_or(Interval{}), Interval::Point(change.low));
            break;
        default:
            reach.any = true;
        }
    });
    return reaches;
}

} // namespace

Box StoryModel::Summarize(std::size_t component, const Box& in) const {
    if (!in.reachable)
        return in;
    Box box = in;
    const auto reaches = Reaches(*this, component);
    for (std::size_t i = 0; i < box.values.size(); ++i) {
        const Reach& reach = reaches[i];
        const Interval domain = _variables[i].domain;
        if (reach.any) {
            box.values[i] = domain;
            continue;
        }
        // Set values are joined in before the sums, because an amount can still be added after a
        // set. From [10,10] with a set to 0, a rise of 5 and a fall of -3, the hull [0,10] grows
        // to [-3,15], held to [0,15] in [0,100].
        Interval value = box.values[i];
        if (reach.sets)
            value = HullOf(value, *reach.sets);
        box.values[i] = Clamp({value.lowest + reach.fall, value.highest + reach.rise}, domain);
    }
    return box;
}

Box StoryModel::SummarizeBefore(std::size_t component, const Box& need) const {
    if (!need.reachable)
        return need;
    Box box = need;
    const auto reaches = Reaches(*this, component);
    for (std::size_t i = 0; i < box.values.size(); ++i) {
        const Reach& reach = reaches[i];
        const Interval domain = _variables[i].domain;
        Interval& value = box.values[i];
        if (reach.any || (reach.sets && !Intersect(*reach.sets, value).Empty())) {
            value = domain;
            continue;
        }
        const std::int64_t lowest = value.lowest <= domain.lowest ? -Unbounded : value.lowest;
        const std::int64_t highest = value.highest >= domain.highest ? Unbounded : value.highest;
        // A rise helps values below the need and a fall those above it: needing [20,30] with a
        // rise of 5 and a fall of -3 takes [15,33].
        value = Intersect({lowest - reach.rise, highest - reach.fall}, domain);
    }
    return box;
}

void StoryModel::FindMovements() {
    // What each component leads to, its own places included.
    _reaches.assign(_vertices.size(), std::vector<bool>(_vertices.size(), false));
    std::vector<std::vector<bool>> byComponentReach(_components.size(),
                                                    std::vector<bool>(_vertices.size(), false));
    // Relies on edges between components leading to higher numbers, so the row of each component
    // led to is finished before it is merged here.
    for (std::size_t c = _components.size(); c-- > 0;) {
        auto& reach = byComponentReach[c];
        for (std::size_t v : _components[c]) {
            reach[v] = true;
            for (std::size_t e : _vertices[v].out) {
                const std::size_t to = _vertices[_edges[e].to].component;
                if (to != c)
                    for (std::size_t w = 0; w < _vertices.size(); ++w)
                        if (byComponentReach[to][w])
                            reach[w] = true;
            }
        }
    }
    for (std::size_t v = 0; v < _vertices.size(); ++v)
        _reaches[v] = byComponentReach[_vertices[v].component];

    const std::size_t count = _variables.size();
    using Movements = std::vector<Movement>;
    auto of = [&](const std::vector<Change>& changes, Movements& into) {
        for (const auto& change : changes) {
            Movement& movement = into[change.variable];
            switch (change.kind) {
            case Change::Kind::Add:
                movement.rise = std::min(Unbounded, movement.rise + std::max<std::int64_t>(0, change.high));
                // The fall is turned into a positive amount: a change of -3 adds 3. The caps keep
                // long chains of sums from growing past Unbounded.
                movement.fall = std::min(Unbounded, movement.fall + std::max<std::int64_t>(0, -change.low));
                break;
            case Change::Kind::Set:
            case Change::Kind::MaybeSet:
                movement.sets = HullOf(movement.sets, Interval::Point(change.low));
                break;
            default:
                movement.any = true;
            }
        }
    };
    // One stretch followed by another. Rises and falls are summed apart and do not cancel, so the
    // values passed on the way stay covered.
    auto then = [&](Movements& into, const Movements& after) {
        for (std::size_t i = 0; i < count; ++i) {
            into[i].rise = std::min(Unbounded, into[i].rise + after[i].rise);
            into[i].fall = std::min(Unbounded, into[i].fall + after[i].fall);
            into[i].sets = HullOf(into[i].sets, after[i].sets);
            into[i].any = into[i].any || after[i].any;
        }
    };
    // Alternatives of which one is taken: the larger rise and the larger fall are kept, even when
    // they come from different ways.
    auto either = [&](Movements& into, const Movements& other) {
        for (std::size_t i = 0; i < count; ++i) {
            into[i].rise = std::max(into[i].rise, other[i].rise);
            into[i].fall = std::max(into[i].fall, other[i].fall);
            into[i].sets = HullOf(into[i].sets, other[i].sets);
            into[i].any = into[i].any || other[i].any;
        }
    };
    std::vector<Movements> byComponent(_components.size(), Movements(count));
    for (std::size_t c = _components.size(); c-- > 0;) {
        Movements inner(count), exits(count);
        for (std::size_t v : _components[c]) {
            // Entry changes can recur only where a cycle leads back in. Elsewhere a state standing
            // at the place has them behind it.
            if (_cyclic[c])
                of(_vertices[v].entry.changes, inner);
            for (std::size_t e : _vertices[v].out) {
                const Edge& edge = _edges[e];
                if (_vertices[edge.to].component == c) {
                    of(edge.step.changes, inner);
                    continue;
                }
                Movements way(count);
                of(edge.step.changes, way);
                // Arriving in another component runs the entry of the place, so its changes are
                // charged to the way there.
                if (edge.kind != Edge::Kind::Stay)
                    of(_vertices[edge.to].entry.changes, way);
                then(way, byComponent[_vertices[edge.to].component]);
                // If one exit totals a rise of 5 + 2 and another 4 + 6, the exits keep 10.
                either(exits, way);
            }
        }
        then(inner, exits);
        byComponent[c] = std::move(inner);
    }
    _movements.resize(_vertices.size());
    for (std::size_t v = 0; v < _vertices.size(); ++v)
        _movements[v] = byComponent[_vertices[v].component];
}

// Needs FindMovements to have filled _movements, and covers whatever may follow the vertex,
// wherever it leads.
Interval StoryModel::Reachable(std::size_t vertex, std::size_t variable, std::int64_t value) const {
    return Reachable(_movements[vertex][variable], variable, value);
}

// Totals one variable only along ways that end in the target's component. A vertex with no such
// way gets an empty optional, unlike a zero Movement, which means a way exists that does not move
// the variable.
std::vector<std::optional<StoryModel::Movement>> StoryModel::MovementTo(std::size_t target,
                                                                        std::size_t variable) const {
    auto add = [&](Movement& into, const std::vector<Change>& changes) {
        for (const auto& change : changes) {
            if (change.variable != variable)
                continue;
            if (change.kind == Change::Kind::Add) {
                into.rise = std::min(Unbounded, into.rise + std::max<std::int64_t>(0, change.high));
                into.fall = std::min(Unbounded, into.fall + std::max<std::int64_t>(0, -change.low));
            } else if (change.kind == Change::Kind::Set || change.kind == Change::Kind::MaybeSet) {
                into.sets = HullOf(into.sets, Interval::Point(change.low));
            } else {
                into.any = true;
            }
        }
    };
    auto then = [](Movement into, const Movement& after) {
        into.rise = std::min(Unbounded, into.rise + after.rise);
        into.fall = std::min(Unbounded, into.fall + after.fall);
        into.sets = HullOf(into.sets, after.sets);
        into.any = into.any || after.any;
        return into;
    };
    auto either = [](std::optional<Movement>& into, const Movement& other) {
        if (!into) {
            into = other;
            return;
        }
        into->rise = std::max(into->rise, other.rise);
        into->fall = std::max(into->fall, other.fall);
        into->sets = HullOf(into->sets, other.sets);
        into->any = into->any || other.any;
    };
    std::vector<std::optional<Movement>> byComponent(_components.size());
    const std::size_t last = _vertices[target].component;
    // Starts at the target's component, since higher-numbered ones do not lead back to it. Their
    // entries stay empty, so edges into them are skipped below.
    for (std::size_t c = last + 1; c-- > 0;) {
        Movement inner;
        if (_cyclic[c])
            for (std::size_t v : _components[c]) {
                add(inner, _vertices[v].entry.changes);
                for (std::size_t e : _vertices[v].out)
                    if (_vertices[_edges[e].to].component == c)
                        add(inner, _edges[e].step.changes);
            }
        std::optional<Movement> ways;
        // Being in the target's component already counts as a way with nothing left to move; other
        // components gain one only through an edge.
        if (c == last)
            ways = Movement{};
        for (std::size_t v : _components[c])
            for (std::size_t e : _vertices[v].out) {
                const Edge& edge = _edges[e];
                const std::size_t to = _vertices[edge.to].component;
                if (to == c || !byComponent[to])
                    continue;
                Movement way;
                add(way, edge.step.changes);
                if (edge.kind != Edge::Kind::Stay)
                    add(way, _vertices[edge.to].entry.changes);
                either(ways, then(way, *byComponent[to]));
            }
        // Without a way the entry stays empty, which tells lower-numbered components that this one
        // does not lead to the target.
        if (ways)
            byComponent[c] = then(inner, *ways);
    }
    std::vector<std::optional<Movement>> movements(_vertices.size());
    for (std::size_t v = 0; v < _vertices.size(); ++v)
        if (_vertices[v].component <= last)
            movements[v] = byComponent[_vertices[v].component];
    return movements;
}

// With the value at 10, a set to 50, a fall of 4 and a rise of 6, the start [10,50] becomes
// [6,56]. With no set, the empty interval leaves the single value and gives [6,16].
Interval StoryModel::Reachable(const Movement& movement, std::size_t variable, std::int64_t value) const {
    const Interval domain = _variables[variable].domain;
    if (movement.any)
        return domain;
    const Interval start = HullOf(Interval::Point(value), movement.sets);
    return Clamp({start.lowest - movement.fall, start.highest + movement.rise}, domain);
}

// The caller must supply an entry in boxes for each vertex. Components numbered below the start,
// and cyclic ones that nothing arrives at, keep what the caller put there.
void StoryModel::RunForward(std::vector<Box>& boxes, std::size_t startVertex, const Box& atStart) const {
    std::vector<Box> pending(_vertices.size());
    pending[startVertex] = atStart;
    for (std::size_t c = _vertices[startVertex].component; c < _components.size(); ++c) {
        const auto& component = _components[c];
        if (_cyclic[c]) {
            // A state can arrive at one place of a cycle and go on to the others, so all arrivals
            // are joined and every place gets the same summary.
            Box in;
            for (std::size_t v : component)
                Hull(in, pending[v]);
            if (!in.reachable)
                continue;
            const Box summary = Summarize(c, in);
            for (std::size_t v : component)
                boxes[v] = summary;
        } else {
            // A component without a cycle holds a single place, so its arrivals are already its
            // box.
            boxes[component[0]] = pending[component[0]];
        }
        for (std::size_t v : component) {
            if (!boxes[v].reachable)
                continue;
            for (std::size_t e : _vertices[v].out) {
                const Edge& edge = _edges[e];
                // Edges out lead to higher numbers, so pending is complete for a component by the
                // time the loop gets to it.
                if (_vertices[edge.to].component != c)
                    Hull(pending[edge.to], Across(boxes[v], edge));
            }
        }
    }
}

} // namespace Quietwick::Tools
