/*
 * Builds a hash table from ids to entries in two passes: the first gives each id's first node an
 * entry and a slot, the second resolves links through Find. Links must wait for the second pass,
 * since they may name a node later in the list.
 */
#include "Narrative/NarrativeNodeIndex.h"

#include "Base/Text.h"

#include <functional>

namespace Quietwick::Narrative {

NarrativeNodeIndex::NarrativeNodeIndex(const NodeList& nodes) {
    // Entries point at each other, so their vector is sized once and never moves.
    _entries.reserve(nodes.size());
    std::size_t capacity = 16;
    // A power of two lets SlotOf use capacity - 1 as a mask, and the spare room means a probe
    // always meets a free slot: 9 nodes need 18 slots and get 32.
    while (capacity < nodes.size() * 2)
        capacity *= 2;
    _slots.assign(capacity, Slot{});
    for (const auto& node : nodes) {
        if (!node || Core::Text::IsBlank(node->id))
            continue;
        const std::uint64_t hash = Hash(node->id);
        Slot& slot = _slots[SlotOf(node->id, hash)];
        if (slot.entry != 0) {
            if (_duplicateId == nullptr)
                _duplicateId = &node->id;
            continue;
        }
        _entries.push_back(Entry{&*node, nullptr, nullptr, 0});
        slot = Slot{static_cast<std::uint32_t>(_entries.size()), static_cast<std::uint32_t>(hash >> 32)};
    }

    auto link = [this](const std::string& id) {
        const Entry* target = Find(id);
        if (target == nullptr && !Core::Text::IsBlank(id))
            ++_brokenLinks;
        return target;
    };
    // The choice links grow as they are found; each entry learns where its run starts once
    // they are all in place.
    std::vector<std::size_t> firstLink;
    firstLink.reserve(_entries.size());
    for (Entry& entry : _entries) {
        entry.next = link(entry.node->next);
        // Only the offset is kept, as _choiceLinks may move while it grows.
        firstLink.push_back(_choiceLinks.size());
        if (entry.node->choices) {
            entry.choiceCount = entry.node->choices->size();
            // A missing choice still takes a place, so that choiceNext[i] belongs to choices[i];
            // it does not count as broken.
            for (const auto& choice : *entry.node->choices)
                _choiceLinks.push_back(choice ? link(choice->next) : nullptr);
        }
    }
    for (std::size_t i = 0; i < _entries.size(); ++i)
        _entries[i].choiceNext = _choiceLinks.data() + firstLink[i];
}

std::uint64_t NarrativeNodeIndex::Hash(std::string_view id) {
    return std::hash<std::string_view>{}(id);
}

std::size_t NarrativeNodeIndex::SlotOf(std::string_view id, std::uint64_t hash) const {
    const std::size_t mask = _slots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::size_t at = hash & mask;
    // Probes onward from the home slot, wrapping at the end. The tag is compared first, so most
    // other ids are passed over without reading their text.
    for (; _slots[at].entry != 0; at = (at + 1) & mask) {
        if (_slots[at].tag == tag && _entries[_slots[at].entry - 1].node->id == id)
            break;
    }
    return at;
}

const NarrativeNodeIndex::Entry* NarrativeNodeIndex::Find(std::string_view id) const {
    const std::uint32_t found = _slots[SlotOf(id, Hash(id))].entry;
    return found == 0 ? nullptr : &_entries[found - 1];
}

} // namespace Quietwick::Narrative
