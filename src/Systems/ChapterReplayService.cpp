/*
 * Decides which nights may be replayed and moves the real save state into and out of a replay.
 * PrepareNight sets the replay flag and the starting position; Finish removes the flag again.
 */
#include "Systems/ChapterReplayService.h"

#include "Core/GameStateMarkers.h"

namespace Quietwick::Systems {

bool ChapterReplayService::CanOpenChapter(const Core::GameState* state, std::int32_t night) {
    if (state == nullptr || night < 1 || night > NightCount)
        return false;
    if (night == 1)
        return true;
    // Night 3, for example, opens with night 2's completion flag, or with the game-complete flag
    // alone.
    return state->HasFlag(Core::GameStateMarkers::NightCompleteFlag(night - 1)) ||
           state->HasFlag(Core::GameStateMarkers::GameCompleteFlag);
}

bool ChapterReplayService::Prepare(Core::GameState* state, std::int32_t night, std::string& error) {
    error.clear();
    return Base::TryUnpack(PrepareNight(state, night), error);
}

Base::Result<void> ChapterReplayService::PrepareNight(Core::GameState* state, std::int32_t night) {
    // This check also rejects nullptr, so it must stay ahead of every use of state below.
    if (!CanOpenChapter(state, night))
        return Base::Error{"第 " + std::to_string(night) + " 夜尚未解锁。"};
    state->Normalize();
    const std::string marker = Core::GameStateMarkers::NightMarker(night);
    state->executedActions.RemoveIf(
        [&](const std::string& key) { return key.find(marker) != std::string::npos; });
    state->currentNight = night;
    state->currentNodeId.clear();
    Core::GameState::AddUnique(state->flags, Core::GameStateMarkers::ChapterReplayFlag);
    return {};
}

void ChapterReplayService::Finish(Core::GameState* state) {
    if (state == nullptr)
        return;
    Core::GameState::RemoveValue(state->flags, Core::GameStateMarkers::ChapterReplayFlag);
    // The position becomes night 5 whichever night was replayed; the earlier position is not
    // stored.
    state->currentNight = NightCount;
    state->currentNodeId.clear();
}

} // namespace Quietwick::Systems
