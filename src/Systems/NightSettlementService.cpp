/*
 * Pays a night's income and sanity recovery into the state and builds the settlement text. A
 * marker in executedActions separates the paying call from repeats, which skip the changes but
 * still return a full report.
 */
#include "Systems/NightSettlementService.h"

#include "Core/GameStateMarkers.h"
#include "Core/GameStateSchema.h"

namespace Quietwick::Systems {

namespace Schema = Core::GameStateSchema;

NightSettlementResult NightSettlementService::Settle(Core::GameState& state) {
    const std::string marker = Core::GameStateMarkers::SettlementKey(state.currentNight);
    const bool alreadySettled = state.HasExecuted(marker);
    const std::int32_t income =
        state.HasEquipment(HotFoodEquipmentId) ? HotFoodBaseIncome : DefaultBaseIncome;
    // With hot_food, money 100 becomes 170 and sanity 60 becomes 65, each then clamped to its
    // schema range.
    if (!alreadySettled) {
        // Widened so that a money value above the range cannot overflow before the clamp.
        state.money = Schema::Number("money").range.Clamp(std::int64_t{state.money} + income);
        state.sanity = Schema::Number("sanity").range.Clamp(std::int64_t{state.sanity} + SanityRecovery);
        // Without this marker a second call for the same night would pay again.
        Core::GameState::AddUnique(state.executedActions, marker);
    }
    const auto clueCount = static_cast<std::int32_t>(state.unlockedClues.size());
    std::string summary = "第 " + std::to_string(state.currentNight) + " 夜结束\n\n基础营业额  +" +
                          std::to_string(income) + "\n";
    // Read after the payment, so the text shows the new totals.
    summary += "当前营业额  " + std::to_string(state.money) + "\n精神值      " +
               std::to_string(state.sanity) + "\n异常值      " + std::to_string(state.anomaly) + "\n";
    summary += "本周目线索  " + std::to_string(clueCount) + "\n\n选择一项设备升级。";
    return NightSettlementResult(!alreadySettled, income, clueCount, std::move(summary));
}

} // namespace Quietwick::Systems
