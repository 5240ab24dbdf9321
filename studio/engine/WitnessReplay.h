#pragma once

#include <nlohmann/json.hpp>

namespace Quietwick::Studio {

// The states at a node that the explorer's witness paths pass through, each path played
// from a new game through the game's story session and end-of-night sequence:
// {"nights": [files in order], "paths": [witness paths as explore writes them], "night", "node"}
// → {"states": [{"path": index, "save": the state as the game saves it}], "missed": [indices
// of paths the nights no longer offer]}, or {"error"}. A path that never stands at the node
// gives no state.
nlohmann::json WitnessStates(const nlohmann::json& request);

} // namespace Quietwick::Studio
