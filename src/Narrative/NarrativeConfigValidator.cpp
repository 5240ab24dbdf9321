/*
 * Checks a story graph and collects what it finds as errors, which make the result invalid, and
 * warnings, which do not. Validate first walks the node list, checking ids and content and noting
 * where each indexed node sits in that list. It then works from the index for the start node,
 * broken links, reachability and choice keys, using the noted positions to point each issue at its
 * place in the file. A fault does not stop the later checks, except that a missing database or an
 * empty node list ends at once.
 */
#include "Narrative/NarrativeConfigValidator.h"

#include "Base/Text.h"
#include "Core/GameStateMarkers.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace Quietwick::Narrative {

namespace Text = Base::Text;

void NarrativeValidationResult::AddError(std::string message, IssueSubject subject) {
    _issues.emplace_back(ValidationSeverity::Error, std::move(message), subject);
    // Nothing sets this back to true, so one error decides the result whatever is added later.
    _isValid = false;
}

void NarrativeValidationResult::AddWarning(std::string message, IssueSubject subject) {
    _issues.emplace_back(ValidationSeverity::Warning, std::move(message), subject);
}

NarrativeValidationResult NarrativeConfigValidator::Validate(const NarrativeDatabase* database) {
    NarrativeValidationResult result;
    if (database == nullptr) {
        result.AddError("剧情数据库不能为空。");
        return result;
    }
    if (database->nodes.empty()) {
        result.AddError("剧情数据库至少需要一个节点。");
        return result;
    }

    // A database from the reader brings its index; one built by hand is indexed here.
    std::shared_ptr<const NarrativeNodeIndex> built = database->nodeIndex.Get();
    // built shares ownership of the index, and index, indexed and start below all refer into it,
    // so it must stay alive until the function returns.
    if (built == nullptr)
        built = std::make_shared<const NarrativeNodeIndex>(database->nodes);
    const NarrativeNodeIndex& index = *built;
    const auto& indexed = index.Entries();
    // Maps an entry's place in the index to its place in the node list; the two drift apart after
    // a missing or repeated node. For the nodes a, null, a, b the index holds a and b, and
    // positions becomes 0, 3.
    std::vector<std::size_t> positions(indexed.size());

    // The index keeps the first node of each id in list order, so walking both together
    // tells an indexed node from a repeated one without looking any id up.
    std::size_t next = 0;
    std::size_t position = 0;
    for (const auto& entry : database->nodes) {
        ++position;
        // position is already raised, so messages count from 1 while subjects count from 0.
        const auto at = IssueSubject::AtNode(position - 1);
        if (!entry || Text::IsBlank(entry->id)) {
            result.AddError("第 " + std::to_string(position) + " 个节点缺少 ID。", at);
            continue;
        }
        // Compared by address, so the index must have been built over this very node list. The
        // size test comes first because repeated nodes may follow the last indexed one. A repeated
        // node gets this one error and its content and links are not checked.
        if (next == indexed.size() || indexed[next].node != &*entry) {
            result.AddError("事件 ID 重复：" + entry->id, at);
            continue;
        }
        positions[next] = position - 1;
        ++next;
        ValidateNodeContent(*entry, position - 1, result);
    }

    const NarrativeNodeIndex::Entry* start =
        Text::IsBlank(database->startNodeId) ? nullptr : index.Find(database->startNodeId);
    if (start == nullptr)
        result.AddError("起始节点不存在：" + database->startNodeId, IssueSubject::Start());

    // The index counted the links to no node, so a sound graph skips the walk.
    if (index.BrokenLinkCount() > 0) {
        for (std::size_t i = 0; i < indexed.size(); ++i)
            ValidateReferences(indexed[i], positions[i], result);
    }

    // Without a start node the walk has no root and every node would be warned about, so the start
    // error stands alone.
    if (start != nullptr)
        AddReachabilityWarnings(*start, index, positions, result);
    AddChoiceKeyWarnings(index, positions, result);
    return result;
}

void NarrativeConfigValidator::ValidateNodeContent(const EventNode& node, std::size_t nodePosition,
                                                   NarrativeValidationResult& result) {
    const std::string& id = node.id;
    const auto at = IssueSubject::AtNode(nodePosition);
    if (Text::IsBlank(node.text) && !node.IsEnding())
        result.AddWarning("节点没有显示文本：" + id, at);
    // No character takes fewer bytes than UTF-16 units, so a short text needs no count.
    if (node.text.size() > 140 && Text::Utf16Length(node.text) > 140)
        result.AddWarning("节点文本超过 140 字，建议拆分：" + id, at);
    if (!node.choices)
        return;

    const ChoiceList& choices = *node.choices;
    // A node offers a handful of choices, whose earlier ids are simply searched; only a
    // long list pays for a set. The id asked about is never blank.
    constexpr std::size_t ShortList = 16;
    // Holds views of the ids inside the database, not copies, and stays empty for a short list.
    std::unordered_set<std::string_view> seen;
    // Looks only at earlier choices, so for the ids a, b, a the error falls on the third. In a
    // long list the question also records the id, so it may be asked just once for each choice.
    auto seenBefore = [&](std::size_t index) {
        const std::string& choiceId = choices[index]->id;
        if (choices.size() > ShortList)
            return !seen.insert(choiceId).second;
        for (std::size_t k = 0; k < index; ++k) {
            if (choices[k] && choices[k]->id == choiceId)
                return true;
        }
        return false;
    };
    for (std::size_t index = 0; index < choices.size(); ++index) {
        const auto& choice = choices[index];
        const std::size_t position = index + 1;
        const auto atChoice = IssueSubject::AtChoice(nodePosition, index);
        if (!choice) {
            result.AddError("节点 " + id + " 包含空选项。", atChoice);
            continue;
        }
        // The blank test comes first, so two choices without an id are reported as lacking one,
        // not as duplicates. The text and target checks stand apart, so one choice can collect
        // several errors.
        if (Text::IsBlank(choice->id))
            result.AddError("节点 " + id + " 的第 " + std::to_string(position) + " 个选项缺少 ID。",
                            atChoice);
        else if (seenBefore(index))
            result.AddError("节点 " + id + " 的选项 ID 重复：" + choice->id, atChoice);
        if (Text::IsBlank(choice->text))
            result.AddError("节点 " + id + " 的选项 " + choice->id + " 缺少文本。", atChoice);
        if (Text::IsBlank(choice->next))
            result.AddError("节点 " + id + " 的选项 " + choice->id + " 缺少跳转目标。", atChoice);
    }
}

