#pragma once

#include "Base/Result.h"
#include "Core/GameState.h"
#include "Core/GameStateMarkers.h"

#include <cstdint>
#include <string>

namespace Quietwick::Systems {

// Replaying a finished night (1 .. 5) on the real save state.
class ChapterReplayService {
public:
    static constexpr std::int32_t NightCount = 5;

    // Night 1 always; nights 2 .. 5 after the previous night's "night{0}_complete" or
    // "game_complete". False for nullptr or a night outside 1 .. 5.
    static bool CanOpenChapter(const Core::GameState* state, std::int32_t night);

    // Clears the one-time action keys holding the night's marker "N{0:00}_", points the
    // state at the night's start and adds the replay flag. Refused with "第 {0} 夜尚未解锁。",
    // leaving the state unchanged.
    static Base::Result<void> PrepareNight(Core::GameState* state, std::int32_t night);
    static bool Prepare(Core::GameState* state, std::int32_t night, std::string& error);

    // Drops the replay flag and points the state at the start of night 5. nullptr is ignored.
    static void Finish(Core::GameState* state);
};

} // namespace Quietwick::Systems
