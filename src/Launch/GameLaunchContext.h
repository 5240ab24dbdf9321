#pragma once

#include <cstdint>

namespace Quietwick::Launch {

enum class GameLaunchMode : std::int32_t { NewGame = 0, Continue = 1 };

// The one value handed from the main menu to the game screen across a scene change.
// Held in memory for the life of the process, never saved; NewGame at start.
class GameLaunchContext {
public:
    static GameLaunchMode Mode() { return _mode; }
    static void SetMode(GameLaunchMode mode) { _mode = mode; }

private:
    inline static GameLaunchMode _mode{GameLaunchMode::NewGame};
};

} // namespace Quietwick::Launch
