#pragma once

#include "Core/GameState.h"
#include "Narrative/CompiledRules.h"
#include "Narrative/NarrativeData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Narrative {

class EffectExecutionResult {
public:
    static EffectExecutionResult Ok() { return EffectExecutionResult(true, {}); }
    static EffectExecutionResult Fail(std::string error) {
        return EffectExecutionResult(false, std::move(error));
    }

    bool Success() const { return _success; }
    const std::string& Error() const { return _error; } // empty on success

private:
    EffectExecutionResult(bool success, std::string error) : _success(success), _error(std::move(error)) {}

    bool _success;
    std::string _error;
};

// Applies effects directly to the live state. Numbers are clamped; lists change only
// through the state's list operations. A failure inside a list is not rolled back. An
// effect given as words is compiled first (CompileEffect) and then run like a compiled one.
class EffectExecutor {
public:
    // A missing list succeeds without touching (or normalising) the state.
    static EffectExecutionResult ExecuteAll(const EffectList* effects, Core::GameState* state);
    static EffectExecutionResult ExecuteAll(const EffectList& effects, Core::GameState& state) {
        return ExecuteAll(&effects, &state);
    }
    // Normalises the state first, so every effect starts from a clamped, de-duplicated state.
    static EffectExecutionResult Execute(const EffectData* effect, Core::GameState* state);

    // The same on compiled effects, as a story session runs them.
    static EffectExecutionResult ExecuteAll(const EffectProgram& effects, Core::GameState& state);
    static EffectExecutionResult Execute(const CompiledEffect& effect, std::string_view arena,
                                         Core::GameState& state);

private:
    // Execute on a state already normalised.
    static EffectExecutionResult Apply(const CompiledEffect& effect, std::string_view arena,
                                       Core::GameState& state);
};

} // namespace Quietwick::Narrative
