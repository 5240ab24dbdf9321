#include "Narrative/NarrativeConfigValidator.h"

#include "Base/Text.h"

#include <unordered_set>

namespace Quietwick::Narrative {

namespace Text = Core::Text;

void NarrativeValidationResult::AddError(std::string message) {
    _issues.emplace_back(ValidationSeverity::Error, std::move(message));
    _isValid = false;
}

void NarrativeValidationResult::AddWarning(std::string message) {
    _issues.emplace_back(ValidationSeverity::Warning, std::move(message));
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
        if (!entry || Text::IsBlank(entry->id)) {
            result.AddError("第 " + std::to_string(position) + " 个节点缺少 ID。");
            continue;
        }
        if (!index.byId.emplace(entry->id, &*entry).second) {
            result.AddError("事件 ID 重复：" + entry->id);
            continue;
        }
        index.ordered.push_back(&*entry);
        ValidateNodeContent(*entry, result);
    }

    const bool startExists = !Text::IsBlank(database->startNodeId) && index.Contains(database->startNodeId);
    if (!startExists)
        result.AddError("起始节点不存在：" + database->startNodeId);

    for (const EventNode* node : index.ordered)
        ValidateReferences(*node, index, result);

    if (startExists)
        AddReachabilityWarnings(database->startNodeId, index, result);
    return result;
}

void NarrativeConfigValidator::ValidateNodeContent(const EventNode& node, NarrativeValidationResult& result) {
    const std::string& id = node.id;
    if (Text::IsBlank(node.text) && !node.IsEnding())
        result.AddWarning("节点没有显示文本：" + id);
    if (Text::Utf16Length(node.text) > 140)
        result.AddWarning("节点文本超过 140 字，建议拆分：" + id);
    if (!node.choices)
        return;

    std::unordered_set<std::string_view> seen;
    std::size_t position = 0;
    for (const auto& choice : *node.choices) {
        ++position;
        if (!choice) {
            result.AddError("节点 " + id + " 包含空选项。");
            continue;
        }
        if (Text::IsBlank(choice->id))
            result.AddError("节点 " + id + " 的第 " + std::to_string(position) + " 个选项缺少 ID。");
        else if (!seen.insert(choice->id).second)
            result.AddError("节点 " + id + " 的选项 ID 重复：" + choice->id);
        if (Text::IsBlank(choice->text))
            result.AddError("节点 " + id + " 的选项 " + choice->id + " 缺少文本。");
        if (Text::IsBlank(choice->next))
            result.AddError("节点 " + id + " 的选项 " + choice->id + " 缺少跳转目标。");
    }
}

void NarrativeConfigValidator::ValidateReferences(const EventNode& node, const NodeIndex& nodes,
                                                  NarrativeValidationResult& result) {
    if (!Text::IsBlank(node.next) && !nodes.Contains(node.next))
        result.AddError("节点 " + node.id + " 的 next 指向不存在节点：" + node.next);
    if (!node.choices)
        return;
    for (const auto& choice : *node.choices) {
        if (choice && !Text::IsBlank(choice->next) && !nodes.Contains(choice->next))
            result.AddError("节点 " + node.id + " 的选项 " + choice->id + " 指向不存在节点：" + choice->next);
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
    for (const EventNode* node : nodes.ordered) {
        if (!visited.contains(node->id))
            result.AddWarning("节点从起点不可达：" + node->id);
    }
}

} // namespace Quietwick::Narrative
