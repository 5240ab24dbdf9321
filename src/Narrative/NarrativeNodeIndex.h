#pragma once

#include "Narrative/NarrativeData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Narrative {

// The nodes of one database by id (ordinal), each with its next and choice links resolved
// to the node they name, so that a story step follows a pointer instead of looking an id
// up. Built once, linear in the nodes, and never changed; it points into the node list it
// was built over, which must outlive it unchanged.
class NarrativeNodeIndex {
public:
    struct Entry {
        const EventNode* node{nullptr};
        const Entry* next{nullptr};              // null when next names no node (blank or unknown)
        const Entry* const* choiceNext{nullptr}; // by position in node->choices, null as above
        std::size_t choiceCount{0};              // entries of node->choices, missing ones included
    };

    // Missing entries and blank ids are left out; of two nodes with one id the first is kept.
    explicit NarrativeNodeIndex(const NodeList& nodes);
    NarrativeNodeIndex(const NarrativeNodeIndex&) = delete;
    NarrativeNodeIndex& operator=(const NarrativeNodeIndex&) = delete;

    // Null when no node has this id.
    const Entry* Find(std::string_view id) const;
    // One entry per indexed node, in list order.
    const std::vector<Entry>& Entries() const { return _entries; }
    // The first id, in list order, that a later node repeats; null when every id is unique.
    const std::string* FirstDuplicateId() const { return _duplicateId; }
    // How many non-blank next links, of nodes and of choices, name no node.
    std::size_t BrokenLinkCount() const { return _brokenLinks; }

private:
    // Open addressing over the entries, at most half full. A flat table with a piece of each
    // id's hash keeps a lookup among many thousand nodes to a cache line or two.
    struct Slot {
        std::uint32_t entry{0}; // position + 1, 0 for a free slot
        std::uint32_t tag{0};   // the high half of the id's hash
    };

    static std::uint64_t Hash(std::string_view id);
    // The slot holding id, or the free slot where it belongs.
    std::size_t SlotOf(std::string_view id, std::uint64_t hash) const;

    std::vector<Entry> _entries;
    std::vector<const Entry*> _choiceLinks; // every node's choice links, one run per node
    std::vector<Slot> _slots;
    const std::string* _duplicateId{nullptr};
    std::size_t _brokenLinks{0};
};

} // namespace Quietwick::Narrative
