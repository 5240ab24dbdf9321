/*
 * Takes a state past the last node of a night. A terminal node is classified first; for a
 * settlement the state is settled, the offer drawn from the settled state, and the night then
 * completed with or without a piece of equipment. Endings and replays skip all that and have
 * finishing steps of their own.
 */
#include "EndOfNight.h"

#include "Core/Text.h"
#include "Systems/ChapterReplayService.h"

#include <algorithm>

namespace Quietwick::Tools {

using Core::GameState;

bool EndOfNight::IsTerminal(const Narrative::EventNode& node, std::size_t availableChoices) {
    return availableChoices == 0 && Core::Text::IsBlank(node.next);
}

EndOfNight::Kind EndOfNight::Classify(const GameState& state, const Narrative::EventNode& terminal) {
    // The replay flag decides only for nodes that are no ending: an ending reached in a replay is
    // still an Ending, and FinishEnding then closes the replay too.
    if (state.HasFlag(Systems::ChapterReplayService::ReplayFlag) && !terminal.IsEnding())
        return Kind::ReplayComplete;
    return terminal.IsEnding() ? Kind::Ending : Kind::Settlement;
}

Systems::NightSettlementResult EndOfNight::Settle(GameState& state) {
    return Systems::NightSettlementService::Settle(state);
}

std::vector<Systems::EquipmentDefinition> EndOfNight::Offer(const GameState& state) {
    return Systems::EquipmentService::GetUpgradeCandidates(&state, OfferCount);
}

namespace {

// The last night does not move on: with nightCount 7, night 7 gives min(7, 8) = 7. The sum is made
// in 64 bits so that it cannot overflow.
void CompleteNight(GameState& state, std::int32_t nightCount) {
    const std::int32_t completed = state.currentNight;
    GameState::AddUnique(state.flags, EndOfNight::CompletionFlag(completed));
    state.currentNight = std::min<std::int64_t>(nightCount, std::int64_t{completed} + 1);
    state.currentNodeId.clear();
}

} // namespace

bool EndOfNight::TrySelectUpgrade(GameState& state, std::string_view equipmentId, std::int32_t nightCount,
                                  std::string& error) {
    if (!Systems::EquipmentService::TryAcquire(&state, equipmentId, error))
        return false;
    CompleteNight(state, nightCount);
    return true;
}

void EndOfNight::CompleteWithoutUpgrade(GameState& state, std::int32_t nightCount) {
    CompleteNight(state, nightCount);
}

void EndOfNight::FinishEnding(GameState& state) {
    if (state.HasFlag(Systems::ChapterReplayService::ReplayFlag))
        Systems::ChapterReplayService::Finish(&state);
    GameState::AddUnique(state.flags, GameCompleteFlag);
}

void EndOfNight::FinishReplay(GameState& state) {
    Systems::ChapterReplayService::Finish(&state);
}

std::string EndOfNight::CompletionFlag(std::int32_t night) {
    return "night" + std::to_string(night) + "_complete";
}

} // namespace Quietwick::Tools
