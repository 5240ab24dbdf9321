/*
 * Moves a session through the story graph and keeps the state in step. TryAdvance and
 * TrySelectChoice check the current node, then lead to TryEnter, which tests requirements, applies
 * effects not yet recorded, and only then sets _current and currentNodeId together. IsRecorded and
 * Record work on a bitset over the index's key numbers, which Sync first rebuilds if
 * executedActions has changed; when keys could be spelt alike they use the spelt text instead.
 */
#include "Narrative/NarrativeSession.h"

#include "Base/ArgumentError.h"
#include "Base/Text.h"
#include "Core/GameStateMarkers.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/EffectExecutor.h"

#include <algorithm>

namespace Quietwick::Narrative {

namespace Text = Base::Text;
namespace Markers = Core::GameStateMarkers;
using Core::GameState;

NarrativeSession::NarrativeSession(const NarrativeDatabase* database, GameState* state) : _state(state) {
    if (database == nullptr)
        throw Base::ArgumentMissingError("database");
    if (state == nullptr)
        throw Base::ArgumentMissingError("state");
    _state->Normalize();

    std::shared_ptr<const NarrativeNodeIndex> nodes = database->nodeIndex.Get();
    if (nodes == nullptr)
        nodes = std::make_shared<const NarrativeNodeIndex>(database->nodes);
    // Taken before the move empties nodes; _speller then keeps the index alive.
    _nodes = nodes.get();
    _speller = std::move(nodes);
    // The index quietly keeps the first of two like ids, so the refusal has to come from here.
    if (const std::string* duplicate = _nodes->FirstDuplicateId())
        throw Base::ArgumentError("事件 ID 重复：" + *duplicate, "database");

    // A resumed state may already hold this node's key, in which case TryEnter tests the
    // requirements but does not apply the effects again.
    const std::string entryId =
        Text::IsBlank(_state->currentNodeId) ? database->startNodeId : _state->currentNodeId;
    std::string error;
    if (!TryEnterNode(entryId, error))
        throw Base::ArgumentError(error, "database");
}

// _recorded is not copied and _synced starts false, so the first key question reads the new
// state's own list, which may differ from that of other's state.
NarrativeSession::NarrativeSession(const NarrativeSession& other, GameState* state)
    : _nodes(other._nodes), _speller(other._speller), _state(state), _current(other._current) {
    if (state == nullptr)
        throw Base::ArgumentMissingError("state");
}

// Leaving _speller null is what makes Record write spelt keys.
NarrativeSession::NarrativeSession(Borrowing, const NarrativeSession& other, GameState* state)
    : _nodes(other._nodes), _state(state), _current(other._current) {
    if (state == nullptr)
        throw Base::ArgumentMissingError("state");
}

std::vector<const ChoiceData*> NarrativeSession::GetAvailableChoices() const {
    std::vector<const ChoiceData*> available;
    AvailableChoices(available);
    return available;
}

std::size_t NarrativeSession::AvailableChoices(std::vector<const ChoiceData*>& available) const {
    available.clear();
    if (_current == nullptr)
        return 0;
    std::string ignored;
    // Only requirements decide here, so a choice already taken is still offered while they hold.
    for (std::size_t i = 0; i < _current->choiceCount; ++i) {
        const NarrativeNodeIndex::ChoiceSlot& slot = _nodes->Choice(*_current, i);
        if (slot.choice &&
            ConditionEvaluator::EvaluateAll(_nodes->Rules().Requirements(slot.rules), *_state, ignored))
            available.push_back(slot.choice);
    }
    return available.size();
}

bool NarrativeSession::HasTakenChoice(std::string_view choiceId) const {
    std::size_t position = 0;
    const ChoiceData* choice = FindChoice(choiceId, position);
    return choice != nullptr && IsRecorded(_nodes->ChoiceKeyId(*_current, position), [&] {
               Markers::WriteChoiceKey(_keyBuffer, _current->id, choice->id, position);
           });
}

const ChoiceData* NarrativeSession::FindChoice(std::string_view choiceId, std::size_t& position) const {
    if (_current == nullptr)
        return nullptr;
    for (std::size_t i = 0; i < _current->choiceCount; ++i) {
        const NarrativeNodeIndex::ChoiceSlot& slot = _nodes->Choice(*_current, i);
        // A caller mostly passes the id of a choice it was offered, which is found by its address.
        if (slot.choice && ((slot.id.data() == choiceId.data() && slot.id.size() == choiceId.size()) ||
                            slot.id == choiceId)) {
            position = i;
            return slot.choice;
        }
    }
    return nullptr;
}

bool NarrativeSession::TryAdvance(std::string& error) {
    error.clear();
    if (_current == nullptr) {
        error = "当前没有事件节点。";
        return false;
    }
    // A non-empty list stops here even when its entries are missing or not offered.
    if (_current->hasChoiceList) {
        error = "当前节点需要玩家选择。";
        return false;
    }
    if (_current->nextBlank) {
        error = "剧情已到达终点。";
        return false;
    }
    // A null link here is a non-blank id that names no node, so TryEnterNode is called for its
    // error text.
    return _current->next ? TryEnter(*_current->next, error) : TryEnterNode(_current->node->next, error);
}

bool NarrativeSession::TrySelectChoice(std::string_view choiceId, std::string& error) {
    error.clear();
    // An empty list passes this test and fails below as a choice not found.
    if (_current == nullptr || !_current->choicesPresent) {
        error = "当前节点没有选项。";
        return false;
    }
    std::size_t position = 0;
    const ChoiceData* choice = FindChoice(choiceId, position);
    if (choice == nullptr) {
        error = "找不到选项：" + std::string(choiceId);
        return false;
    }
    const CompiledRules::Step& rules = _nodes->Choice(*_current, position).rules;
    if (!ConditionEvaluator::EvaluateAll(_nodes->Rules().Requirements(rules), *_state, error)) {
        if (error.empty())
            error = "选项条件不满足。";
        return false;
    }
    const std::size_t key = _nodes->ChoiceKeyId(*_current, position);
    auto spell = [&] { Markers::WriteChoiceKey(_keyBuffer, _current->id, choice->id, position); };
    if (IsRecorded(key, spell)) {
        error = "该选项结果已经执行，已阻止重复提交。";
        return false;
    }
    auto applied = EffectExecutor::ExecuteAll(_nodes->Rules().Effects(rules), *_state);
    if (!applied.Success()) {
        error = applied.Error();
        return false;
    }
    // Applied and recorded before entering, so the target's requirements are tested against the
    // state the choice has left.
    Record(key, spell);
    const IndexedNode* target = _current->choiceNext[position];
    return target ? TryEnter(*target, error) : TryEnterNode(choice->next, error);
}

bool NarrativeSession::TryEnterNode(std::string_view nodeId, std::string& error) {
    error.clear();
    if (Text::IsBlank(nodeId)) {
        error = "节点 ID 不能为空。";
        return false;
    }
    const IndexedNode* found = _nodes->Find(nodeId);
    if (found == nullptr) {
        error = "找不到事件节点：" + std::string(nodeId);
        return false;
    }
    return TryEnter(*found, error);
}

// Requirements are tested on each entry, while effects are skipped once the node's key is
// recorded. A refusal returns before _current is assigned.
bool NarrativeSession::TryEnter(const IndexedNode& target, std::string& error) {
    error.clear();
    if (!ConditionEvaluator::EvaluateAll(_nodes->Rules().Requirements(target.rules), *_state, error)) {
        if (error.empty())
            error = "节点进入条件不满足：" + std::string(target.id);
        return false;
    }
    const std::size_t key = _nodes->NodeKeyId(target);
    auto spell = [&] { Markers::WriteNodeKey(_keyBuffer, target.id); };
    if (!IsRecorded(key, spell)) {
        auto applied = EffectExecutor::ExecuteAll(_nodes->Rules().Effects(target.rules), *_state);
        if (!applied.Success()) {
            error = applied.Error();
            return false;
        }
        Record(key, spell);
    }
    _current = &target;
    _state->currentNodeId = target.id;
    return true;
}

// spell fills _keyBuffer and is called only when two keys may be spelt alike; otherwise the bit
// for id answers without building text.
template <typename Spell>
bool NarrativeSession::IsRecorded(std::size_t id, Spell spell) const {
    if (!_nodes->KeysAreDistinct()) {
        spell();
        return _state->HasExecuted(_keyBuffer);
    }
    Sync();
    // Number 130 is bit 2 of word 2. A word past the end was never needed, so its keys are absent.
    return id / 64 < _recorded.size() && ((_recorded[id / 64] >> (id % 64)) & 1) != 0;
}

template <typename Spell>
void NarrativeSession::Record(std::size_t id, Spell spell) {
    // AddUnique fits here, as a key spelt the same may already be in the list.
    if (!_nodes->KeysAreDistinct()) {
        spell();
        GameState::AddUnique(_state->executedActions, _keyBuffer);
        return;
    }
    // In step with the list, a clear bit says the key is absent (an effect may just have
    // added it), so it goes in without a search.
    Sync();
    if (id / 64 < _recorded.size() && ((_recorded[id / 64] >> (id % 64)) & 1) != 0)
        return;
    // The list is handed the index along with the number, so the key can be spelt later; a
    // borrowing session has no share to hand over.
    if (_speller) {
        _state->executedActions.AddAbsentNumbered(_speller, static_cast<std::uint32_t>(id));
    } else {
        spell();
        _state->executedActions.AddAbsent(_keyBuffer);
    }
    if (id / 64 >= _recorded.size())
        _recorded.resize(std::max(id / 64 + 1, _recorded.size() * 2), 0);
    _recorded[id / 64] |= std::uint64_t{1} << (id % 64);
    // Adopts the revision this addition left, so that the next Sync does not rebuild for the
    // session's own change.
    _syncedRevision = _state->executedActions.Revision();
}

void NarrativeSession::Sync() const {
    const Core::IdList& keys = _state->executedActions;
    // _synced covers the first call, when the initial 0 could match the list's revision by chance.
    if (_synced && keys.Revision() == _syncedRevision)
        return;
    std::fill(_recorded.begin(), _recorded.end(), 0);
    for (const std::string& key : keys) {
        const std::optional<std::size_t> id = _nodes->KeyId(key);
        // Other text in the list, such as a key of a node this database lacks, has no number and
        // is passed over.
        if (!id)
            continue;
        if (*id / 64 >= _recorded.size())
            _recorded.resize(std::max(*id / 64 + 1, _recorded.size() * 2), 0);
        _recorded[*id / 64] |= std::uint64_t{1} << (*id % 64);
    }
    _synced = true;
    _syncedRevision = keys.Revision();
}

} // namespace Quietwick::Narrative
