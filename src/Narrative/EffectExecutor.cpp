#include "Narrative/EffectExecutor.h"

#include "Base/Text.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/NormalizedText.h"

#include <algorithm>
#include <array>

namespace Quietwick::Narrative {

namespace Text = Core::Text;
using Core::GameState;

namespace {

using ListField = Core::IdList GameState::*;

struct ListName {
    std::string_view name;
    ListField field;
};

constexpr std::array ScopedLists{
    ListName{"flag", &GameState::flags},
    ListName{"equipment", &GameState::equipment},
    ListName{"clue", &GameState::unlockedClues},
    ListName{"ending", &GameState::unlockedEndings},
    ListName{"executed", &GameState::executedActions},
};

constexpr std::array BareLists{
    ListName{"flag", &GameState::flags},
    ListName{"flags", &GameState::flags},
    ListName{"equipment", &GameState::equipment},
    ListName{"clue", &GameState::unlockedClues},
    ListName{"clues", &GameState::unlockedClues},
    ListName{"ending", &GameState::unlockedEndings},
    ListName{"endings", &GameState::unlockedEndings},
    ListName{"executed", &GameState::executedActions},
};

std::int32_t Clamp64(std::int64_t value, std::int32_t min, std::int32_t max) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, min, max));
}

} // namespace

EffectExecutionResult EffectExecutor::ExecuteAll(const EffectList* effects, GameState* state) {
    if (state == nullptr)
        return EffectExecutionResult::Fail("游戏状态不能为空。");
    if (effects == nullptr)
        return EffectExecutionResult::Ok();
    for (const auto& effect : *effects) {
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
    const NormalizedText normalizedTarget(effect->target);
    const NormalizedText normalizedOperation(effect->operation);
    const std::string_view target = normalizedTarget;
    const std::string_view operation = normalizedOperation;

    if (target == "money")
        return ApplyNumber(*effect, operation, state->money, 0, 9999);
    if (target == "sanity")
        return ApplyNumber(*effect, operation, state->sanity, 0, 100);
    if (target == "anomaly")
        return ApplyNumber(*effect, operation, state->anomaly, 0, 100);
    if (target == "night" || target == "currentnight")
        return ApplyNumber(*effect, operation, state->currentNight, 1, 2147483647);

    if (target == "progress.currentnodeid" || target == "currentnodeid") {
        if (operation != "set")
            return EffectExecutionResult::Fail("currentNodeId 只支持 set 操作。");
        state->currentNodeId = effect->value;
        return EffectExecutionResult::Ok();
    }

    if (std::string guestId; ConditionEvaluator::TryGetScopedId(target, "relation", guestId)) {
        auto parsed = Text::TryParseInt32(effect->value);
        if (!parsed)
            return EffectExecutionResult::Fail("关系效果的值必须是整数：" + effect->value);
        std::int64_t value = *parsed;
        if (operation == "add")
            value += state->GetRelation(guestId);
        else if (operation != "set")
            return EffectExecutionResult::Fail("关系效果不支持操作符：" + effect->operation);
        state->SetRelation(guestId, Clamp64(value, -100, 100));
        return EffectExecutionResult::Ok();
    }

    Core::IdList* collection = nullptr;
    std::string itemId;
    if (!TryResolveCollection(target, effect->value, *state, collection, itemId))
        return EffectExecutionResult::Fail("未知效果目标：" + effect->target);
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
    std::int64_t value = 0;
    if (operation == "add")
        value = static_cast<std::int64_t>(field) + *parsed;
    else if (operation == "set")
        value = *parsed;
    else
        return EffectExecutionResult::Fail("数值效果不支持操作符：" + effect.operation);
    field = Clamp64(value, min, max);
    return EffectExecutionResult::Ok();
}

bool EffectExecutor::TryResolveCollection(std::string_view target, const std::string& rawValue,
                                          GameState& state, Core::IdList*& collection, std::string& itemId) {
    collection = nullptr;
    itemId.assign(Text::Trim(rawValue));
    std::string scopedId;
    for (const auto& list : ScopedLists) {
        if (ConditionEvaluator::TryGetScopedId(target, list.name, scopedId)) {
            collection = &(state.*list.field);
            itemId = std::move(scopedId);
            break;
        }
    }
    if (collection == nullptr) {
        for (const auto& list : BareLists) {
            if (target == list.name) {
                collection = &(state.*list.field);
                break;
            }
        }
    }
    return collection != nullptr && !Text::IsBlank(itemId);
}

} // namespace Quietwick::Narrative
