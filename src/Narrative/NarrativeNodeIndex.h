#pragma once

#include "Core/IdList.h"
#include "Narrative/CompiledRules.h"
#include "Narrative/NarrativeData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Narrative {

// The nodes of one database by id (ordinal), each with its next and choice links resolved
// to the node they name, so that a story step follows a pointer instead of looking an id
// up, and with its requirements and effects and those of its choices compiled. Every node
// key and choice key has a dense number here (the node's, then one per choice slot), so
// that a session can remember what ran in a bitset, and record a key in the state by its
// number, spelt here only when the state is read. Built once, linear in the nodes, and
// never changed; it points into the node list it was built over, which must outlive it
// unchanged, except for spelling keys: it keeps the ids for that itself, so that a state
// holding keys by number reads correctly for as long as it lives.
class NarrativeNodeIndex final : public Core::IdList::Speller {
public:
    struct Entry {
        const EventNode* node{nullptr};
        const Entry* next{nullptr};              // null when next names no node (blank or unknown)
        const Entry* const* choiceNext{nullptr}; // by position in node->choices, null as above
        std::size_t choiceCount{0};              // entries of node->choices, missing ones included
        std::uint32_t position{0};               // in the node list, from 0
        std::uint32_t firstChoice{0};            // this node's first choice slot
        CompiledRules::Step rules;               // the node's own requirements and effects
        // What a step reads of the node, kept here so that it need not load the record.
        std::string_view id;       // node->id
        bool choicesPresent{true}; // node->choices is not missing
        bool hasChoiceList{false}; // node->HasChoiceList()
        bool nextBlank{true};      // node->next is blank
    };
    // One entry of a node's choice list.
    struct ChoiceSlot {
        const ChoiceData* choice{nullptr}; // null for a missing entry
        std::string_view id;               // choice->id
        CompiledRules::Step rules;
        std::uint32_t entry{0};    // the owning node's entry
        std::uint32_t position{0}; // in that node's choice list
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

    const CompiledRules& Rules() const { return _rules; }
    // The choice at position in entry's node; below entry.choiceCount.
    const ChoiceSlot& Choice(const Entry& entry, std::size_t position) const {
        return _choices[entry.firstChoice + position];
    }
    // Requirements and effects that fail whatever the state, in file order.
    const std::vector<RuleFault>& RuleFaults() const { return _rules.Faults(); }

    // Dense numbers of the one-time keys: below KeyCount, one per node and per choice slot.
    std::size_t KeyCount() const { return _entries.size() + _choices.size(); }
    std::size_t NodeKeyId(const Entry& entry) const {
        return static_cast<std::size_t>(&entry - _entries.data());
    }
    std::size_t ChoiceKeyId(const Entry& entry, std::size_t position) const {
        return _entries.size() + entry.firstChoice + position;
    }
    // True when no two keys can be spelt alike, which only a node id holding ':' can make
    // so; only then does KeyId answer.
    bool KeysAreDistinct() const { return _keysDistinct; }
    // The number of the node or choice whose key is exactly key; none for any other text.
    std::optional<std::size_t> KeyId(std::string_view key) const;
    // The key numbered number (below KeyCount, of a present choice when a choice's), as
    // GameStateMarkers spells it.
    void Spell(std::uint32_t number, std::string& out) const override;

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
    std::vector<ChoiceSlot> _choices;       // by choice slot, as _choiceLinks
    // For Spell: by key number, the node's or the choice's id within _keyIds.
    struct Spelling {
        std::uint32_t offset{0};
        std::uint32_t size{0};
    };
    std::string _keyIds;
    std::vector<Spelling> _spellings;
    CompiledRules _rules;
    bool _keysDistinct{true};
    std::vector<Slot> _slots;
    const std::string* _duplicateId{nullptr};
    std::size_t _brokenLinks{0};
};

} // namespace Quietwick::Narrative
