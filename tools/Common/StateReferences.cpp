/*
 * Finds the ids a requirement or effect touches by experiment. Both FindReferences overloads take
 * likely ids from Candidates and try them on scratch states: a requirement is asked with and
 * without each id, an effect is run and the state compared before and after. ReportedLists ties
 * each id list of the state to its vector in the report, so one loop serves them all; relations
 * and the night are not id lists and are compared separately.
 */
#include "Common/StateReferences.h"

#include "Base/Text.h"
#include "Core/GameStateSchema.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/EffectExecutor.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

namespace Quietwick::Tools {

namespace {

using Core::GameState;
using Core::IdList;
namespace Schema = Core::GameStateSchema;

// The id lists a report names, each with its place in the report.
struct ReportedList {
    // Both members are applied to an object later: list.member picks the list in a GameState, ids
    // the vector in a StateReferences.
    const Schema::IdListField& list;
    std::vector<std::string> StateReferences::*ids;
};

// A further list needs a row here and a vector in StateReferences; the loops below then cover it.
constexpr ReportedList ReportedLists[] = {
    {Schema::IdListNamed("flags"), &StateReferences::flags},
    {Schema::IdListNamed("equipment"), &StateReferences::equipment},
    {Schema::IdListNamed("unlockedClues"), &StateReferences::clues},
    {Schema::IdListNamed("unlockedEndings"), &StateReferences::endings},
    {Schema::IdListNamed("executedActions"), &StateReferences::executed},
};

// The ids a requirement or effect may name: its value, or what follows the first
// separator of its normalised target. The evaluator decides which one it uses.
std::vector<std::string> Candidates(const std::string& target, const std::string& value) {
    std::vector<std::string> candidates;
    // Blank ids and repeats are dropped, so a value without surrounding spaces is tried once
    // although it is added twice below.
    auto add = [&](std::string_view id) {
        if (!Base::Text::IsBlank(id) &&
            std::find(candidates.begin(), candidates.end(), id) == candidates.end())
            candidates.emplace_back(id);
    };
    add(value);
    add(Base::Text::Trim(value));
    const std::string normalised = Narrative::ConditionEvaluator::Normalize(target);
    // Each separator is looked for on its own: a normalised target "a:b.c" offers both "b.c" and
    // "c".
    for (char separator : {':', '.'}) {
        auto at = normalised.find(separator);
        if (at != std::string::npos)
            add(std::string_view(normalised).substr(at + 1));
    }
    return candidates;
}

void AddOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

// Looks both ways, so additions and removals both count; a mere change of order does not.
void Differences(const IdList& before, const IdList& after, std::vector<std::string>& ids) {
    for (const auto& id : after)
        if (!before.Contains(id))
            AddOnce(ids, id);
    for (const auto& id : before)
        if (!after.Contains(id))
            AddOnce(ids, id);
}

} // namespace

std::optional<bool> Evaluate(const Narrative::ConditionData& condition, const GameState& state) {
    bool result = false;
    std::string error;
    // The evaluator's error text is dropped, as callers only need to know that there was no
    // answer.
    if (!Narrative::ConditionEvaluator::TryEvaluate(&condition, &state, result, error))
        return std::nullopt;
    return result;
}

StateReferences FindReferences(const Narrative::ConditionData& condition) {
    StateReferences references;
    const GameState base;
    const auto baseline = Evaluate(condition, base);
    if (!baseline)
        return references;
    // Empty when the value is not a whole number; the relation probes then use only the fixed
    // values.
    const auto expected = Base::Text::TryParseInt32(condition.value);
    for (const auto& id : Candidates(condition.target, condition.value)) {
        for (const ReportedList& reported : ReportedLists) {
            // A fresh copy for each id and list, so that a changed answer can only come from this
            // one addition.
            GameState probe = base;
            (probe.*reported.list.member).AddUnique(id);
            // Compares optionals, so a probe that can no longer be evaluated also counts as a
            // change.
            if (Evaluate(condition, probe) != baseline)
                AddOnce(references.*reported.ids, id);
        }
        // Relation tests may flip at one exact value or at a threshold, so several are tried. A
        // requirement value of 5 adds 4, 5 and 6, which catches an equality as well as a limit on
        // either side. The 64-bit type keeps the neighbours of the int32 extremes from
        // overflowing.
        const Schema::Range range = Schema::Relations.range;
        std::vector<std::int64_t> values{range.min, -1, 1, range.max};
        if (expected)
            values.insert(values.end(),
                          {std::int64_t{*expected} - 1, *expected, std::int64_t{*expected} + 1});
        for (std::int64_t value : values) {
            GameState probe = base;
            // Clamped because a number in the requirement may lie outside the range a relation can
            // take.
            probe.SetRelation(id, range.Clamp(value));
            if (Evaluate(condition, probe) != baseline) {
                AddOnce(references.relations, id);
                // One value that changes the answer is proof enough for this id.
                break;
            }
        }
    }
    return references;
}

StateReferences FindReferences(const Narrative::EffectData& effect) {
    StateReferences references;
    const auto candidates = Candidates(effect.target, effect.value);

    // Additions show on an empty state, removals on one that holds every candidate.
    GameState empty;
    empty.Normalize();
    GameState full = empty;
    // An effect that sets the night to 3 changes nothing on this state, so only the empty one can
    // show it.
    full.currentNight = 3;
    for (const auto& id : candidates)
        for (const ReportedList& reported : ReportedLists)
            (full.*reported.list.member).AddUnique(id);
    for (const GameState* before : {&empty, &full}) {
        GameState after = *before;
        // A failure on either state discards everything, including what the first run had already
        // found.
        if (!Narrative::EffectExecutor::Execute(&effect, &after).Success())
            return StateReferences{};
        for (const ReportedList& reported : ReportedLists)
            Differences(before->*reported.list.member, after.*reported.list.member, references.*reported.ids);
        // A relation counts as written when its value changed, and also when its entry is new,
        // even if the value equals what GetRelation gave for the absent guest.
        for (const auto& relation : after.relations)
            if (before->GetRelation(relation.guestId) != relation.value ||
                std::none_of(before->relations.begin(), before->relations.end(),
                             [&](const auto& old) { return old.guestId == relation.guestId; }))
                AddOnce(references.relations, relation.guestId);
        if (after.currentNight != before->currentNight)
            references.changesNight = true;
    }
    return references;
}

} // namespace Quietwick::Tools
