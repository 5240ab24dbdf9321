/*
 * Changes a game state according to textual effects made of a target, an operation and a value.
 * Execute resolves the target in a fixed order: numeric field, current node, guest relation, then
 * id list; the first kind that fits handles the effect and decides which operations are valid.
 * Target syntax is shared with requirements through ConditionEvaluator::TryGetScopedId. A list of
 * effects runs in order and stops at the first failure, so later effects see the changes made by
 * earlier ones.
 */
#include "Narrative/EffectExecutor.h"

#include "Base/Text.h"
#include "Core/GameStateSchema.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/NormalizedText.h"

namespace Quietwick::Narrative {

namespace Text = Core::Text;
using Core::GameState;
namespace Schema = Core::GameStateSchema;

EffectExecutionResult EffectExecutor::ExecuteAll(const EffectList* effects, GameState* state) {
    if (state == nullptr)
        return EffectExecutionResult::Fail("游戏状态不能为空。");
    if (effects == nullptr)
        return EffectExecutionResult::Ok();
    for (const auto& effect : *effects) {
        // An empty entry becomes nullptr and fails, which ends the run at that point.
        auto result = Execute(effect ? &*effect : nullptr, state);
        if (!result.Success())
            return result;
    }
    return EffectExecutionResult::Ok();
}

EffectExecutionResult EffectExecutor::Execute(const EffectData* effect, GameState* state) {
    if (effect == nullptr)
        return EffectExecutionResult::Fail("效果不能为空。");
    if (state == nullptr)
        return EffectExecutionResult::Fail("游戏状态不能为空。");

    state->Normalize();
    // These named objects must outlive the two views taken from them, so do not fold them into
    // temporaries.
    const NormalizedText normalizedTarget(effect->target);
    const NormalizedText normalizedOperation(effect->operation);
    const std::string_view target = normalizedTarget;
    const std::string_view operation = normalizedOperation;

    // The lookup only records where the number lives and its bounds; a pointer still null
    // afterwards means the target is not a numeric field.
    std::int32_t* number = nullptr;
    Schema::Range range{};
    Schema::AnyOf<Schema::Numbers>([&]<std::size_t I>() {
        constexpr auto field = Schema::Numbers[I];
        if (!Schema::Matches(field.targets, target))
            return false;
        number = &(state->*field.member);
        range = field.range;
        return true;
    });
    if (number != nullptr)
        return ApplyNumber(*effect, operation, *number, range.min, range.max);

    if (Schema::Matches(Schema::CurrentNodeId.targets, target)) {
        if (operation != "set")
            return EffectExecutionResult::Fail("currentNodeId 只支持 set 操作。");
        // The value is stored as written, since only target and operation are normalised.
        state->*Schema::CurrentNodeId.member = effect->value;
        return EffectExecutionResult::Ok();
    }

    if (std::string guestId;
        ConditionEvaluator::TryGetScopedId(target, Schema::Relations.scopedName, guestId)) {
        auto parsed = Text::TryParseInt32(effect->value);
        if (!parsed)
            return EffectExecutionResult::Fail("关系效果的值必须是整数：" + effect->value);
        // Widened so that adding two 32-bit numbers cannot overflow before the clamp.
        std::int64_t value = *parsed;
        if (operation == "add")
            value += state->GetRelation(guestId);
        else if (operation != "set")
            return EffectExecutionResult::Fail("关系效果不支持操作符：" + effect->operation);
        state->SetRelation(guestId, Schema::Relations.range.Clamp(value));
        return EffectExecutionResult::Ok();
    }

    Core::IdList* collection = nullptr;
    std::string itemId;
    if (!TryResolveCollection(target, effect->value, *state, collection, itemId))
        return EffectExecutionResult::Fail("未知效果目标：" + effect->target);
    // For a list, "set" does the same as "add": it puts in one id and does not replace the
    // contents.
    if (operation == "add" || operation == "unlock" || operation == "set")
        GameState::AddUnique(*collection, itemId);
    else if (operation == "remove")
        GameState::RemoveValue(*collection, itemId);
    else
        return EffectExecutionResult::Fail("集合效果不支持操作符：" + effect->operation);
    return EffectExecutionResult::Ok();
}

EffectExecutionResult EffectExecutor::ApplyNumber(const EffectData& effect, std::string_view operation,
                                                  std::int32_t& field, std::int32_t min, std::int32_t max) {
    auto parsed = Text::TryParseInt32(effect.value);
    if (!parsed)
        return EffectExecutionResult::Fail("数值效果的值必须是整数：" + effect.value);
    // The sum is taken in 64 bits and then clamped: with bounds 0 to 100, a field of 95 and "add"
    // 10 gives 105, stored as 100. An unknown operation returns before the field is written.
    std::int64_t value = 0;
    if (operation == "add")
        value = static_cast<std::int64_t>(field) + *parsed;
    else if (operation == "set")
        value = *parsed;
    else
        return EffectExecutionResult::Fail("数值效果不支持操作符：" + effect.operation);
    field = Schema::Range{min, max}.Clamp(value);
    return EffectExecutionResult::Ok();
}

bool EffectExecutor::TryResolveCollection(std::string_view target, const std::string& rawValue,
                                          GameState& state, Core::IdList*& collection, std::string& itemId) {
    collection = nullptr;
    // The trimmed value is the item id unless the target carries one of its own.
    itemId.assign(Text::Trim(rawValue));
    // Kept apart from itemId because TryGetScopedId clears its output even when it fails, which
    // would wipe the value needed by the bare form.
    std::string scopedId;
    const bool scoped = Schema::AnyOf<Schema::IdLists>([&]<std::size_t I>() {
        constexpr auto list = Schema::IdLists[I];
        if (!ConditionEvaluator::TryGetScopedId(target, list.scopedName, scopedId))
            return false;
        collection = &(state.*list.member);
        itemId = std::move(scopedId);
        return true;
    });
    if (!scoped) {
        Schema::AnyOf<Schema::IdLists>([&]<std::size_t I>() {
            constexpr auto list = Schema::IdLists[I];
            if (!Schema::Matches(list.bareNames, target))
                return false;
            collection = &(state.*list.member);
            return true;
        });
    }
    // A known list with a blank item id also counts as unresolved, so no blank id reaches the list
    // operations.
    return collection != nullptr && !Text::IsBlank(itemId);
}

} // namespace Quietwick::Narrative
