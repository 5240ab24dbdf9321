/*
 * Moves a position through the node graph and records progress in the caller's GameState.
 * Advancing and choosing both end in TryEnter, which tests requirements, applies effects and only
 * then moves _current and currentNodeId together. A resolved link goes there directly; an
 * unresolved one goes through TryEnterNode, which words the error. A step that fails returns false
 * and leaves _current where it was.
 */
#include "Narrative/NarrativeSession.h"

#include "Base/ArgumentError.h"
#include "Base/Text.h"
#include "Core/GameStateMarkers.h"
#include "Narrative/ConditionEvaluator.h"
#include "Narrative/EffectExecutor.h"

namespace Quietwick::Narrative {

namespace Text = Core::Text;
using Core::GameState;

NarrativeSession::NarrativeSession(const NarrativeDatabase* database, GameState* state) : _state(state) {
    if (database == nullptr)
        throw Core::ArgumentMissingError("database");
    if (state == nullptr)
        throw Core::ArgumentMissingError("state");
    _state->Normalize();

    _nodes = database->nodeIndex.Get();
    if (_nodes == nullptr)
        _nodes = std::make_shared<const NarrativeNodeIndex>(database->nodes);
    if (const std::string* duplicate = _nodes->FirstDuplicateId())
        throw Core::ArgumentError("事件 ID 重复：" + *duplicate, "database");

    // Resuming at a saved node tests its requirements again, but its effects are skipped if its
    // key is already in executedActions.
    const std::string entryId =
        Text::IsBlank(_state->currentNodeId) ? database->startNodeId : _state->currentNodeId;
    std::string error;
    if (!TryEnterNode(entryId, error))
        throw Core::ArgumentError(error, "database");
}

// The state is not normalised, and its currentNodeId stays as the caller set it until a step
// succeeds. Sharing _nodes keeps _current valid even after other is gone.
NarrativeSession::NarrativeSession(const NarrativeSession& other, GameState* state)
    : _nodes(other._nodes), _state(state), _current(other._current) {
    if (state == nullptr)
        throw Core::ArgumentMissingError("state");
}

std::vector<const ChoiceData*> NarrativeSession::GetAvailableChoices() const {
    std::vector<const ChoiceData*> available;
    if (_current == nullptr || !_current->node->choices)
        return available;
    // The reason for leaving a choice out is dropped here; TrySelectChoice evaluates the
    // requirements again and reports it.
    std::string ignored;
    for (const auto& choice : *_current->node->choices) {
        if (choice && ConditionEvaluator::EvaluateAll(choice->requirements, *_state, ignored))
            available.push_back(&*choice);
    }
    return available;
}

bool NarrativeSession::TryAdvance(std::string& error) {
    error.clear();
    if (_current == nullptr) {
        error = "当前没有事件节点。";
        return false;
    }
    const EventNode& node = *_current->node;
    if (node.HasChoiceList()) {
        error = "当前节点需要玩家选择。";
        return false;
    }
    if (Text::IsBlank(node.next)) {
        error = "剧情已到达终点。";
        return false;
    }
    // A blank next has returned above, so a null link here means an unknown id, and TryEnterNode
    // supplies the message.
    return _current->next ? TryEnter(*_current->next, error) : TryEnterNode(node.next, error);
}

bool NarrativeSession::TrySelectChoice(std::string_view choiceId, std::string& error) {
    error.clear();
    if (_current == nullptr || !_current->node->choices) {
        error = "当前节点没有选项。";
        return false;
    }
    const ChoiceData* choice = nullptr;
    std::size_t position = 0;
    const ChoiceList& choices = *_current->node->choices;
    // Takes the first choice with this id. The position counts missing entries, as both the key
    // and choiceNext need.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] && choices[i]->id == choiceId) {
            choice = &*choices[i];
            position = i;
            break;
        }
    }
    if (choice == nullptr) {
        error = "找不到选项：" + std::string(choiceId);
        return false;
    }
    if (!ConditionEvaluator::EvaluateAll(choice->requirements, *_state, error)) {
        if (error.empty())
            error = "选项条件不满足。";
        return false;
    }
    Core::GameStateMarkers::WriteChoiceKey(_keyBuffer, _current->node->id, choice->id, position);
    // An alias, not a copy: TryEnter overwrites _keyBuffer with the node's key, so the choice's
    // key must be recorded before the target is entered.
    const std::string& key = _keyBuffer;
    if (_state->HasExecuted(key)) {
        error = "该选项结果已经执行，已阻止重复提交。";
        return false;
    }
    auto applied = EffectExecutor::ExecuteAll(choice->effects, *_state);
    if (!applied.Success()) {
        error = applied.Error();
        return false;
    }
    GameState::AddUnique(_state->executedActions, key);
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

// The key is added only after the effects succeed, so a failed entry can be tried again with its
// effects. On a loop from A to B and back, A's requirements are tested a second time but its
// effects are not applied again.
bool NarrativeSession::TryEnter(const IndexedNode& target, std::string& error) {
    error.clear();
    const EventNode& node = *target.node;
    if (!ConditionEvaluator::EvaluateAll(node.requirements, *_state, error)) {
        if (error.empty())
            error = "节点进入条件不满足：" + node.id;
        return false;
    }
    Core::GameStateMarkers::WriteNodeKey(_keyBuffer, node.id);
    if (!_state->HasExecuted(_keyBuffer)) {
        auto applied = EffectExecutor::ExecuteAll(node.effects, *_state);
        if (!applied.Success()) {
            error = applied.Error();
            return false;
        }
        GameState::AddUnique(_state->executedActions, _keyBuffer);
    }
    _current = &target;
    _state->currentNodeId = node.id;
    return true;
}

} // namespace Quietwick::Narrative
