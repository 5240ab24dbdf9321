#pragma once

#include "Core/GameState.h"
#include "Narrative/NarrativeData.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Quietwick::Narrative {

// Decides whether requirements hold against a state. Only reads the state.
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

private:
    static bool TryGetNumericTarget(std::string_view target, const Core::GameState& state,
                                    std::int32_t& value);
    static bool TryGetMembership(std::string_view target, const std::string& rawValue,
                                 const Core::GameState& state, bool& contains, std::string& error);
    static bool TryCompareNumber(std::int32_t actual, std::int32_t expected, std::string_view operation,
                                 bool& result, std::string& error);
    static bool TryCompareMembership(bool contains, std::string_view operation, bool& result,
                                     std::string& error);
};

} // namespace Quietwick::Narrative
