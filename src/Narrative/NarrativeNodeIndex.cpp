/*
 * Turns a node list into a hash table of linked entries. The constructor's order matters: ids
 * enter the table first, links, rules and choice slots are then filled in against the finished
 * table, and the ids are copied last for spelling. KeyId turns key text into a number and Spell
 * turns a number back into text; both rely on nodes being numbered first and choice slots after
 * them.
 */
#include "Narrative/NarrativeNodeIndex.h"

#include "Base/Text.h"
#include "Core/GameStateMarkers.h"

#include <algorithm>
#include <functional>

namespace Quietwick::Narrative {

NarrativeNodeIndex::NarrativeNodeIndex(const NodeList& nodes) {
    // Entries point at each other, so their vector is sized once and never moves.
    _entries.reserve(nodes.size());
    // The size stays a power of two because SlotOf wraps with a mask, and at least twice the node
    // count so that a free slot is left to end each probe. Eight nodes fit in 16 slots; nine need
    // 18, so the size doubles to 32.
    std::size_t capacity = 16;
    while (capacity < nodes.size() * 2)
        capacity *= 2;
    _slots.assign(capacity, Slot{});
    for (std::size_t position = 0; position < nodes.size(); ++position) {
        const auto& node = nodes[position];
        if (!node || Base::Text::IsBlank(node->id))
            continue;
        const std::uint64_t hash = Hash(node->id);
        Slot& slot = _slots[SlotOf(node->id, hash)];
        // A taken slot can only hold this same id, since SlotOf steps over others. The first node
        // keeps it, and only the first repeat is remembered.
        if (slot.entry != 0) {
            if (_duplicateId == nullptr)
                _duplicateId = &node->id;
            continue;
        }
        Entry& entry = _entries.emplace_back();
        entry.node = &*node;
        entry.position = static_cast<std::uint32_t>(position);
        // The size after the append is the position plus one, so the first entry is stored as 1
        // and 0 stays free for empty slots.
        slot = Slot{static_cast<std::uint32_t>(_entries.size()), static_cast<std::uint32_t>(hash >> 32)};
    }

    // Used only once the ids of the whole list are in the table, so a link to a later node
    // resolves too. A blank id means no link and is not counted as broken.
    auto link = [this](const std::string& id) {
        const Entry* target = Find(id);
        if (target == nullptr && !Base::Text::IsBlank(id))
            ++_brokenLinks;
        return target;
    };
    // The choice links grow as they are found; each entry learns where its run starts once
    // they are all in place.
    std::vector<std::size_t> firstLink;
    firstLink.reserve(_entries.size());
    // A sound rule keeps at most its value or the id in its target as text.
    std::size_t conditions = 0;
    std::size_t effects = 0;
    std::size_t textBytes = 0;
    std::size_t choices = 0;
    auto count = [&](const ConditionList& requirements, const EffectList& changes) {
        conditions += requirements.size();
        effects += changes.size();
        for (const auto& condition : requirements)
            textBytes += condition ? condition->target.size() + condition->value.size() : 0;
        for (const auto& effect : changes)
            textBytes += effect ? effect->target.size() + effect->value.size() : 0;
    };
    for (const Entry& entry : _entries) {
        count(entry.node->requirements, entry.node->effects);
        if (!entry.node->choices)
            continue;
        choices += entry.node->choices->size();
        for (const auto& choice : *entry.node->choices)
            if (choice)
                count(choice->requirements, choice->effects);
    }
    _rules.Reserve(conditions, effects, textBytes);
    _choiceLinks.reserve(choices);
    _choices.reserve(choices);
    for (Entry& entry : _entries) {
        const EventNode& node = *entry.node;
        entry.next = link(node.next);
        firstLink.push_back(_choiceLinks.size());
        entry.firstChoice = static_cast<std::uint32_t>(_choiceLinks.size());
        entry.rules = _rules.Add(node.requirements, node.effects, entry.position, std::nullopt);
        entry.id = node.id;
        entry.choicesPresent = node.choices.has_value();
        entry.hasChoiceList = node.HasChoiceList();
        entry.nextBlank = Base::Text::IsBlank(node.next);
        // One node id holding the separator turns this off for good: node a:b with choice c and
        // node a with choice b:c would both give a:b:c:0 after the prefix.
        _keysDistinct =
            _keysDistinct && node.id.find(Core::GameStateMarkers::ChoiceKeySeparator) == std::string::npos;
        if (node.choices) {
            entry.choiceCount = node.choices->size();
            for (std::size_t j = 0; j < node.choices->size(); ++j) {
                const auto& choice = (*node.choices)[j];
                // A missing choice still takes a link and a slot, so later positions and key
                // numbers do not shift.
                _choiceLinks.push_back(choice ? link(choice->next) : nullptr);
                ChoiceSlot& slot = _choices.emplace_back();
                slot.entry = static_cast<std::uint32_t>(&entry - _entries.data());
                slot.position = static_cast<std::uint32_t>(j);
                if (choice) {
                    slot.choice = &*choice;
                    slot.id = choice->id;
                    slot.rules = _rules.Add(choice->requirements, choice->effects, entry.position, j);
                }
            }
        }
    }
    for (std::size_t i = 0; i < _entries.size(); ++i)
        _entries[i].choiceNext = _choiceLinks.data() + firstLink[i];

    std::size_t idBytes = 0;
    for (const Entry& entry : _entries)
        idBytes += entry.id.size();
    for (const ChoiceSlot& slot : _choices)
        idBytes += slot.id.size();
    _keyIds.reserve(idBytes);
    _spellings.reserve(KeyCount());
    auto keep = [this](std::string_view id) {
        _spellings.push_back(
            Spelling{static_cast<std::uint32_t>(_keyIds.size()), static_cast<std::uint32_t>(id.size())});
        _keyIds.append(id);
    };
    // Appended in key number order, nodes then choice slots, so that _spellings is indexed by the
    // number itself; a missing choice keeps an empty id in its place.
    for (const Entry& entry : _entries)
        keep(entry.id);
    for (const ChoiceSlot& slot : _choices)
        keep(slot.id);
}

std::optional<std::size_t> NarrativeNodeIndex::KeyId(std::string_view key) const {
    namespace Markers = Core::GameStateMarkers;
    if (!_keysDistinct)
        return std::nullopt;
    if (key.starts_with(Markers::NodeKeyPrefix)) {
        const Entry* entry = Find(key.substr(Markers::NodeKeyPrefix.size()));
        return entry ? std::optional(NodeKeyId(*entry)) : std::nullopt;
    }
    if (!key.starts_with(Markers::ChoiceKeyPrefix))
        return std::nullopt;
    // With no ':' in a node id, the node id ends at the first separator and the position
    // begins after the last; the choice id, which may hold ':' itself, is what lies between.
    const std::string_view body = key.substr(Markers::ChoiceKeyPrefix.size());
    // In hall:ask:me:12 the separators found are at 4 and 11, giving node id hall, choice id
    // ask:me and position 12. Equal places mean a single separator, which is no choice key.
    const std::size_t first = body.find(Markers::ChoiceKeySeparator);
    const std::size_t last = body.rfind(Markers::ChoiceKeySeparator);
    if (first == std::string_view::npos || first == last)
        return std::nullopt;
    const std::string_view digits = body.substr(last + 1);
    // The position as the key writes it: plain decimal, no sign, no leading zero.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::size_t position = 0;
    for (char c : digits)
        position = position * 10 + static_cast<std::size_t>(c - '0');
    const Entry* entry = Find(body.substr(0, first));
    // A node whose list is missing has a choiceCount of 0, so this test also keeps the next line
    // from dereferencing it.
    if (entry == nullptr || position >= entry->choiceCount)
        return std::nullopt;
    const auto& choice = (*entry->node->choices)[position];
    if (!choice || choice->id != body.substr(first + 1, last - first - 1))
        return std::nullopt;
    return ChoiceKeyId(*entry, position);
}

void NarrativeNodeIndex::Spell(std::uint32_t number, std::string& out) const {
    namespace Markers = Core::GameStateMarkers;
    auto id = [this](std::size_t key) {
        return std::string_view(_keyIds).substr(_spellings[key].offset, _spellings[key].size);
    };
    if (number < _entries.size()) {
        Markers::WriteNodeKey(out, id(number));
        return;
    }
    // With 3 nodes, number 4 is choice slot 1; its own id is still looked up under 4 and its
    // node's under slot.entry.
    const ChoiceSlot& slot = _choices[number - _entries.size()];
    Markers::WriteChoiceKey(out, id(slot.entry), id(number), slot.position);
}

std::uint64_t NarrativeNodeIndex::Hash(std::string_view id) {
    return std::hash<std::string_view>{}(id);
}

// Probes linearly from the low bits of the hash: with 16 slots, a probe that finds 15 taken by
// another id goes on to 0. The tag only spares string comparisons. It compares node->id, not
// entry.id, as the constructor probes before entry.id is set.
std::size_t NarrativeNodeIndex::SlotOf(std::string_view id, std::uint64_t hash) const {
    const std::size_t mask = _slots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::size_t at = hash & mask;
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
