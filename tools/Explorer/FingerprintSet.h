#pragma once

#include "Explorer/StateSpace.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quietwick::Tools::Explore {

// The fingerprints a search has met, in one flat open-addressing table: a search keeps
// hundreds of thousands of them, and a node per fingerprint would cost an allocation each
// and a pointer chase per lookup. A fingerprint is already well mixed, so its first half
// picks the slot.
class FingerprintSet {
public:
    // True when the fingerprint was not there before.
    bool Insert(const Fingerprint& print) {
        if (print == Fingerprint{}) {
            const bool added = !_holdsZero;
            _holdsZero = true;
            _size += added ? 1 : 0;
            return added;
        }
        if ((_used + 1) * 8 > _slots.size() * 7)
            Grow();
        if (!Place(print))
            return false;
        ++_used;
        ++_size;
        return true;
    }
    bool Contains(const Fingerprint& print) const {
        if (print == Fingerprint{})
            return _holdsZero;
        if (_slots.empty())
            return false;
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(print.a) & mask;; slot = (slot + 1) & mask) {
            if (_slots[slot] == print)
                return true;
            if (_slots[slot] == Fingerprint{})
                return false;
        }
    }
    std::size_t size() const { return _size; }
    std::size_t Bytes() const { return _slots.capacity() * sizeof(Fingerprint); }

private:
    // False when already present.
    bool Place(const Fingerprint& print) {
        const std::size_t mask = _slots.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(print.a) & mask;; slot = (slot + 1) & mask) {
            if (_slots[slot] == print)
                return false;
            if (_slots[slot] == Fingerprint{}) {
                _slots[slot] = print;
                return true;
            }
        }
    }
    void Grow() {
        std::vector<Fingerprint> old(_slots.empty() ? 1024 : _slots.size() * 2);
        old.swap(_slots);
        for (const auto& print : old)
            if (!(print == Fingerprint{}))
                Place(print);
    }

    std::vector<Fingerprint> _slots; // {0, 0} marks a free slot; that fingerprint is kept aside
    std::size_t _used{0};
    std::size_t _size{0};
    bool _holdsZero{false};
};

} // namespace Quietwick::Tools::Explore
