#pragma once

#include "Core/GameState.h"
#include "Narrative/CompiledRules.h"
#include "Narrative/NarrativeData.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Quietwick::Narrative {

// Decides whether requirements hold against a state. Only reads the state. A requirement
// given as words is compiled first (CompileCondition) and then run like a compiled one.
class ConditionEvaluator {
public:
    // True when every requirement holds (a missing or empty list holds). False with an
    // empty error when one does not hold; false with a message when one cannot be
    // evaluated. The walk stops at the first of either.
    static bool EvaluateAll(const ConditionList* conditions, const Core::GameState* state,
                            std::string& error);
    static bool EvaluateAll(const ConditionList& conditions, const Core::GameState& state,
                            std::string& error) {
        return EvaluateAll(&conditions, &state, error);
    }

    // True when the requirement could be evaluated; then result tells whether it holds.
    static bool TryEvaluate(const ConditionData* condition, const Core::GameState* state, bool& result,
                            std::string& error);

    // Shared with effect execution: trims, removes every U+0020, lower-cases invariantly.
    static std::string Normalize(std::string_view value);
    // Reads "prefix:id" or "prefix.id" from a normalised target; fails on a blank id.
    static bool TryGetScopedId(std::string_view target, std::string_view prefix, std::string& id);

    // The same on compiled requirements, as a story session runs them.
    static bool EvaluateAll(const ConditionProgram& conditions, const Core::GameState& state,
                            std::string& error);
    static bool TryEvaluate(const CompiledCondition& condition, std::string_view arena,
                            const Core::GameState& state, bool& result, std::string& error);
};

} // namespace Quietwick::Narrative
