#pragma once

#include "Core/GameState.h"
#include "Narrative/NarrativeData.h"
#include "Systems/EquipmentService.h"
#include "Systems/NightSettlementService.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Systems {

// What happens to the state when the player continues from a terminal node: the
// settlement and upgrade of an ordinary night, the ending, or the end of a replayed
// chapter. Only the state's side of it; the game screen shows the panels, and the story
// tools play the same sequence.
class EndOfNightService {
public:
    enum class Kind { Settlement, Ending, ReplayComplete };

    static constexpr std::int32_t OfferCount = 3;

    // A node that offers no choice and has a blank next.
    static bool IsTerminal(const Narrative::EventNode& node, std::size_t availableChoices);
    static Kind Classify(const Core::GameState& state, const Narrative::EventNode& terminal);

    // Settlement: pays the night once and offers the upgrades, in drawn order.
    static NightSettlementResult Settle(Core::GameState& state);
    static std::vector<EquipmentDefinition> Offer(const Core::GameState& state);

    // The picked upgrade: acquires it, marks "night{0}_complete" for the night just
    // played, moves to the next bound night (the last one stays) at its start node.
    // Refused, with the acquisition's error, leaving the state unchanged.
    static Base::Result<void> SelectUpgrade(Core::GameState& state, std::string_view equipmentId,
                                            std::int32_t nightCount);
    static bool TrySelectUpgrade(Core::GameState& state, std::string_view equipmentId,
                                 std::int32_t nightCount, std::string& error);
    // Until the next night opens the pick may change: gives back `fromId` (picked on this
    // settlement) and acquires `toId`; the night stays completed. Refused, with the
    // acquisition's error, leaving the state unchanged.
    static Base::Result<void> ChangeUpgrade(Core::GameState& state, std::string_view fromId,
                                            std::string_view toId);
    static bool TryChangeUpgrade(Core::GameState& state, std::string_view fromId, std::string_view toId,
                                 std::string& error);
    // With every piece owned nothing can be picked; the night is completed all the same.
    static void CompleteWithoutUpgrade(Core::GameState& state, std::int32_t nightCount);

    // Ending: ends a replay if one runs, then marks the run completed.
    static void FinishEnding(Core::GameState& state);
    // A replayed night's end: no reward, back to the post-game position.
    static void FinishReplay(Core::GameState& state);
};

} // namespace Quietwick::Systems
