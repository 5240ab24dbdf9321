#pragma once

#include "Core/GameState.h"
#include "Core/GameStateMarkers.h"
#include "Narrative/NarrativeData.h"
#include "Narrative/NarrativeNodeIndex.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Narrative {

// Walks one night's graph against the live state: enters nodes only when their
// requirements hold, applies node and choice effects once per run (remembered by keys
// in executedActions) and keeps currentNodeId in step. Never saves, shows or logs.
class NarrativeSession {
public:
    // Normalises the state and enters its currentNodeId, or the start node when that is
    // blank. Throws Core::ArgumentError when database or state is missing, two nodes share
    // an id, or the first node cannot be entered (its error text, naming "database").
    // Shares the database's node index (a database without one is indexed here); the
    // database and the state must outlive the session.
    NarrativeSession(const NarrativeDatabase* database, Core::GameState* state);
    // A session standing on other's current node over another state, sharing other's
    // immutable node index (for tools that explore many branches). Enters nothing.
    NarrativeSession(const NarrativeSession& other, Core::GameState* state);

    Core::GameState& State() const { return *_state; }
    const EventNode& CurrentNode() const { return *_current->node; }

    // The offered choices in list order; pointers stay valid for the session's life.
    std::vector<const ChoiceData*> GetAvailableChoices() const;

    bool TryAdvance(std::string& error);
    bool TrySelectChoice(std::string_view choiceId, std::string& error);

private:
    using IndexedNode = NarrativeNodeIndex::Entry;

    bool TryEnterNode(std::string_view nodeId, std::string& error);
    bool TryEnter(const IndexedNode& target, std::string& error);

    std::shared_ptr<const NarrativeNodeIndex> _nodes;
    Core::GameState* _state;
    const IndexedNode* _current{nullptr};
    std::string _keyBuffer; // reused for node and choice keys, which are looked up every step
};

} // namespace Quietwick::Narrative
