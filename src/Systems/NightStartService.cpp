#include "Systems/NightStartService.h"

#include "Base/ArgumentError.h"
#include "Systems/NightStartTexts.h"

namespace Quietwick::Systems {

using Narrative::NarrativeSession;

std::optional<std::size_t> NightStartService::TryFindNight(const Core::GameState& state,
                                                           std::size_t nightCount, std::string& error) {
    error.clear();
    if (state.currentNight < 1 || static_cast<std::size_t>(state.currentNight) > nightCount) {
        error = NightStartTexts::NightOutOfRange(state.currentNight);
        return std::nullopt;
    }
    return static_cast<std::size_t>(state.currentNight) - 1;
}

std::optional<NarrativeSession> NightStartService::TryStart(const Narrative::NarrativeDatabase& database,
                                                            Core::GameState& state, std::string& error) {
    error.clear();
    try {
        return std::optional<NarrativeSession>(std::in_place, &database, &state);
    } catch (const Core::ArgumentError& failure) {
        // The text alone: the argument's name is for programmers, not for a player.
        error = NightStartTexts::SessionStartFailure + failure.Text();
        return std::nullopt;
    }
}

std::optional<NarrativeSession> NightStartService::TryResume(const Narrative::NarrativeDatabase& database,
                                                             Core::GameState& state,
                                                             std::string& missingNodeId, std::string& error) {
    missingNodeId.clear();
    auto session = TryStart(database, state, error);
    if (session || state.currentNodeId.empty())
        return session;
    const std::string saved = state.currentNodeId;
    const std::string why = error;
    state.currentNodeId.clear();
    session = TryStart(database, state, error);
    if (!session) {
        state.currentNodeId = saved;
        return session;
    }
    missingNodeId = saved + " (" + why + ")";
    return session;
}

std::optional<NarrativeSession>
NightStartService::TryStartNight(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                                 Core::GameState& state, std::string& error) {
    const auto night = TryFindNight(state, nights.size(), error);
    if (!night)
        return std::nullopt;
    return TryStart(*nights[*night], state, error);
}

} // namespace Quietwick::Systems
