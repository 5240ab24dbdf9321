/*
 * Tests conditions against a game state, either from their written form or already compiled. A
 * written condition is compiled on the spot and passed to the same final TryEvaluate that compiled
 * programs use, so both forms share one set of rules. TryEvaluate returns whether the condition
 * could be evaluated and puts the outcome in result. EvaluateAll folds the two into one bool,
 * where false with an empty error means a condition simply did not hold.
 */
#include "Narrative/ConditionEvaluator.h"

#include "Base/Text.h"
#include "Core/GameStateSchema.h"
#include "Narrative/NormalizedText.h"

namespace Quietwick::Narrative {

namespace Text = Base::Text;
using Core::GameState;
namespace Schema = Core::GameStateSchema;

namespace {

bool Compare(std::int32_t actual, std::int32_t expected, Comparison comparison) {
    switch (comparison) {
    case Comparison::Equal:
        return actual == expected;
    case Comparison::NotEqual:
        return actual != expected;
    case Comparison::Greater:
        return actual > expected;
    case Comparison::Less:
        return actual < expected;
    case Comparison::GreaterOrEqual:
        return actual >= expected;
    case Comparison::LessOrEqual:
        return actual <= expected;
    }
    // Reached only if comparison holds a value outside the enumeration.
    return false;
}

} // namespace

std::string ConditionEvaluator::Normalize(std::string_view value) {
    // The copy is made while the temporary NormalizedText still exists; its view alone could not
    // be returned.
    return std::string(NormalizedText(value).View());
}

bool ConditionEvaluator::TryGetScopedId(std::string_view target, std::string_view prefix, std::string& id) {
    id.clear();
    // The prefix is ASCII, so once the target starts with it and a separator, "longer
    // than prefix plus one" in UTF-16 units means "something follows the separator".
    if (target.empty() || prefix.empty() || target.size() <= prefix.size() + 1 || !target.starts_with(prefix))
        return false;
    char separator = target[prefix.size()];
    if (separator != ':' && separator != '.')
        return false;
    // The id is written before it is checked, so a blank one stays in id although the call returns
    // false.
    id.assign(target.substr(prefix.size() + 1));
    return !Text::IsBlank(id);
}

bool ConditionEvaluator::EvaluateAll(const ConditionList* conditions, const GameState* state,
                                     std::string& error) {
    error.clear();
    if (state == nullptr) {
        error = "游戏状态不能为空。";
        return false;
    }
    // A missing list sets no requirements and so holds, like an empty one, but only once the state
    // has proved present.
    if (conditions == nullptr)
        return true;
    for (const auto& condition : *conditions) {
        bool holds = false;
        if (!TryEvaluate(condition ? &*condition : nullptr, state, holds, error))
            return false;
        if (!holds)
            return false;
    }
    return true;
}

bool ConditionEvaluator::TryEvaluate(const ConditionData* condition, const GameState* state, bool& result,
                                     std::string& error) {
    result = false;
    error.clear();
    if (condition == nullptr) {
        error = "条件不能为空。";
        return false;
    }
    if (state == nullptr) {
        error = "游戏状态不能为空。";
        return false;
    }
    // The compiled entry refers to its texts by position in this local arena, so the two are
    // passed on together.
    std::string arena;
    const CompiledCondition compiled = CompileCondition(condition, arena);
    return TryEvaluate(compiled, arena, *state, result, error);
}

bool ConditionEvaluator::EvaluateAll(const ConditionProgram& conditions, const GameState& state,
                                     std::string& error) {
    error.clear();
    for (const CompiledCondition& condition : conditions.conditions) {
        bool holds = false;
        // The first condition that fails or does not hold ends the walk, so a fault further on
        // goes unreported.
        if (!TryEvaluate(condition, conditions.arena, state, holds, error) || !holds)
            return false;
    }
    return true;
}

bool ConditionEvaluator::TryEvaluate(const CompiledCondition& condition, std::string_view arena,
                                     const GameState& state, bool& result, std::string& error) {
    result = false;
    switch (condition.kind) {
    case CompiledCondition::Kind::Fault:
        error.assign(condition.text.In(arena));
        return false;
    case CompiledCondition::Kind::Number:
        result =
            Compare(state.*Schema::Numbers[condition.field].member, condition.operand, condition.comparison);
        break;
    case CompiledCondition::Kind::Relation:
        result =
            Compare(state.GetRelation(condition.text.In(arena)), condition.operand, condition.comparison);
        break;
    // Comparing with present covers both directions: for "notcontains" present is false, so an id
    // missing from the list gives false == false, and the condition holds.
    case CompiledCondition::Kind::Member:
        // What the state's Has… queries answer: ordinal, and never for a blank id.
        result = (state.*Schema::IdLists[condition.field].member).Contains(condition.text.In(arena)) ==
                 condition.present;
        break;
    }
    error.clear();
    return true;
}

} // namespace Quietwick::Narrative
