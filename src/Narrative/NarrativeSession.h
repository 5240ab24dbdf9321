#pragma once

#include "Core/GameState.h"
#include "Core/GameStateMarkers.h"
#include "Narrative/NarrativeData.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quietwick::Narrative {

// Walks one night's graph against the live state: enters nodes only when their
// requirements hold, applies node and choice effects once per run (remembered by keys
// in executedActions) and keeps currentNodeId in step. Never saves, shows or logs.
class NarrativeSession {
public:
    // A night's nodes, indexed once and shared by every session built from it: the story
    // tools start one night over many states. Immutable.
    class Night;
    // Throws Core::ArgumentError when database is missing or two nodes share an id.
    static std::shared_ptr<const Night> IndexNight(const NarrativeDatabase* database);

    // Normalises the state and enters its currentNodeId, or the start node when that is
    // blank. Throws Core::ArgumentError when database or state is missing, two nodes share
    // an id, or the first node cannot be entered (its error text, naming "database").
    // The database is not kept; the state is shared and must outlive the session.
    NarrativeSession(const NarrativeDatabase* database, Core::GameState* state);
    // The same over an indexed night (a missing one is a missing database).
    NarrativeSession(std::shared_ptr<const Night> night, Core::GameState* state);
    // A session standing on other's current node over another state, sharing other's
    // immutable node index (for tools that explore many branches). Enters nothing.
    NarrativeSession(const NarrativeSession& other, Core::GameState* state);

    Core::GameState& State() const { return *_state; }
    const EventNode& CurrentNode() const { return _current->node; }

    // The offered choices in list order; pointers stay valid for the session's life.
    std::vector<const ChoiceData*> GetAvailableChoices() const;

    bool TryAdvance(std::string& error);
    bool TrySelectChoice(std::string_view choiceId, std::string& error);

    // The keys the session records, as GameStateMarkers spells them.
    // FIXME: only the story explorer calls these; drop them once it names GameStateMarkers.
    static std::string NodeKey(std::string_view nodeId) { return Core::GameStateMarkers::NodeKey(nodeId); }
    static std::string ChoiceKey(std::string_view nodeId, std::string_view choiceId, std::size_t position) {
        return Core::GameStateMarkers::ChoiceKey(nodeId, choiceId, position);
    }

private:
    struct IndexedNode;

    void EnterFirstNode();
    bool TryEnterNode(std::string_view nodeId, std::string& error);
    bool TryEnter(const IndexedNode& target, std::string& error);

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // A node with its links resolved once, so that a step follows a pointer instead of
    // looking an id up; a link to no node stays null and is looked up (and refused) by id.
    struct IndexedNode {
        EventNode node;
        const IndexedNode* next{nullptr};
        std::vector<const IndexedNode*> choiceNext; // by position in the choices list
    };
    using NodeIndex = std::unordered_map<std::string, IndexedNode, StringHash, std::equal_to<>>;

    // Immutable once built, so copies of a session share it.
    std::shared_ptr<const Night> _night;
    Core::GameState* _state;
    const IndexedNode* _current{nullptr};
    std::string _keyBuffer; // reused for node and choice keys, which are looked up every step
};

} // namespace Quietwick::Narrative
