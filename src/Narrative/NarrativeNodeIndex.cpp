#include "Narrative/NarrativeNodeIndex.h"

#include "Base/Text.h"

namespace Quietwick::Narrative {

NarrativeNodeIndex::NarrativeNodeIndex(const NodeList& nodes) {
    // Sized up front: entries and links point at each other, so neither vector may move.
    std::size_t links = 0;
    for (const auto& node : nodes) {
        if (node && node->choices)
            links += node->choices->size();
    }
    _entries.reserve(nodes.size());
    _choiceLinks.reserve(links);
    _byId.reserve(nodes.size());
    for (const auto& node : nodes) {
        if (!node || Core::Text::IsBlank(node->id))
            continue;
        Entry& entry = _entries.emplace_back(Entry{&*node, nullptr, nullptr});
        if (!_byId.emplace(node->id, &entry).second) {
            _entries.pop_back();
            if (_duplicateId == nullptr)
                _duplicateId = &node->id;
        }
    }
    for (Entry& entry : _entries) {
        entry.next = Find(entry.node->next);
        entry.choiceNext = _choiceLinks.data() + _choiceLinks.size();
        if (entry.node->choices) {
            for (const auto& choice : *entry.node->choices)
                _choiceLinks.push_back(choice ? Find(choice->next) : nullptr);
        }
    }
}

const NarrativeNodeIndex::Entry* NarrativeNodeIndex::Find(std::string_view id) const {
    auto found = _byId.find(id);
    return found == _byId.end() ? nullptr : found->second;
}

} // namespace Quietwick::Narrative
