/*
 * Tries to prove a goal out of reach by walking a shrunken game whose states hold a place, a few
 * numbers, and bit masks for facts and taken steps. The constructor picks what to track; Refutes
 * then walks depth first, with Across testing a step through Passes, applying it through Apply and
 * entering the far end through Enter. A false from Apply, Enter or Across means a change that
 * cannot be followed, not a refused step, and makes Refutes give up. Visited states and gate
 * maxima stay in the object, so one object serves one call of Refutes.
 */
#include "Explorer/ReducedSearch.h"

#include "Common/ReportText.h"

#include <algorithm>

namespace Quietwick::Tools::Explore {

using Core::GameState;

ReducedSearch::ReducedSearch(const StoryModel& model, const Goal& goal, std::vector<std::size_t> seeds)
    : _model(model), _goal(goal) {
    // The goal's own variable goes first so that it gets a slot before the seeds can use up the
    // limits; without a slot for it Refutes gives up at once.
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
            // Only a successful Track counts as growth, so the loop ends at the latest when the
            // slots run out. If a step that sets the goal tests B, B is tracked here and the steps
            // that change B are then looked at too. A test left untracked counts as holding, which
            // can add paths but not remove them.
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
        // Each key becomes one bit of State::keys, numbered 0 to 62. A keyed step left without a
        // bit may be repeated, which again only adds paths.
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

// False means that nothing was proved: no tracked variable, a change that cannot be followed, too
// many states, or the goal reached. The two outputs are written only when the walk runs dry and
// the result is true.
bool ReducedSearch::Refutes(std::size_t cap, std::string& reason, std::size_t& states) {
    if (_model.NightsMove() || _numbers.size() + _facts.size() == 0 ||
        (_goal.variable && Slot(*_goal.variable) < 0))
        return false;
    State start;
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
        // Tested when a state is taken off the stack, so the start is covered as well as what
        // follows from it.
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
    reason = "no path of the game reduced to " + tracked + " gets there (" + Thousands(states) + " states)";
    std::string highs;
    for (const auto& [where, range] : _atGates)
        for (std::size_t i = 0; i < _numbers.size(); ++i) {
            // A replayed night's places say the same.
            const std::string high = _model.Variables()[_numbers[i]].Name() + " at most " +
                                     std::to_string(range[i]) + " at " + _model.Vertices()[where].event->id;
            // The length is tested before appending, so the text can pass 400 characters by one
            // entry.
            if (highs.size() < 400 && highs.find(high) == std::string::npos)
                highs += std::string(highs.empty() ? "" : ", ") + high;
        }
    if (!highs.empty())
        reason += ": " + highs;
    return true;
}

// Facts share one 64-bit mask and are held to 48; numbers fill the fixed array of a state. False
// leaves the variable untracked.
bool ReducedSearch::Track(std::size_t variable) {
    const Variable& info = _model.Variables()[variable];
    if (info.IsFact() ? _facts.size() >= 48 : _numbers.size() >= MaxNumbers)
        return false;
    (info.IsFact() ? _facts : _numbers).push_back(variable);
    return true;
}

// Numbers take slots from 0 and facts from 1000, so the slot alone tells Value and Assign where to
// look: the sixth fact has slot 1005 and lives in bit 5. An untracked variable gives -1, which
// callers must rule out before using it.
int ReducedSearch::Slot(std::size_t variable) const {
    if (auto found = std::find(_numbers.begin(), _numbers.end(), variable); found != _numbers.end())
        return static_cast<int>(found - _numbers.begin());
    if (auto found = std::find(_facts.begin(), _facts.end(), variable); found != _facts.end())
        return 1000 + static_cast<int>(found - _facts.begin());
    return -1;
}

std::int64_t ReducedSearch::Value(const State& state, int slot) const {
    return slot >= 1000 ? (state.facts >> (slot - 1000) & 1) : state.values[static_cast<std::size_t>(slot)];
}

void ReducedSearch::Assign(State& state, int slot, std::int64_t value) const {
    if (slot >= 1000) {
        const std::uint64_t bit = std::uint64_t{1} << (slot - 1000);
        state.facts = value ? state.facts | bit : state.facts & ~bit;
    } else {
        state.values[static_cast<std::size_t>(slot)] = static_cast<std::int32_t>(value);
    }
}

bool ReducedSearch::Passes(const State& state, const StepModel& step) const {
    if (step.closed)
        return false;
    // A step whose bit is set was already taken on this path and is closed to it from then on.
    if (auto key = _keys.find(step.key); key != _keys.end() && (state.keys >> key->second & 1))
        return false;
    for (const auto& test : step.tests) {
        const int slot = Slot(test.variable);
        if (test.kind == Test::Kind::Compare && slot >= 0 && !test.HoldsFor(Value(state, slot)))
            return false;
    }
    return true;
}

// Works on a growing set of outcomes: two changes with two outcomes each can turn one state into
// four. On false nothing has been added to the output.
bool ReducedSearch::Apply(const State& state, const StepModel& step, std::vector<State>& into) const {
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
                // Clamping can make outcomes meet. From 4 in a domain of 0 to 5, adding 1 or 3
                // gives 5 both times, and the second is dropped.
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

// A refused entry returns true and adds no state, so the path simply ends there.
bool ReducedSearch::Enter(const State& state, const StepModel& entry, std::vector<State>& into) const {
    if (entry.closed)
        return true;
    for (const auto& test : entry.tests) {
        const int slot = Slot(test.variable);
        if (test.kind == Test::Kind::Compare && slot >= 0 && !test.HoldsFor(Value(state, slot)))
            return true;
    }
    // The tests above still apply on a repeated entry; only the changes are skipped.
    if (auto key = _keys.find(entry.key); key != _keys.end() && (state.keys >> key->second & 1)) {
        into.push_back(state);
        return true;
    }
    return Apply(state, entry, into);
}

bool ReducedSearch::Across(const State& state, const Edge& edge, std::vector<State>& into) {
    // Noted before the step is tested, so the maxima include states that the gate turns away.
    if (IntoGoal(edge))
        Note(state);
    if (!Passes(state, edge.step))
        return true;
    std::vector<State> stepped;
    if (!Apply(state, edge.step, stepped))
        return false;
    for (auto& at : stepped) {
        at.vertex = static_cast<std::uint32_t>(edge.to);
        // A step that stays put does not enter the node again, so the entry's tests and changes
        // are passed over.
        if (edge.kind == Edge::Kind::Stay) {
            into.push_back(std::move(at));
            continue;
        }
        if (!Enter(at, _model.Vertices()[edge.to].entry, into))
            return false;
    }
    return true;
}

// For a variable goal the way in may be the step itself or the entry of the node it leads to.
bool ReducedSearch::IntoGoal(const Edge& edge) const {
    if (_goal.vertex)
        return _goal.IsGoalVertex(edge.to) && edge.kind != Edge::Kind::Stay;
    return _goal.variable &&
           (StepSets(edge.step, *_goal.variable) ||
            (edge.kind != Edge::Kind::Stay && StepSets(_model.Vertices()[edge.to].entry, *_goal.variable)));
}

void ReducedSearch::Note(const State& state) {
    auto [found, added] = _atGates.try_emplace(state.vertex, state.values);
    // Each number keeps its own maximum, so (3, 7) followed by (5, 2) gives (5, 7), which no
    // single state need have held.
    if (!added)
        for (std::size_t i = 0; i < _numbers.size(); ++i)
            found->second[i] = std::max(found->second[i], state.values[i]);
}

bool ReducedSearch::Reached(const State& state) const {
    if (_goal.vertex)
        return _goal.IsGoalVertex(state.vertex);
    // Relies on the check at the top of Refutes that the goal's variable has a slot.
    return _goal.variable && Value(state, Slot(*_goal.variable)) != 0;
}

} // namespace Quietwick::Tools::Explore
