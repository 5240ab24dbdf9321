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
// A step builds no key string: keys go into executedActions by their numbers in the node
// index, which spells them when the list is next read (the index, kept alive by the list,
// holds the ids for that). A caller that hands the state to another thread spells it first
// (IdList::Spell).
class NarrativeSession {
public:
    // Normalises the state and enters its currentNodeId, or the start node when that is
    // blank. Throws Base::ArgumentError when database or state is missing, two nodes share
    // an id, or the first node cannot be entered (its error text, naming "database").
    // Shares the database's node index (a database without one is indexed here); the
    // database and the state must outlive the session.
    NarrativeSession(const NarrativeDatabase* database, Core::GameState* state);
    // A session standing on other's current node over another state, sharing other's
    // immutable node index (for tools that explore many branches). Enters nothing.
    NarrativeSession(const NarrativeSession& other, Core::GameState* state);
    // As above without a share in the index, for a search that copies a session per branch
    // on many threads, where every share would count on one shared counter. other's index
    // must outlive it (the database's, or other when the database has none); it records its
    // keys spelt, so that no state it writes depends on the index. A copy of it borrows too.
    struct Borrowing {};
    NarrativeSession(Borrowing, const NarrativeSession& other, Core::GameState* state);

    Core::GameState& State() const { return *_state; }
    const EventNode& CurrentNode() const { return *_current->node; }

    // The offered choices in list order; pointers stay valid for the session's life.
    std::vector<const ChoiceData*> GetAvailableChoices() const;
    // The same into the caller's list (cleared first), which a loop can keep so that
    // asking allocates nothing; returns how many there are.
    std::size_t AvailableChoices(std::vector<const ChoiceData*>& choices) const;
    // Whether the current node's choice with this id (the first, as TrySelectChoice takes
    // it) has had its effects applied in this run; false when there is no such choice.
    bool HasTakenChoice(std::string_view choiceId) const;

    bool TryAdvance(std::string& error);
    bool TrySelectChoice(std::string_view choiceId, std::string& error);

private:
    using IndexedNode = NarrativeNodeIndex::Entry;

    bool TryEnterNode(std::string_view nodeId, std::string& error);
    bool TryEnter(const IndexedNode& target, std::string& error);
    // The first present choice of the current node with this id, and its position.
    const ChoiceData* FindChoice(std::string_view choiceId, std::size_t& position) const;

    // Whether executedActions holds the key numbered id, spelt into _keyBuffer by spell
    // when the numbers cannot answer.
    template <typename Spell>
    bool IsRecorded(std::size_t id, Spell spell) const;
    // Adds the key numbered id to executedActions, spelt by spell into _keyBuffer when the
    // numbers cannot stand for it.
    template <typename Spell>
    void Record(std::size_t id, Spell spell);
    // Brings the bitset in line with executedActions when anyone but this session changed it.
    void Sync() const;

    // The index, held once: as the speller of the keys handed to executedActions it is
    // shared by one pointer, which a copied session (one per explored branch) copies alone.
    const NarrativeNodeIndex* _nodes{nullptr};
    std::shared_ptr<const Core::IdList::Speller> _speller; // owns *_nodes; null when borrowing
    Core::GameState* _state;
    const IndexedNode* _current{nullptr};
    mutable std::string _keyBuffer; // reused for node and choice keys
    // Which keys of the index executedActions holds, by their numbers: grown as far as the
    // highest key set, so that a new session costs the same whatever the night's size.
    // Current while the list's revision is _syncedRevision.
    mutable std::vector<std::uint64_t> _recorded;
    mutable std::uint64_t _syncedRevision{0};
    mutable bool _synced{false};
};

} // namespace Quietwick::Narrative
