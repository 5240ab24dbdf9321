#pragma once

#include "Base/Result.h"
#include "Core/GameState.h"
#include "Narrative/NarrativeSession.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Quietwick::Systems {

// Starting the night a state stands on, as the game screen does when it opens: the night
// must be one of the bound nights, and a story session enters the saved node or the
// night's start node. Failures come back in the words a player would see (NightStartTexts).
class NightStartService {
public:
    // The steps below as Results; each Try form is the same step with its error in error.
    static Base::Result<std::size_t> FindNight(const Core::GameState& state, std::size_t nightCount);
    static Base::Result<Narrative::NarrativeSession> Start(const Narrative::NarrativeDatabase& database,
                                                           Core::GameState& state);
    static Base::Result<Narrative::NarrativeSession>
    Resume(const Narrative::NarrativeDatabase& database, Core::GameState& state, std::string& missingNodeId);
    static Base::Result<Narrative::NarrativeSession>
    StartNight(const std::vector<const Narrative::NarrativeDatabase*>& nights, Core::GameState& state);

    // The position of the state's night among nightCount bound nights; none, with
    // NightOutOfRange, when there is no such night.
    static std::optional<std::size_t> TryFindNight(const Core::GameState& state, std::size_t nightCount,
                                                   std::string& error);

    // A session over the state, sharing the database's node index; none, with
    // SessionStartFailure and the session's own text, when its first node cannot be
    // entered (or the night repeats a node id).
    static std::optional<Narrative::NarrativeSession> TryStart(const Narrative::NarrativeDatabase& database,
                                                               Core::GameState& state, std::string& error);
    // As TryStart, for a saved night: a save whose node this night cannot enter (a story
    // update removed it, or its entry no longer holds) resumes at the night's start node
    // with everything else it holds; missingNodeId then names the node and why (for the
    // log). On failure the state's node is as it was.
    static std::optional<Narrative::NarrativeSession> TryResume(const Narrative::NarrativeDatabase& database,
                                                                Core::GameState& state,
                                                                std::string& missingNodeId,
                                                                std::string& error);
    // Both steps over the bound nights, nights[i] being night i + 1.
    static std::optional<Narrative::NarrativeSession>
    TryStartNight(const std::vector<const Narrative::NarrativeDatabase*>& nights, Core::GameState& state,
                  std::string& error);
};

} // namespace Quietwick::Systems
