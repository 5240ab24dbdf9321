/*
 * Applies the end of a night to the game state. Classify sorts a terminal node into settlement,
 * ending or finished replay, and the caller then uses the matching methods. An ordinary night goes
 * through Settle, Offer and then SelectUpgrade or CompleteWithoutUpgrade, both of which advance
 * the night through CompleteNight. Endings and replays hand the position reset to
 * ChapterReplayService.
 */
#include "Systems/EndOfNightService.h"

#include "Base/Text.h"
#include "Core/GameStateMarkers.h"
#include "Systems/ChapterReplayService.h"

#include <algorithm>

namespace Quietwick::Systems {

using Core::GameState;

bool EndOfNightService::IsTerminal(const Narrative::EventNode& node, std::size_t availableChoices) {
    return availableChoices == 0 && Base::Text::IsBlank(node.next);
}

EndOfNightService::Kind EndOfNightService::Classify(const GameState& state,
                                                    const Narrative::EventNode& terminal) {
    // An ending node reached during a replay still counts as an ending, so the replay flag decides
    // only for other nodes.
    if (state.HasFlag(Core::GameStateMarkers::ChapterReplayFlag) && !terminal.IsEnding())
        return Kind::ReplayComplete;
    return terminal.IsEnding() ? Kind::Ending : Kind::Settlement;
}

NightSettlementResult EndOfNightService::Settle(GameState& state) {
    return NightSettlementService::Settle(state);
}

std::vector<EquipmentDefinition> EndOfNightService::Offer(const GameState& state) {
    // The offer is seeded from night, money and anomaly, so a change to any of these between two
    // calls can change the pieces offered.
    return EquipmentService::GetUpgradeCandidates(&state, OfferCount);
}

namespace {

void CompleteNight(GameState& state, std::int32_t nightCount) {
    const std::int32_t completed = state.currentNight;
    GameState::AddUnique(state.flags, Core::GameStateMarkers::NightCompleteFlag(completed));
    // The sum is taken in 64 bits so that it cannot overflow. With five nights, completing night 2
    // leads to night 3, and completing night 5 stays at 5.
    state.currentNight = std::min<std::int64_t>(nightCount, std::int64_t{completed} + 1);
    state.currentNodeId.clear();
}

} // namespace

Base::Result<void> EndOfNightService::SelectUpgrade(GameState& state, std::string_view equipmentId,
                                                    std::int32_t nightCount) {
    // Acquisition comes first, so a refused piece does not complete the night. A later change of
    // mind belongs in ChangeUpgrade, since a second call here would complete the following night
    // as well.
    QW_TRY(EquipmentService::Acquire(&state, equipmentId));
    CompleteNight(state, nightCount);
    return {};
}

bool EndOfNightService::TrySelectUpgrade(GameState& state, std::string_view equipmentId,
                                         std::int32_t nightCount, std::string& error) {
    error.clear();
    return Base::TryUnpack(SelectUpgrade(state, equipmentId, nightCount), error);
}

Base::Result<void> EndOfNightService::ChangeUpgrade(GameState& state, std::string_view fromId,
                                                    std::string_view toId) {
    if (!GameState::RemoveValue(state.equipment, fromId))
        return Base::Error{"未拥有设备：" + std::string(fromId)};
    // The old piece is already removed at this point, so choosing the same piece again succeeds.
    // If the acquisition fails, the old piece is put back before the error is returned.
    if (auto acquired = EquipmentService::Acquire(&state, toId); !acquired) {
        GameState::AddUnique(state.equipment, std::string(fromId));
        return acquired;
    }
    return {};
}

bool EndOfNightService::TryChangeUpgrade(GameState& state, std::string_view fromId, std::string_view toId,
                                         std::string& error) {
    error.clear();
    return Base::TryUnpack(ChangeUpgrade(state, fromId, toId), error);
}

void EndOfNightService::CompleteWithoutUpgrade(GameState& state, std::int32_t nightCount) {
    CompleteNight(state, nightCount);
}

void EndOfNightService::FinishEnding(GameState& state) {
    // Finish moves the position to night 5, so it runs only for a replay; an ordinary ending keeps
    // its current night and node.
    if (state.HasFlag(Core::GameStateMarkers::ChapterReplayFlag))
        ChapterReplayService::Finish(&state);
    GameState::AddUnique(state.flags, Core::GameStateMarkers::GameCompleteFlag);
}

void EndOfNightService::FinishReplay(GameState& state) {
    ChapterReplayService::Finish(&state);
}

} // namespace Quietwick::Systems
