/*
 * Keeps an ordered list of ids with quick membership tests. While _clean holds, the values are
 * neither blank nor repeated and _hashes runs parallel to _values; past ScanLimit elements, _slots
 * adds a hash table over them. Numbered entries wait in _numbered until a reader or another kind
 * of change needs their text, so methods call Spell before they touch _values. PushBack and Assign
 * accept unchecked values and drop the hashes, and RemoveEmptyAndDuplicates restores them.
 */
#include "Core/IdList.h"

#include "Base/Text.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <unordered_set>

namespace Quietwick::Core {

std::uint64_t IdList::Hash(std::string_view value) {
    return std::hash<std::string_view>{}(value);
}

namespace {

// Up to this many elements a scan of the hashes beats a table.
constexpr std::size_t ScanLimit = 16;

} // namespace

// Linear probing: a taken slot sends the search to the next, wrapping at the end. The mask needs a
// power-of-two size, and the loop needs a free slot to end. Slots hold index + 1, so that 0 can
// mean free.
void IdList::Insert(std::uint32_t index) const {
    const std::size_t mask = _slots.size() - 1;
    for (std::size_t slot = _hashes[index] & mask;; slot = (slot + 1) & mask) {
        if (_slots[slot] == 0) {
            _slots[slot] = index + 1;
            return;
        }
    }
}

void IdList::RebuildSlots() const {
    _slots.clear();
    if (_hashes.size() <= ScanLimit)
        return;
    // At most half the slots are filled, which keeps probes short: 17 to 32 elements get 64 slots,
    // 33 get 128.
    std::size_t capacity = 64;
    while (capacity < _hashes.size() * 2)
        capacity *= 2;
    _slots.assign(capacity, 0);
    for (std::size_t i = 0; i < _hashes.size(); ++i)
        Insert(static_cast<std::uint32_t>(i));
}

void IdList::Remember(std::uint64_t hash) const {
    _hashes.push_back(hash);
    if (_hashes.size() <= ScanLimit)
        return;
    // Without a table _slots has size 0, so the 17th hash builds the first one here.
    if (_hashes.size() * 2 > _slots.size())
        RebuildSlots();
    else
        Insert(static_cast<std::uint32_t>(_hashes.size() - 1));
}

// Returns _values.size() when nothing matches. It sees only hashed values, so callers use it on
// clean lists with nothing left to spell. The hash is compared first to spare most string
// comparisons.
std::size_t IdList::Find(std::string_view value, std::uint64_t hash) const {
    if (_slots.empty()) {
        for (std::size_t i = 0; i < _hashes.size(); ++i) {
            if (_hashes[i] == hash && _values[i] == value)
                return i;
        }
        return _values.size();
    }
    const std::size_t mask = _slots.size() - 1;
    // A free slot ends the probe, since Insert would have put the value there at the latest.
    for (std::size_t slot = hash & mask; _slots[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t index = _slots[slot] - 1;
        if (_hashes[index] == hash && _values[index] == value)
            return index;
    }
    return _values.size();
}

bool IdList::Contains(std::string_view value) const {
    Spell();
    if (_values.empty() || Base::Text::IsBlank(value))
        return false;
    if (_clean)
        return Find(value, Hash(value)) != _values.size();
    // A list that is not clean has no hashes, so its strings are compared one by one.
    return std::find(_values.begin(), _values.end(), value) != _values.end();
}

bool IdList::AddUnique(std::string_view value) {
    if (Base::Text::IsBlank(value))
        return false;
    Spell();
    if (!_clean) {
        if (std::find(_values.begin(), _values.end(), value) != _values.end())
            return false;
        _values.emplace_back(value);
        ++_revision;
        return true;
    }
    const std::uint64_t hash = Hash(value);
    if (Find(value, hash) != _values.size())
        return false;
    _values.emplace_back(value);
    Remember(hash);
    ++_revision;
    return true;
}

// The caller vouches that value is neither blank nor present. A clean list stays marked clean, so
// RemoveEmptyAndDuplicates would not look for a repeat added here.
void IdList::AddAbsent(std::string_view value) {
    assert(!Base::Text::IsBlank(value) && !Contains(value));
    Spell();
    _values.emplace_back(value);
    if (_clean)
        Remember(Hash(value));
    ++_revision;
}

void IdList::AddAbsentNumbered(const std::shared_ptr<const Speller>& speller, std::uint32_t number) {
    if (!_clean) {
        std::string value;
        speller->Spell(number, value);
        AddAbsent(value);
        return;
    }
    // One speller serves all waiting numbers, so those of another are spelled before it is
    // replaced.
    if (_speller != speller) {
        Spell();
        _speller = speller;
    }
    // A story records a key at nearly every step: room for a short night's worth at once.
    if (_numbered.capacity() == 0)
        _numbered.reserve(64);
    _numbered.push_back(number);
    ++_revision;
}

// Appends the waiting ids in the order they were recorded. _revision stays as it is, because
// AddAbsentNumbered already counted each one.
void IdList::SpellNumbered() const {
    std::string value;
    _values.reserve(_values.size() + _numbered.size());
    for (const std::uint32_t number : _numbered) {
        _speller->Spell(number, value);
        assert(!Base::Text::IsBlank(value));
        _values.push_back(value);
        Remember(Hash(value));
    }
    _numbered.clear();
    _speller.reset();
}

bool IdList::RemoveValue(std::string_view value) {
    if (Base::Text::IsBlank(value))
        return false;
    Spell();
    std::size_t index =
        _clean ? Find(value, Hash(value))
               : static_cast<std::size_t>(std::find(_values.begin(), _values.end(), value) - _values.begin());
    if (index == _values.size())
        return false;
    _values.erase(_values.begin() + static_cast<std::ptrdiff_t>(index));
    ++_revision;
    if (_clean) {
        _hashes.erase(_hashes.begin() + static_cast<std::ptrdiff_t>(index));
        // Every index behind the erased one moved down, so the slots no longer point at the right
        // elements.
        RebuildSlots();
    }
    return true;
}

IdList& IdList::operator=(const IdList& other) {
    if (this != &other) {
        // One above both counters, so the assigned list shows a revision that neither list had
        // before: 5 and 8 give 9.
        const std::uint64_t revision = std::max(_revision, other._revision) + 1;
        _values = other._values;
        _hashes = other._hashes;
        _slots = other._slots;
        _numbered = other._numbered;
        _speller = other._speller;
        _clean = other._clean;
        _revision = revision;
    }
    return *this;
}

IdList& IdList::operator=(IdList&& other) noexcept {
    if (this != &other) {
        const std::uint64_t revision = std::max(_revision, other._revision) + 1;
        _values = std::move(other._values);
        _hashes = std::move(other._hashes);
        _slots = std::move(other._slots);
        _numbered = std::move(other._numbered);
        _speller = std::move(other._speller);
        _clean = other._clean;
        _revision = revision;
        other.Clear();
    }
    return *this;
}

// The value may be blank or a repeat, so the list stops being clean and later lookups compare
// strings.
void IdList::PushBack(std::string value) {
    Spell();
    ++_revision;
    _values.push_back(std::move(value));
    _clean = false;
    _hashes.clear();
    _slots.clear();
}

void IdList::Assign(std::vector<std::string> values) {
    ++_revision;
    _values = std::move(values);
    // Only an empty list is known to be clean without a check. Waiting numbers belong to the
    // replaced content and are dropped unspelled.
    _clean = _values.empty();
    _hashes.clear();
    _slots.clear();
    _numbered.clear();
    _speller.reset();
}

void IdList::RemoveEmptyAndDuplicates() {
    if (_clean)
        return;
    std::unordered_set<std::string_view> seen;
    seen.reserve(_values.size());
    std::vector<bool> keep(_values.size(), false);
    // Walking backwards keeps the last of equal ids, so a, b, a becomes b, a. The set holds views
    // into _values, so no string may move until this pass is done.
    for (std::size_t i = _values.size(); i-- > 0;) {
        if (!Base::Text::IsBlank(_values[i]) && seen.insert(_values[i]).second)
            keep[i] = true;
    }
    std::vector<std::string> kept;
    kept.reserve(seen.size());
    for (std::size_t i = 0; i < _values.size(); ++i) {
        if (keep[i])
            kept.push_back(std::move(_values[i]));
    }
    // Content that loses nothing keeps its revision.
    if (kept.size() != _values.size())
        ++_revision;
    _values = std::move(kept);
    _hashes.clear();
    _hashes.reserve(_values.size());
    for (const auto& value : _values)
        _hashes.push_back(Hash(value));
    RebuildSlots();
    _clean = true;
}

void PrintTo(const IdList& list, std::ostream* out) {
    // Spelled first, so that size and the elements include the waiting ids. An empty list prints
    // as { }.
    list.Spell();
    *out << "{";
    for (std::size_t i = 0; i < list.size(); ++i)
        *out << (i ? ", " : " ") << '"' << list[i] << '"';
    *out << " }";
}

} // namespace Quietwick::Core
