#pragma once

#include "Core/GameState.h"
#include "Narrative/NarrativeData.h"

#include <optional>
#include <string>
#include <vector>

namespace Quietwick::Tools {

// Which ids of the state one requirement or effect reads or writes. Found by running
// the game's own evaluator and executor on scratch states and watching what changes,
// so the tools follow the game's vocabulary without a copy of it.
struct StateReferences {
    std::vector<std::string> flags;
    std::vector<std::string> equipment;
    std::vector<std::string> clues;
    std::vector<std::string> endings;
    std::vector<std::string> relations;
    std::vector<std::string> executed;
    bool changesNight{false}; // an effect that can move currentNight
};

// A requirement reads an id when adding it to the list (or giving the guest another
// relation value) changes its answer. A requirement that cannot be evaluated reads nothing.
StateReferences FindReferences(const Narrative::ConditionData& condition);
// An effect writes the ids it adds to or removes from the lists of a scratch state.
StateReferences FindReferences(const Narrative::EffectData& effect);

// The game's evaluator's answer to one requirement in a state; none when it cannot answer.
std::optional<bool> Evaluate(const Narrative::ConditionData& condition, const Core::GameState& state);

} // namespace Quietwick::Tools
