#include "Narrative/NarrativeConfigValidator.h"

#include "Base/Text.h"
#include "Core/GameStateMarkers.h"

#include <unordered_set>

namespace Quietwick::Narrative {

namespace Text = Core::Text;

void NarrativeValidationResult::AddError(std::string message, IssueSubject subject) {
    _issues.emplace_back(ValidationSeverity::Error, std::move(message), subject);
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

    NodeIndex index;
    index.byId.reserve(database->nodes.size());
    std::size_t position = 0;
    for (const auto& entry : database->nodes) {
        ++position;
        const auto at = IssueSubject::AtNode(position - 1);
        if (!entry || Text::IsBlank(entry->id)) {
            result.AddError("第 " + std::to_string(position) + " 个节点缺少 ID。", at);
            continue;
        }
        if (!index.byId.emplace(entry->id, &*entry).second) {
            result.AddError("事件 ID 重复：" + entry->id, at);
            continue;
        }
        index.ordered.push_back(&*entry);
        index.positions.push_back(position - 1);
        ValidateNodeContent(*entry, position - 1, result);
    }

    const bool startExists = !Text::IsBlank(database->startNodeId) && index.Contains(database->startNodeId);
    if (!startExists)
        result.AddError("起始节点不存在：" + database->startNodeId, IssueSubject::Start());

    for (std::size_t i = 0; i < index.ordered.size(); ++i)
        ValidateReferences(*index.ordered[i], index.positions[i], index, result);

    if (startExists)
        AddReachabilityWarnings(database->startNodeId, index, result);
    AddChoiceKeyWarnings(index, result);
    return result;
}

void NarrativeConfigValidator::ValidateNodeContent(const EventNode& node, std::size_t nodePosition,
                                                   NarrativeValidationResult& result) {
    const std::string& id = node.id;
    const auto at = IssueSubject::AtNode(nodePosition);
    if (Text::IsBlank(node.text) && !node.IsEnding())
        result.AddWarning("节点没有显示文本：" + id, at);
    if (Text::Utf16Length(node.text) > 140)
        result.AddWarning("节点文本超过 140 字，建议拆分：" + id, at);
    if (!node.choices)
        return;

    std::unordered_set<std::string_view> seen;
    std::size_t position = 0;
    for (const auto& choice : *node.choices) {
        ++position;
        const auto atChoice = IssueSubject::AtChoice(nodePosition, position - 1);
        if (!choice) {
            result.AddError("节点 " + id + " 包含空选项。", atChoice);
            continue;
        }
        if (Text::IsBlank(choice->id))
            result.AddError("节点 " + id + " 的第 " + std::to_string(position) + " 个选项缺少 ID。",
                            atChoice);
        else if (!seen.insert(choice->id).second)
            result.AddError("节点 " + id + " 的选项 ID 重复：" + choice->id, atChoice);
        if (Text::IsBlank(choice->text))
            result.AddError("节点 " + id + " 的选项 " + choice->id + " 缺少文本。", atChoice);
        if (Text::IsBlank(choice->next))
            result.AddError("节点 " + id + " 的选项 " + choice->id + " 缺少跳转目标。", atChoice);
    }
}

void NarrativeConfigValidator::ValidateReferences(const EventNode& node, std::size_t nodePosition,
                                                  const NodeIndex& nodes, NarrativeValidationResult& result) {
    if (!Text::IsBlank(node.next) && !nodes.Contains(node.next))
        result.AddError("节点 " + node.id + " 的 next 指向不存在节点：" + node.next,
                        IssueSubject::AtNode(nodePosition));
    if (!node.choices)
        return;
    for (std::size_t j = 0; j < node.choices->size(); ++j) {
        const auto& choice = (*node.choices)[j];
        if (choice && !Text::IsBlank(choice->next) && !nodes.Contains(choice->next))
            result.AddError("节点 " + node.id + " 的选项 " + choice->id + " 指向不存在节点：" + choice->next,
                            IssueSubject::AtChoice(nodePosition, j));
    }
}

void NarrativeConfigValidator::AddReachabilityWarnings(const std::string& startId, const NodeIndex& nodes,
                                                       NarrativeValidationResult& result) {
    std::unordered_set<std::string_view> visited;
    std::vector<std::string_view> stack{startId};
    while (!stack.empty()) {
        std::string_view id = stack.back();
        stack.pop_back();
        if (!visited.insert(id).second)
            continue;
        auto found = nodes.byId.find(id);
        if (found == nodes.byId.end())
            continue;
        const EventNode& node = *found->second;
        if (!Text::IsBlank(node.next))
            stack.push_back(node.next);
        if (!node.choices)
            continue;
        for (const auto& choice : *node.choices) {
            if (choice && !Text::IsBlank(choice->next))
                stack.push_back(choice->next);
        }
    }
    for (std::size_t i = 0; i < nodes.ordered.size(); ++i) {
        if (!visited.contains(nodes.ordered[i]->id))
            result.AddWarning("节点从起点不可达：" + nodes.ordered[i]->id,
                              IssueSubject::AtNode(nodes.positions[i]));
    }
}

void NarrativeConfigValidator::AddChoiceKeyWarnings(const NodeIndex& nodes,
                                                    NarrativeValidationResult& result) {
    struct Owner {
        const EventNode* node;
        const ChoiceData* choice;
    };
    std::unordered_map<std::string, Owner> owners;
    for (std::size_t i = 0; i < nodes.ordered.size(); ++i) {
        const EventNode& node = *nodes.ordered[i];
        if (!node.choices)
            continue;
        for (std::size_t j = 0; j < node.choices->size(); ++j) {
            const auto& choice = (*node.choices)[j];
            if (!choice || Text::IsBlank(choice->id))
                continue;
            std::string key = Core::GameStateMarkers::ChoiceKey(node.id, choice->id, j);
            auto [found, added] = owners.try_emplace(key, Owner{&node, &*choice});
            if (!added)
                result.AddWarning(std::string(ChoiceKeyCollision) + key + "（节点 " + found->second.node->id +
                                      " 的选项 " + found->second.choice->id + " 与节点 " + node.id +
                                      " 的选项 " + choice->id + "）",
                                  IssueSubject::AtChoice(nodes.positions[i], j));
        }
    }
}

} // namespace Quietwick::Narrative
