/*
 * Turns conditions and effects into tests and changes on integer variables by observing how
 * answers and values differ when one variable of a normalized new state is altered. ModelStep is
 * the way in: it sends each condition through ModelTest and each effect through ModelEffect, and
 * marks the step closed when one of them can never succeed. Both may add variables to the model as
 * they meet new ids, so they are not const. CanWithholdAll works on finished tests and searches
 * for values that block a whole set of offers.
 */
#include "Base/Text.h"
#include "Common/StateReferences.h"
#include "Core/GameStateMarkers.h"
#include "Explorer/StoryModel.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/EffectExecutor.h"

#include <algorithm>
#include <functional>

// Requirements and effects as the model holds them: found by asking the game's evaluator
// and executor on probe states.
namespace Quietwick::Tools {

namespace {

using Core::GameState;
using Narrative::ConditionData;
using Narrative::EffectData;

// The state field or list entry a variable stands for, writable for probes.
void Assign(GameState& state, const Variable& variable, std::int64_t value) {
    // The state holds 32-bit numbers, so a probe value must fit in one.
    const auto number = static_cast<std::int32_t>(value);
    switch (variable.kind) {
    case VariableKind::Money:
        state.money = number;
        break;
    case VariableKind::Sanity:
        state.sanity = number;
        break;
    case VariableKind::Anomaly:
        state.anomaly = number;
        break;
    case VariableKind::Night:
        state.currentNight = number;
        break;
    case VariableKind::Relation:
        state.SetRelation(variable.id, number);
        break;
    default: {
        // The lists must stand in the order of VariableKind from Flag onwards, as the kind's
        // distance from Flag picks the entry. A kind moved or added between them would make probes
        // write to the wrong list.
        Core::IdList* lists[] = {&state.flags, &state.equipment, &state.unlockedClues, &state.unlockedEndings,
                                 &state.executedActions};
        Core::IdList& list = *lists[static_cast<int>(variable.kind) - static_cast<int>(VariableKind::Flag)];
        // For a list, the value means presence: nonzero puts the id in, zero takes it out.
        if (value != 0)
            list.AddUnique(variable.id);
        else
            list.RemoveValue(variable.id);
    }
    }
}

// The values a probe tries first: a comparison's answer can only change next to the
// number it names, or at the ends of the domain.
std::vector<std::int64_t> ProbeValues(Interval domain, const std::string& value) {
    // The first five places are fixed, and ModelEffect reads the fifth as a middle value with room
    // on both sides. A domain of [0,100] gives 0, 1, 99, 100 and 50; the cap of 10000 keeps the
    // middle of a huge domain modest.
    std::vector<std::int64_t> values{domain.lowest, domain.lowest + 1, domain.highest - 1, domain.highest,
                                     (domain.lowest + std::min<std::int64_t>(domain.highest, 10000)) / 2};
    // Neighbours outside the domain are left out: for 100 in [0,100], 99 and 100 are added and 101
    // is not.
    if (auto number = Base::Text::TryParseInt32(value))
        for (std::int64_t near :
             {std::int64_t{*number} - 1, std::int64_t{*number}, std::int64_t{*number} + 1})
            if (domain.Contains(near))
                values.push_back(near);
    return values;
}

} // namespace

// Never and Failing both answer false, as does a Compare without ranges.
bool Test::HoldsFor(std::int64_t value) const {
    switch (kind) {
    case Kind::Always:
        return true;
    case Kind::Compare:
        return std::any_of(holds.begin(), holds.end(), [&](Interval range) { return range.Contains(value); });
    default:
        return false;
    }
}

// Looks for the one variable that the condition reads, trying the built-in numbers, then the
// relations and then the listed facts, and stops at the first found. Errors are kept in the test
// and not thrown.
Test StoryModel::ModelTest(const std::optional<ConditionData>& condition) {
    Test test;
    if (!condition) {
        test.kind = Test::Kind::Failing;
        test.error = "条件不能为空。";
        return test;
    }
    test.text = condition->target + " " + condition->operation + " " + condition->value;
    GameState base;
    base.Normalize();
    bool result = false;
    // Besides catching conditions that cannot be evaluated, this gives the answer on the unaltered
    // state, which reads compares its probes with.
    if (!Narrative::ConditionEvaluator::TryEvaluate(&*condition, &base, result, test.error)) {
        test.kind = Test::Kind::Failing;
        return test;
    }
    // The answer for every value of the variable, kept as the ranges where it holds.
    auto sweep = [&](std::size_t index) {
        const Variable& variable = _variables[index];
        const Interval domain = variable.domain;
        // The night has no end of its own; a story has far fewer nights than this.
        const std::int64_t last = variable.kind == VariableKind::Night ? 1000 : domain.highest;
        test.kind = Test::Kind::Compare;
        test.variable = index;
        // Values that hold in a row extend the last range, and a break starts a new one: answers
        // true at 0, 1, 2, 4 and 5 give [0,2] and [4,5]. A value the evaluator cannot answer for
        // counts as not holding.
        for (std::int64_t value = domain.lowest; value <= last; ++value) {
            GameState probe = base;
            Assign(probe, variable, value);
            if (!Evaluate(*condition, probe).value_or(false))
                continue;
            if (!test.holds.empty() && test.holds.back().highest == value - 1)
                test.holds.back().highest = value;
            else
                test.holds.push_back(Interval::Point(value));
        }
        // Beyond the last value probed every comparison answers as at it.
        if (!test.holds.empty() && test.holds.back().highest == last)
            test.holds.back().highest = domain.highest;
    };
    auto reads = [&](std::size_t index) {
        // A single differing answer proves that the variable matters. A failed evaluation differs
        // from both true and false, so it counts too.
        for (std::int64_t value : ProbeValues(_variables[index].domain, condition->value)) {
            GameState probe = base;
            Assign(probe, _variables[index], value);
            if (Evaluate(*condition, probe) != result)
                return true;
        }
        return false;
    };
    for (auto kind :
         {VariableKind::Money, VariableKind::Sanity, VariableKind::Anomaly, VariableKind::Night}) {
        // These four variables sit in _variables at the number of their kind, so the kind serves
        // as the index.
        const std::size_t index = static_cast<std::size_t>(kind);
        if (reads(index)) {
            sweep(index);
            return test;
        }
    }
    const auto references = FindReferences(*condition);
    for (const auto& guest : references.relations) {
        const std::size_t index = AddVariable(VariableKind::Relation, guest);
        if (reads(index)) {
            sweep(index);
            return test;
        }
    }
    const std::pair<VariableKind, const std::vector<std::string>*> facts[] = {
        {VariableKind::Flag, &references.flags},
        {VariableKind::Equipment, &references.equipment},
        {VariableKind::Clue, &references.clues},
        {VariableKind::Ending, &references.endings},
        {VariableKind::Executed, &references.executed}};
    for (const auto& [kind, ids] : facts)
        if (!ids->empty()) {
            // A fact needs no check by reads: the id found is swept at once, and if the condition
            // holds for neither presence nor absence the test is a Compare with no ranges.
            sweep(AddVariable(kind, ids->front()));
            return test;
        }
    // No variable was seen to matter, so the answer on the unaltered state stands for all states.
    test.kind = result ? Test::Kind::Always : Test::Kind::Never;
    return test;
}

// Runs the effect on copies of a normalized state and records the differences. An effect that
// fails gives a list with one Failing change and nothing else.
std::vector<Change> StoryModel::ModelEffect(const std::optional<EffectData>& effect) {
    std::vector<Change> changes;
    auto fail = [&](std::string error) {
        Change change;
        change.kind = Change::Kind::Failing;
        change.error = std::move(error);
        return std::vector<Change>{change};
    };
    if (!effect)
        return fail("效果不能为空。");
    GameState base;
    base.Normalize();
    {
        GameState probe = base;
        auto applied = Narrative::EffectExecutor::Execute(&*effect, &probe);
        if (!applied.Success())
            return fail(applied.Error());
    }
    const auto references = FindReferences(*effect);
    // How the effect maps each value of a number: an amount added, a value set, or
    // something else.
    auto number = [&](std::size_t index) {
        const Variable& variable = _variables[index];
        const Interval domain = variable.domain;
        std::vector<std::int64_t> values = ProbeValues(domain, "");
        std::vector<std::int64_t> results;
        for (std::int64_t value : values) {
            GameState probe = base;
            Assign(probe, variable, value);
            Narrative::EffectExecutor::Execute(&*effect, &probe);
            results.push_back(ValueOf(index, probe));
        }
        // An effect that leaves each probe value as it was does not touch this number, so no
        // change is recorded.
        if (results == values)
            return;
        Change change;
        change.variable = index;
        // Equal results mean that the start did not matter. An amount as wide as the domain also
        // ends here: adding 100 in [0,100] brings every probe to 100, which a Set describes just
        // as well.
        if (std::all_of(results.begin(), results.end(), [&](auto result) { return result == results[0]; })) {
            change.kind = Change::Kind::Set;
            change.low = change.high = results[0];
        } else {
            // The middle value shows the amount, since the ends may be clamped. Adding 5 in
            // [0,100] turns 0, 1, 99, 100 and 50 into 5, 6, 100, 100 and 55, so the amount is 5
            // and every probe agrees. Doubling turns 0 into 0 and 50 into 100; the amount of 50
            // then fails at 0 and the change becomes Any.
            const std::int64_t amount = results[4] - values[4];
            change.low = change.high = amount;
            for (std::size_t i = 0; i < values.size(); ++i)
                if (results[i] != std::clamp(values[i] + amount, domain.lowest, domain.highest))
                    change.kind = Change::Kind::Any;
        }
        changes.push_back(change);
    };
    for (auto kind : {VariableKind::Money, VariableKind::Sanity, VariableKind::Anomaly})
        number(static_cast<std::size_t>(kind));
    // The night is not measured by probes: an effect that changes it leaves it free within its
    // domain, and _nightsMove records this for the whole model.
    if (references.changesNight) {
        _nightsMove = true;
        Change change;
        change.kind = Change::Kind::Any;
        change.variable = static_cast<std::size_t>(VariableKind::Night);
        changes.push_back(change);
    }
    for (const auto& guest : references.relations)
        number(AddVariable(VariableKind::Relation, guest));
    const std::pair<VariableKind, const std::vector<std::string>*> facts[] = {
        {VariableKind::Flag, &references.flags},
        {VariableKind::Equipment, &references.equipment},
        {VariableKind::Clue, &references.clues},
        {VariableKind::Ending, &references.endings},
        {VariableKind::Executed, &references.executed}};
    for (const auto& [kind, ids] : facts)
        for (const auto& id : *ids) {
            const std::size_t index = AddVariable(kind, id);
            GameState probe = base;
            Narrative::EffectExecutor::Execute(&*effect, &probe);
            Change change;
            change.kind = Change::Kind::Set;
            change.variable = index;
            // Presence after the effect decides the value: an id that is in its list gives a Set
            // to 1, an absent one a Set to 0.
            change.low = change.high = ValueOf(index, probe) != 0 ? 1 : 0;
            changes.push_back(change);
        }
    return changes;
}

// Modelling goes on after the step is found closed, so the tests and changes hold every error. The
// changes keep the order of the effects, which matters because the bounds apply them one after
// another.
StepModel StoryModel::ModelStep(const Narrative::ConditionList& conditions,
                                const Narrative::EffectList& effects, std::string key) {
    StepModel step;
    step.key = std::move(key);
    for (const auto& condition : conditions) {
        step.tests.push_back(ModelTest(condition));
        const auto kind = step.tests.back().kind;
        step.closed = step.closed || kind == Test::Kind::Never || kind == Test::Kind::Failing;
    }
    for (const auto& effect : effects) {
        auto changes = ModelEffect(effect);
        for (auto& change : changes) {
            step.closed = step.closed || change.kind == Change::Kind::Failing;
            step.changes.push_back(std::move(change));
        }
    }
    return step;
}

// Asks whether some choice of values makes each offer fail at least one test. Variables are chosen
// freely within their domains, whether or not play could bring those values together. With no
// offers at all the answer is true.
bool StoryModel::CanWithholdAll(const std::vector<std::vector<Test>>& offers) const {
    // The values worth trying: each variable's ends and both sides of every boundary of
    // the requirements; between them every requirement answers alike.
    std::vector<std::size_t> variables;
    std::vector<std::vector<std::int64_t>> candidates;
    for (const auto& tests : offers) {
        // An offer with no tests, or with only Always tests, is available in every state, so the
        // search is settled.
        const bool open = std::all_of(tests.begin(), tests.end(),
                                      [](const Test& test) { return test.kind == Test::Kind::Always; });
        if (open)
            return false;
        for (const auto& test : tests) {
            if (test.kind != Test::Kind::Compare)
                continue;
            auto found = std::find(variables.begin(), variables.end(), test.variable);
            if (found == variables.end()) {
                variables.push_back(test.variable);
                const Interval domain = _variables[test.variable].domain;
                candidates.push_back({domain.lowest, domain.highest});
                // The push_back may have moved the vector's storage, so the iterator is taken
                // afresh.
                found = variables.end() - 1;
            }
            auto& values = candidates[static_cast<std::size_t>(found - variables.begin())];
            const Interval domain = _variables[test.variable].domain;
            // A range of [3,7] in a domain of [0,10] adds 2, 3, 7 and 8 to the ends 0 and 10.
            // Values between two neighbouring boundaries answer alike, so trying more would change
            // nothing.
            for (Interval range : test.holds)
                for (std::int64_t value : {range.lowest - 1, range.lowest, range.highest, range.highest + 1})
                    if (domain.Contains(value) &&
                        std::find(values.begin(), values.end(), value) == values.end())
                        values.push_back(value);
        }
    }
    std::size_t combinations = 1;
    // Stops at the first product above 65536, long before it could overflow. Six variables with
    // six values each give 46656 and are tried; a seventh gives 279936 and is not.
    for (const auto& values : candidates)
        if ((combinations *= values.size()) > (1u << 16))
            return true; // too many to try: it may
    std::vector<std::int64_t> assignment(variables.size());
    auto withheld = [&] {
        return std::all_of(offers.begin(), offers.end(), [&](const std::vector<Test>& tests) {
            return std::any_of(tests.begin(), tests.end(), [&](const Test& test) {
                if (test.kind != Test::Kind::Compare)
                    return test.kind != Test::Kind::Always;
                // The lookup succeeds for every Compare test, because the loop above collected the
                // variables of the same offers.
                const auto at =
                    std::find(variables.begin(), variables.end(), test.variable) - variables.begin();
                return !test.HoldsFor(assignment[static_cast<std::size_t>(at)]);
            });
        });
    };
    // Fixes one variable per level and judges only full assignments. Each level overwrites its own
    // slot, so nothing needs undoing on the way back, and the first assignment that withholds
    // everything ends the search.
    std::function<bool(std::size_t)> search = [&](std::size_t depth) {
        if (depth == variables.size())
            return withheld();
        for (std::int64_t value : candidates[depth]) {
            assignment[depth] = value;
            if (search(depth + 1))
                return true;
        }
        return false;
    };
    return search(0);
}

} // namespace Quietwick::Tools
