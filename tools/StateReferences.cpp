/*
 * Finds which parts of the game state a condition reads or an effect writes by running it on
 * made-up states and watching what changes. Both overloads take the ids to try from Candidates.
 * For a condition, one entry at a time is added to a default state and the answer is compared with
 * a baseline; for an effect, the state lists before and after are compared, once from an empty
 * state and once from a filled one. A condition that fails on the default state, or an effect that
 * fails on either state, gives an empty result.
 */
#include "StateReferences.h"

#include "Base/Text.h"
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

// The ids a requirement or effect may name: its value, or what follows the first
// separator of its normalised target. The evaluator decides which one it uses.
std::vector<std::string> Candidates(const std::string& target, const std::string& value) {
    // Blank ids and repeats are dropped, so a value that is already trimmed is tried once.
    std::vector<std::string> candidates;
    auto add = [&](std::string_view id) {
        if (!Core::Text::IsBlank(id) &&
            std::find(candidates.begin(), candidates.end(), id) == candidates.end())
            candidates.emplace_back(id);
    };
    add(value);
    add(Core::Text::Trim(value));
    const std::string normalised = Narrative::ConditionEvaluator::Normalize(target);
    // Each separator is looked for on its own: a normalised target of x:a.b yields a.b for the
    // colon and b for the dot.
    for (char separator : {':', '.'}) {
        auto at = normalised.find(separator);
        if (at != std::string::npos)
            add(std::string_view(normalised).substr(at + 1));
    }
    return candidates;
}

// An empty result means that evaluation failed, which is distinct from false. A probe that fails
// therefore also differs from the baseline and counts as a change.
std::optional<bool> Evaluate(const Narrative::ConditionData& condition, const GameState& state) {
    bool result = false;
    std::string error;
    if (!Narrative::ConditionEvaluator::TryEvaluate(&condition, &state, result, error))
        return std::nullopt;
    return result;
}

void AddOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

// Collects ids present on one side only, so additions and removals both count.
void Differences(const IdList& before, const IdList& after, std::vector<std::string>& ids) {
    for (const auto& id : after)
        if (!before.Contains(id))
            AddOnce(ids, id);
    for (const auto& id : before)
        if (!after.Contains(id))
            AddOnce(ids, id);
}

} // namespace

StateReferences FindReferences(const Narrative::ConditionData& condition) {
    StateReferences references;
    const GameState base;
    const auto baseline = Evaluate(condition, base);
    if (!baseline)
        return references;
    const auto expected = Core::Text::TryParseInt32(condition.value);
    for (const auto& id : Candidates(condition.target, condition.value)) {
        // The member pointer lets one lambda probe each of the id lists. Each probe starts from a
        // fresh copy, so a changed answer can only come from this one id in this one list.
        auto changes = [&](IdList GameState::*list) {
            GameState probe = base;
            (probe.*list).AddUnique(id);
            return Evaluate(condition, probe) != baseline;
        };
        if (changes(&GameState::flags))
            AddOnce(references.flags, id);
        if (changes(&GameState::equipment))
            AddOnce(references.equipment, id);
        if (changes(&GameState::unlockedClues))
            AddOnce(references.clues, id);
        if (changes(&GameState::unlockedEndings))
            AddOnce(references.endings, id);
        if (changes(&GameState::executedActions))
            AddOnce(references.executed, id);
        // Relations are numbers, so a threshold has to be crossed to show. The fixed values try
        // both signs and both ends; a condition value of 30 adds 29, 30 and 31, which catches an
        // equality test as well. The sums use 64 bits so that the smallest or largest int32 does
        // not overflow, and the clamp brings them into -100 to 100 before the cast.
        std::vector<std::int64_t> values{-100, -1, 1, 100};
        if (expected)
            values.insert(values.end(),
                          {std::int64_t{*expected} - 1, *expected, std::int64_t{*expected} + 1});
        for (std::int64_t value : values) {
            GameState probe = base;
            probe.SetRelation(id, static_cast<std::int32_t>(std::clamp<std::int64_t>(value, -100, 100)));
            if (Evaluate(condition, probe) != baseline) {
                AddOnce(references.relations, id);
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
    // An effect that sets a night other than 3 shows up on this state, whatever the default night
    // is.
    full.currentNight = 3;
    for (const auto& id : candidates) {
        full.flags.AddUnique(id);
        full.equipment.AddUnique(id);
        full.unlockedClues.AddUnique(id);
        full.unlockedEndings.AddUnique(id);
        full.executedActions.AddUnique(id);
    }
    for (const GameState* before : {&empty, &full}) {
        GameState after = *before;
        // A failure on the second state also discards what the first one found.
        if (!Narrative::EffectExecutor::Execute(&effect, &after).Success())
            return StateReferences{};
        Differences(before->flags, after.flags, references.flags);
        Differences(before->equipment, after.equipment, references.equipment);
        Differences(before->unlockedClues, after.unlockedClues, references.clues);
        Differences(before->unlockedEndings, after.unlockedEndings, references.endings);
        Differences(before->executedActions, after.executedActions, references.executed);
        // The second test catches an entry that the effect created with the same value GetRelation
        // already gave for a guest without one.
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
