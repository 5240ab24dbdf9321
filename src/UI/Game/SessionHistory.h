#pragma once

#include "Core/GameState.h"
#include "Systems/ReadingHistory.h"

#include <optional>
#include <string>
#include <vector>

namespace Quietwick::UI {

// The reading history that the game screens of one app session share, so that a line
// passed again (its effects skipped, its key recorded once) stays in it for as long as the
// app runs. A screen that opens on the very state the last one saved carries the history
// on; any other state (after a restart, a new game, a chapter replay, a failed save) is
// rebuilt from its executed keys.
class SessionHistory {
public:
    // Whether the history goes on from `state`, read before the night's session enters its
    // first node; false means it is to be rebuilt.
    bool Continues(const Core::GameState& state) const {
        return _saved.has_value() && state.executedActions == *_saved;
    }
    // After every successful save of the run.
    void Saved(const Core::GameState& state) { _saved = state.executedActions.Values(); }

    Systems::ReadingHistory& Lines() { return _lines; }
    const Systems::ReadingHistory& Lines() const { return _lines; }

private:
    Systems::ReadingHistory _lines;
    std::optional<std::vector<std::string>> _saved;
};

} // namespace Quietwick::UI