void NarrativeConfigValidator::ValidateReferences(const NarrativeNodeIndex::Entry& entry,
                                                  std::size_t position, NarrativeValidationResult& result) {
    const EventNode& node = *entry.node;
    // A null link means either that no target was named or that the named one does not exist; only
    // the second is an error here. A node may leave next blank, and a choice with a blank next was
    // already reported by ValidateNodeContent.
    if (entry.next == nullptr && !Text::IsBlank(node.next))
        result.AddError("节点 " + node.id + " 的 next 指向不存在节点：" + node.next,
                        IssueSubject::AtNode(position));
    if (!node.choices)
        return;
    for (std::size_t i = 0; i < node.choices->size(); ++i) {
        const auto& choice = (*node.choices)[i];
        // choiceNext runs parallel to the choice list, empty choices included, so the same i
        // serves both.
        if (choice && entry.choiceNext[i] == nullptr && !Text::IsBlank(choice->next))
            result.AddError("节点 " + node.id + " 的选项 " + choice->id + " 指向不存在节点：" + choice->next,
                            IssueSubject::AtChoice(position, i));
    }
}

void NarrativeConfigValidator::AddReachabilityWarnings(const NarrativeNodeIndex::Entry& start,
                                                       const NarrativeNodeIndex& nodes,
                                                       const std::vector<std::size_t>& positions,
                                                       NarrativeValidationResult& result) {
    // Every link counts, whatever its requirements; a link to no node ends there.
    const auto& entries = nodes.Entries();
    std::vector<bool> visited(entries.size(), false);
    // An explicit stack in place of recursion, so a long chain of nodes cannot exhaust the call
    // stack.
    std::vector<const NarrativeNodeIndex::Entry*> stack{&start};
    while (!stack.empty()) {
        const NarrativeNodeIndex::Entry* entry = stack.back();
        stack.pop_back();
        // The pointer difference gives the entry's index, which holds only because start and every
        // link point into this same entries vector.
        const auto position = static_cast<std::size_t>(entry - entries.data());
        // An entry can be pushed by several links before it is first popped; this test drops the
        // repeats and ends loops in the story.
        if (visited[position])
            continue;
        visited[position] = true;
        if (entry->next != nullptr)
            stack.push_back(entry->next);
        for (std::size_t i = 0; i < entry->choiceCount; ++i) {
            if (entry->choiceNext[i] != nullptr)
                stack.push_back(entry->choiceNext[i]);
        }
    }
    // A separate pass keeps the warnings in node list order, whatever order the walk took.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!visited[i])
            result.AddWarning("节点从起点不可达：" + entries[i].node->id, IssueSubject::AtNode(positions[i]));
    }
}

void NarrativeConfigValidator::AddChoiceKeyWarnings(const NarrativeNodeIndex& nodes,
                                                    const std::vector<std::size_t>& positions,
                                                    NarrativeValidationResult& result) {
    struct Owner {
        const EventNode* node;
        const ChoiceData* choice;
    };
    // Two keys can only be spelt alike through a ':' in a node id; the index knows whether
    // any has one, and without one there is nothing to look for.
    if (nodes.KeysAreDistinct())
        return;
    std::unordered_map<std::string, Owner> owners;
    const auto& entries = nodes.Entries();
    // Going through the index leaves out repeated nodes, which already have their own error.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EventNode& node = *entries[i].node;
        if (!node.choices)
            continue;
        for (std::size_t j = 0; j < node.choices->size(); ++j) {
            const auto& choice = (*node.choices)[j];
            if (!choice || Text::IsBlank(choice->id))
                continue;
            std::string key = Core::GameStateMarkers::ChoiceKey(node.id, choice->id, j);
            // The first choice to use a key stays its owner, so a third one with the same key is
            // also reported against the first. The key is copied into the map, which leaves it
            // whole for the message.
            auto [found, added] = owners.try_emplace(key, Owner{&node, &*choice});
            if (!added)
                result.AddWarning(std::string(ChoiceKeyCollision) + key + "（节点 " + found->second.node->id +
                                      " 的选项 " + found->second.choice->id + " 与节点 " + node.id +
                                      " 的选项 " + choice->id + "）",
                                  IssueSubject::AtChoice(positions[i], j));
        }
    }
}

} // namespace Quietwick::Narrative
