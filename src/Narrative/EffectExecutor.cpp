/*
 * Applies story effects to the game state, whether they arrive as words or already compiled. Both
 * forms end in Apply, which turns one compiled effect into one change of a number, the current
 * node, a relation or an id list. Apply expects a normalised state, so its callers normalise
 * first: once for a compiled list, before each effect for a list given as words. Effects run in
 * list order and the first failure ends the run, leaving the earlier changes in place.
 */
#include "Narrative/EffectExecutor.h"

#include "Core/GameStateSchema.h"

namespace Quietwick::Narrative {

using Core::GameState;
namespace Schema = Core::GameStateSchema;

EffectExecutionResult EffectExecutor::ExecuteAll(const EffectList* effects, GameState* state) {
    if (state == nullptr)
        return EffectExecutionResult::Fail("游戏状态不能为空。");
    if (effects == nullptr)
        return EffectExecutionResult::Ok();
    for (const auto& effect : *effects) {
        // An empty entry is passed on as null, which Execute refuses, so it fails the list at its
        // own turn, after the effects before it have been applied.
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
    // The compiled effect keeps its text as a reference into arena, so arena must live until
    // Execute returns. Words that do not compile come back as an effect carrying its message,
    // which is why nothing is checked here.
    std::string arena;
    const CompiledEffect compiled = CompileEffect(effect, arena);
    return Execute(compiled, arena, *state);
}

EffectExecutionResult EffectExecutor::ExecuteAll(const EffectProgram& effects, GameState& state) {
    // Every effect starts from a normalised state. A compiled effect keeps the state
    // normalised (it clamps what it writes, and lists change only through their methods), so
    // normalising before the first is the same as normalising before each.
    bool normalised = false;
    for (const CompiledEffect& effect : effects.effects) {
        // Tested before normalising, so a list that begins with a missing entry fails with the
        // state untouched.
        if (effect.kind == CompiledEffect::Kind::MissingEntry)
            return EffectExecutionResult::Fail(std::string(effect.text.In(effects.arena)));
        if (!normalised) {
            state.Normalize();
            normalised = true;
        }
        auto result = Apply(effect, effects.arena, state);
        if (!result.Success())
            return result;
    }
    return EffectExecutionResult::Ok();
}

EffectExecutionResult EffectExecutor::Execute(const CompiledEffect& effect, std::string_view arena,
                                              GameState& state) {
    if (effect.kind == CompiledEffect::Kind::MissingEntry)
        return EffectExecutionResult::Fail(std::string(effect.text.In(arena)));
    // Every effect, a faulty one too, starts from a clamped, de-duplicated state.
    state.Normalize();
    return Apply(effect, arena, state);
}

EffectExecutionResult EffectExecutor::Apply(const CompiledEffect& effect, std::string_view arena,
                                            GameState& state) {
    using Kind = CompiledEffect::Kind;
    switch (effect.kind) {
    case Kind::MissingEntry:
    case Kind::Fault:
        // For these two kinds the text is the error message, not an id.
        return EffectExecutionResult::Fail(std::string(effect.text.In(arena)));
    case Kind::AddNumber:
    case Kind::SetNumber: {
        const auto& field = Schema::Numbers[effect.field];
        std::int32_t& number = state.*field.member;
        // Summed wider than 32 bits, so that a huge operand saturates at the bound.
        const std::int64_t value = effect.kind == Kind::AddNumber
                                       ? static_cast<std::int64_t>(number) + effect.operand
                                       : effect.operand;
        // With number at 2147483647 and operand 1 the sum is 2147483648, which Clamp still sees
        // whole and brings back into the field's range.
        number = field.range.Clamp(value);
        break;
    }
    case Kind::SetCurrentNode:
        state.*Schema::CurrentNodeId.member = effect.text.In(arena);
        break;
    case Kind::AddRelation:
    case Kind::SetRelation: {
        const std::string_view guestId = effect.text.In(arena);
        std::int64_t value = effect.operand;
        if (effect.kind == Kind::AddRelation)
            value += state.GetRelation(guestId);
        state.SetRelation(guestId, Schema::Relations.range.Clamp(value));
        break;
    }
    case Kind::AddToList:
        GameState::AddUnique(state.*Schema::IdLists[effect.field].member, effect.text.In(arena));
        break;
    case Kind::RemoveFromList:
        // Whether the list really changed is not looked at; the effect succeeds either way.
        GameState::RemoveValue(state.*Schema::IdLists[effect.field].member, effect.text.In(arena));
        break;
    }
    return EffectExecutionResult::Ok();
}

} // namespace Quietwick::Narrative
