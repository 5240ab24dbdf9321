#pragma once

#include "Narrative/NarrativeData.h"

#include <string>
#include <string_view>
#include <unordered_map>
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

private:
    std::vector<Entry> _entries;
    std::vector<const Entry*> _choiceLinks; // every node's choice links, one run per node
    std::unordered_map<std::string_view, const Entry*> _byId;
    const std::string* _duplicateId{nullptr};
};

} // namespace Quietwick::Narrative
