/*
 * Answers yes-or-no questions about a game state from textual requirements made of a target, an
 * operation and a value. Target and operation are normalised, then the target is tried as a number
 * and, failing that, as an id list; the kind found decides which operator table applies. The
 * private helpers keep two answers apart: the return value says whether the text was understood,
 * the out parameter says what was found. Nothing is kept between calls.
 */
#include "Narrative/ConditionEvaluator.h"

#include "Base/Text.h"
#include "Core/GameStateSchema.h"
#include "Narrative/NormalizedText.h"

#include <algorithm>
#include <array>

namespace Quietwick::Narrative {

namespace Text = Core::Text;
using Core::GameState;
namespace Schema = Core::GameStateSchema;

namespace {

enum class Comparison { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };

struct ComparisonWord {
    std::string_view word;
    Comparison comparison;
};

// Operators are compared as whole words after normalisation, so ">" cannot catch ">=" and the row
// order is free. Normalisation drops spaces but keeps underscores, hence the separate rows: "Not
// Equals" arrives as "notequals", while "not_equal" stays as it is.
constexpr std::array NumericOperations{
    ComparisonWord{"==", Comparison::Equal},
    ComparisonWord{"equals", Comparison::Equal},
    ComparisonWord{"equal", Comparison::Equal},
    ComparisonWord{"!=", Comparison::NotEqual},
    ComparisonWord{"notequals", Comparison::NotEqual},
    ComparisonWord{"not_equal", Comparison::NotEqual},
    ComparisonWord{">", Comparison::Greater},
    ComparisonWord{"greater", Comparison::Greater},
    ComparisonWord{"<", Comparison::Less},
    ComparisonWord{"less", Comparison::Less},
    ComparisonWord{">=", Comparison::GreaterOrEqual},
    ComparisonWord{"greater_or_equal", Comparison::GreaterOrEqual},
    ComparisonWord{"greaterorequal", Comparison::GreaterOrEqual},
    ComparisonWord{"<=", Comparison::LessOrEqual},
    ComparisonWord{"less_or_equal", Comparison::LessOrEqual},
    ComparisonWord{"lessorequal", Comparison::LessOrEqual},
};

struct MembershipWord {
    std::string_view word;
    bool present;
};

// Lists have no ordering, so ">" or "<=" on a list target is reported as an error, not answered
// with false.
constexpr std::array MembershipOperations{
    MembershipWord{"==", true},           MembershipWord{"equals", true},
    MembershipWord{"equal", true},        MembershipWord{"contains", true},
    MembershipWord{"exists", true},       MembershipWord{"!=", false},
    MembershipWord{"notequals", false},   MembershipWord{"not_equal", false},
    MembershipWord{"notcontains", false}, MembershipWord{"not_contains", false},
    MembershipWord{"notexists", false},   MembershipWord{"not_exists", false},
};

} // namespace

std::string ConditionEvaluator::Normalize(std::string_view value) {
    return std::string(NormalizedText(value).View());
}

// With prefix "item", "item:key" gives "key"; "item:" fails because its 5 characters do not exceed
// 4 + 1, and "items:key" fails because the character after the prefix is "s". Callers should read
// id only on success: a blank id returns false but is left in it.
bool ConditionEvaluator::TryGetScopedId(std::string_view target, std::string_view prefix, std::string& id) {
    id.clear();
    // The prefix is ASCII, so once the target starts with it and a separator, "longer
    // than prefix plus one" in UTF-16 units means "something follows the separator".
    if (target.empty() || prefix.empty() || target.size() <= prefix.size() + 1 || !target.starts_with(prefix))
        return false;
    // The size check above guarantees that this index exists.
    char separator = target[prefix.size()];
    if (separator != ':' && separator != '.')
        return false;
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
    if (conditions == nullptr)
        return true;
    for (const auto& condition : *conditions) {
        bool holds = false;
        // An empty entry is passed on as nullptr, so it stops the walk with an error instead of
        // being skipped.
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
    const NormalizedText target(condition->target);
    const NormalizedText operation(condition->operation);

    std::int32_t actual = 0;
    // Numbers come first: a target that names one is never looked up as a list, and a value that
    // is not an integer fails here at once.
    if (TryGetNumericTarget(target, *state, actual)) {
        auto expected = Text::TryParseInt32(condition->value);
        if (!expected) {
            error = "条件 " + condition->target + " 的值必须是整数：" + condition->value;
            return false;
        }
        return TryCompareNumber(actual, *expected, operation, result, error);
    }
    // A false contains is a valid answer. It still goes to the comparison, because "notexists"
    // holds exactly then; only an unrecognised target reaches the error below.
    bool contains = false;
    if (TryGetMembership(target, condition->value, *state, contains, error))
        return TryCompareMembership(contains, operation, result, error);
    error = "未知条件目标：" + condition->target;
    return false;
}

bool ConditionEvaluator::TryGetNumericTarget(std::string_view target, const GameState& state,
                                             std::int32_t& value) {
    const bool found = Schema::AnyOf<Schema::Numbers>([&]<std::size_t I>() {
        constexpr auto field = Schema::Numbers[I];
        if (!Schema::Matches(field.targets, target))
            return false;
        value = state.*field.member;
        return true;
    });
    if (found)
        return true;
    // Relations are keyed by guest, so they have no fixed field in the table and are read through
    // the id in the target.
    if (std::string guestId; TryGetScopedId(target, Schema::Relations.scopedName, guestId)) {
        value = state.GetRelation(guestId);
        return true;
    }
    return false;
}

bool ConditionEvaluator::TryGetMembership(std::string_view target, const std::string& rawValue,
                                          const GameState& state, bool& contains, std::string& error) {
    contains = false;
    error.clear();
    std::string id;
    // Contains is what the state's Has… queries answer: ordinal, and never for a blank id.
    const bool scoped = Schema::AnyOf<Schema::IdLists>([&]<std::size_t I>() {
        // A scoped target carries its own id and the requirement's value is not read. That id has
        // been normalised with the target, so "Key" is looked up as "key", whereas the bare form
        // below looks up the value as written.
        constexpr auto list = Schema::IdLists[I];
        if (!TryGetScopedId(target, list.scopedName, id))
            return false;
        contains = (state.*list.member).Contains(id);
        return true;
    });
    // Bare names are tried only when no list matched in scoped form, and only for lists whose
    // schema entry allows them in requirements.
    return scoped || Schema::AnyOf<Schema::IdLists>([&]<std::size_t I>() {
               constexpr auto list = Schema::IdLists[I];
               if (!list.bareInRequirements || !Schema::Matches(list.bareNames, target))
                   return false;
               contains = (state.*list.member).Contains(rawValue);
               return true;
           });
}

bool ConditionEvaluator::TryCompareNumber(std::int32_t actual, std::int32_t expected,
                                          std::string_view operation, bool& result, std::string& error) {
    error.clear();
    for (const auto& entry : NumericOperations) {
        if (entry.word != operation)
            continue;
        // The words have already been reduced to one of six comparisons, so a new spelling needs
        // only a table row. For actual 3 and expected 5, "less" gives true and "greater_or_equal"
        // gives false.
        switch (entry.comparison) {
        case Comparison::Equal:
            result = actual == expected;
            break;
        case Comparison::NotEqual:
            result = actual != expected;
            break;
        case Comparison::Greater:
            result = actual > expected;
            break;
        case Comparison::Less:
            result = actual < expected;
            break;
        case Comparison::GreaterOrEqual:
            result = actual >= expected;
            break;
        case Comparison::LessOrEqual:
            result = actual <= expected;
            break;
        }
        return true;
    }
    result = false;
    error = "数值条件不支持操作符：" + std::string(operation);
    return false;
}

bool ConditionEvaluator::TryCompareMembership(bool contains, std::string_view operation, bool& result,
                                              std::string& error) {
    error.clear();
    for (const auto& entry : MembershipOperations) {
        if (entry.word == operation) {
            // Equality covers both directions: for an id not in the list, "notcontains" compares
            // false with false and holds, while "contains" compares true with false and does not.
            result = entry.present == contains;
            return true;
        }
    }
    result = false;
    error = "集合条件不支持操作符：" + std::string(operation);
    return false;
}

} // namespace Quietwick::Narrative
