#include "Narrative/NarrativeConfigValidator.h"

#include "Base/Text.h"

#include <memory>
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

    // A database from the reader brings its index; one built by hand is indexed here.
    std::shared_ptr<const NarrativeNodeIndex> built = database->nodeIndex.Get();
    if (built == nullptr)
        built = std::make_shared<const NarrativeNodeIndex>(database->nodes);
    const NarrativeNodeIndex& index = *built;
    const auto& indexed = index.Entries();

    // The index keeps the first node of each id in list order, so walking both together
    // tells an indexed node from a repeated one without looking any id up.
    std::size_t next = 0;
    std::size_t position = 0;
    for (const auto& entry : database->nodes) {
        ++position;
        if (!entry || Text::IsBlank(entry->id)) {
            result.AddError("第 " + std::to_string(position) + " 个节点缺少 ID。");
            continue;
        }
        if (next == indexed.size() || indexed[next].node != &*entry) {
            result.AddError("事件 ID 重复：" + entry->id);
            continue;
        }
        ++next;
        ValidateNodeContent(*entry, result);
    }

    const NarrativeNodeIndex::Entry* start =
        Text::IsBlank(database->startNodeId) ? nullptr : index.Find(database->startNodeId);
    if (start == nullptr)
        result.AddError("起始节点不存在：" + database->startNodeId);

    // The index counted the links to no node, so a sound graph skips the walk.
    if (index.BrokenLinkCount() > 0) {
        for (const auto& node : indexed)
            ValidateReferences(node, result);
    }

    if (start != nullptr)
        AddReachabilityWarnings(*start, index, result);
    return result;
}

void NarrativeConfigValidator::ValidateNodeContent(const EventNode& node, NarrativeValidationResult& result) {
    const std::string& id = node.id;
    if (Text::IsBlank(node.text) && !node.IsEnding())
        result.AddWarning("节点没有显示文本：" + id);
    // No character takes fewer bytes than UTF-16 units, so a short text needs no count.
    if (node.text.size() > 140 && Text::Utf16Length(node.text) > 140)
        result.AddWarning("节点文本超过 140 字，建议拆分：" + id);
    if (!node.choices)
        return;

    const ChoiceList& choices = *node.choices;
    // A node offers a handful of choices, whose earlier ids are simply searched; only a
    // long list pays for a set. The id asked about is never blank.
    constexpr std::size_t ShortList = 16;
    std::unordered_set<std::string_view> seen;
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
        if (!choice) {
            result.AddError("节点 " + id + " 包含空选项。");
            continue;
        }
        if (Text::IsBlank(choice->id))
            result.AddError("节点 " + id + " 的第 " + std::to_string(position) + " 个选项缺少 ID。");
        else if (seenBefore(index))
            result.AddError("节点 " + id + " 的选项 ID 重复：" + choice->id);
        if (Text::IsBlank(choice->text))
            result.AddError("节点 " + id + " 的选项 " + choice->id + " 缺少文本。");
        if (Text::IsBlank(choice->next))
            result.AddError("节点 " + id + " 的选项 " + choice->id + " 缺少跳转目标。");
    }
}

void NarrativeConfigValidator::ValidateReferences(const NarrativeNodeIndex::Entry& entry,
                                                  NarrativeValidationResult& result) {
    const EventNode& node = *entry.node;
    if (entry.next == nullptr && !Text::IsBlank(node.next))
        result.AddError("节点 " + node.id + " 的 next 指向不存在节点：" + node.next);
    if (!node.choices)
        return;
    for (std::size_t i = 0; i < node.choices->size(); ++i) {
        const auto& choice = (*node.choices)[i];
        if (choice && entry.choiceNext[i] == nullptr && !Text::IsBlank(choice->next))
            result.AddError("节点 " + node.id + " 的选项 " + choice->id + " 指向不存在节点：" + choice->next);
    }
}

void NarrativeConfigValidator::AddReachabilityWarnings(const NarrativeNodeIndex::Entry& start,
                                                       const NarrativeNodeIndex& nodes,
                                                       NarrativeValidationResult& result) {
    // Every link counts, whatever its requirements; a link to no node ends there.
    const auto& entries = nodes.Entries();
    std::vector<bool> visited(entries.size(), false);
    std::vector<const NarrativeNodeIndex::Entry*> stack{&start};
    while (!stack.empty()) {
        const NarrativeNodeIndex::Entry* entry = stack.back();
        stack.pop_back();
        const auto position = static_cast<std::size_t>(entry - entries.data());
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
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!visited[i])
            result.AddWarning("节点从起点不可达：" + entries[i].node->id);
    }
}

} // namespace Quietwick::Narrative
