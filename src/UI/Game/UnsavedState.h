#pragma once

#include "Core/GameState.h"

#include <optional>
#include <utility>

namespace Quietwick::UI {

// The state one game screen hands to the next when its last save failed. Until a save
// succeeds the state in memory is the truth, so the next night opens from it instead of
// from the older save on disk.
class UnsavedState {
public:
    void Keep(Core::GameState state) { _state = std::move(state); }
    // The kept state, once; none when there is none.
    std::optional<Core::GameState> Take() { return std::exchange(_state, std::nullopt); }

private:
    std::optional<Core::GameState> _state;
};

} // namespace Quietwick::UI
