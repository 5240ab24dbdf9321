#pragma once

#include "Core/GameState.h"

#include <cstdint>
#include <string>

namespace Quietwick::Systems {

class NightSettlementResult {
public:
    NightSettlementResult(bool applied, std::int32_t baseIncome, std::int32_t clueCount, std::string summary)
        : _applied(applied), _baseIncome(baseIncome), _clueCount(clueCount), _summary(std::move(summary)) {}

    bool Applied() const { return _applied; }               // false when the night was settled before
    std::int32_t BaseIncome() const { return _baseIncome; } // 70 or 50, applied or not
    std::int32_t ClueCount() const { return _clueCount; }   // every clue of the run so far
    const std::string& Summary() const { return _summary; } // nine lines for the settlement panel

private:
    bool _applied;
    std::int32_t _baseIncome;
    std::int32_t _clueCount;
    std::string _summary;
};

class NightSettlementService {
public:
    static constexpr const char* HotFoodEquipmentId = "hot_food";
    static constexpr std::int32_t HotFoodBaseIncome = 70;
    static constexpr std::int32_t DefaultBaseIncome = 50;
    static constexpr std::int32_t SanityRecovery = 5;

    // Pays currentNight's income and recovery once, marked by "settlement:night:{0}" in
    // executedActions; later calls for the same night only report. Never saves and never
    // advances the night.
    static NightSettlementResult Settle(Core::GameState& state);
};

} // namespace Quietwick::Systems
