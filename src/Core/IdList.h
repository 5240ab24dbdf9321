#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quietwick::Core {

// A list of identifiers of the game state. Reads like a const std::vector<std::string>;
// writes go through methods, so that the list knows when it is still free of blank and
// repeated ids. That lets the state be normalised before every effect at no cost and
// answers membership from hashes rather than strings: a short list by a scan, a long one
// (a generated night records thousands of keys) through a hash table, so that a story
// step costs the same however much has been recorded.
//
// A writer that numbers its ids densely (a story session's one-time keys) may append them by
// number: they are spelt only when the list is next read, so that a story step builds no
// string. Reading then writes the spelt ids in, so a list holding ids by number is read from
// one thread at a time, as if it were being written.
class IdList {
public:
    // Spells the ids a writer appended by number. It must spell distinct numbers differently,
    // and what it spells from must outlive every list still holding its numbers (see Spell).
    class Speller {
    public:
        virtual ~Speller() = default;
        // Replaces out with the id numbered number.
        virtual void Spell(std::uint32_t number, std::string& out) const = 0;
    };

    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    IdList() = default;
    IdList(std::initializer_list<std::string> values) : _values(values), _clean(_values.empty()) {}
    IdList(std::vector<std::string> values) : _values(std::move(values)), _clean(_values.empty()) {}
    IdList(const IdList&) = default;
    IdList(IdList&&) noexcept = default;
    // Assigning counts as a change of this list, whatever the revision of the other.
    IdList& operator=(const IdList& other);
    IdList& operator=(IdList&& other) noexcept;

    // Rises with every change of this object's contents and never falls, so that a reader
    // that keeps something derived from the list can tell whether it is still current.
    std::uint64_t Revision() const { return _revision; }

    const std::vector<std::string>& Values() const {
        Spell();
        return _values;
    }
    const_iterator begin() const { return Values().begin(); }
    const_iterator end() const { return Values().end(); }
    std::size_t size() const { return _values.size() + _numbered.size(); }
    bool empty() const { return _values.empty() && _numbered.empty(); }
    const std::string& operator[](std::size_t index) const { return Values()[index]; }
    const std::string& front() const { return Values().front(); }
    const std::string& back() const { return Values().back(); }

    // Ordinal membership; a blank value is never contained.
    bool Contains(std::string_view value) const;
    // Appends unless blank or present; false when nothing changed.
    bool AddUnique(std::string_view value);
    // AddUnique for a value the caller knows to be absent and not blank (a reader that keeps
    // track of what the list holds): the same result without the search.
    void AddAbsent(std::string_view value);
    // AddAbsent for the id speller spells for number, which is spelt when the list is next
    // read (or at once, in a list not yet free of blanks and repeats). The caller vouches, as
    // for AddAbsent, that the id is absent and not blank. Keeps speller until then.
    void AddAbsentNumbered(const std::shared_ptr<const Speller>& speller, std::uint32_t number);
    // Writes in the ids appended by number. Every read does so first; a writer calls it when
    // what its speller reads is about to go, or before other threads read the list.
    void Spell() const {
        if (!_numbered.empty())
            SpellNumbered();
    }
    // Removes the first equal element; false for a blank value or when none is equal.
    bool RemoveValue(std::string_view value);
    // Removes every element the predicate accepts, keeping the order of the rest.
    template <typename Predicate>
    std::size_t RemoveIf(Predicate predicate);

    // Raw writes (a reader filling the list): the list may then hold blanks or repeats
    // until RemoveEmptyAndDuplicates runs.
    void PushBack(std::string value);
    void Assign(std::vector<std::string> values);
    void Clear() { Assign({}); }

    // Drops blanks and repeats, keeping the last occurrence of each value in order.
    void RemoveEmptyAndDuplicates();

    friend bool operator==(const IdList& a, const IdList& b) { return a.Values() == b.Values(); }
    friend bool operator==(const IdList& a, const std::vector<std::string>& b) { return a.Values() == b; }
    friend void PrintTo(const IdList& list, std::ostream* out);

private:
    static std::uint64_t Hash(std::string_view value);
    std::size_t Find(std::string_view value,
                     std::uint64_t hash) const; // size() when absent; list must be clean
    // Const for SpellNumbered: the hash tables are mutable.
    void Remember(std::uint64_t hash) const;
    void RebuildSlots() const;
    void Insert(std::uint32_t index) const;
    void SpellNumbered() const;

    // Mutable for Spell, which changes how the contents are held, never what they are.
    mutable std::vector<std::string> _values;
    // Valid only while _clean: one hash per element, in element order, and beyond a few
    // elements an open-addressing table over them (element index + 1, 0 for a free slot,
    // at most half full). Removal shifts indices, so it rebuilds the table.
    mutable std::vector<std::uint64_t> _hashes;
    mutable std::vector<std::uint32_t> _slots;
    // Ids appended by number after _values, in order; only while _clean.
    mutable std::vector<std::uint32_t> _numbered;
    mutable std::shared_ptr<const Speller> _speller;
    bool _clean{true}; // an empty list is clean
    std::uint64_t _revision{0};
};

template <typename Predicate>
std::size_t IdList::RemoveIf(Predicate predicate) {
    Spell();
    std::size_t removed = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _values.size(); ++i) {
        if (predicate(std::as_const(_values[i]))) {
            ++removed;
            continue;
        }
        if (kept != i) {
            _values[kept] = std::move(_values[i]);
            if (_clean)
                _hashes[kept] = _hashes[i];
        }
        ++kept;
    }
    _values.resize(kept);
    if (removed > 0)
        ++_revision;
    if (_clean && removed > 0) {
        _hashes.resize(kept);
        RebuildSlots();
    }
    return removed;
}

} // namespace Quietwick::Core
