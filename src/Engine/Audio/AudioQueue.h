#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <utility>

namespace Quietwick::Engine {

// A bounded single-producer, single-consumer queue without locks: one thread pushes, one
// other pops, and neither ever waits for the other. Values are moved in and out, so a
// popped slot holds nothing the producer could still see. Written here rather than taken
// from Boost so that the wasm build, which has no Boost, shares the mixer's code.
template <typename T, std::size_t Capacity>
class AudioQueue {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    // False when full; the value is left untouched then.
    bool TryPush(T& value) {
        const std::size_t tail = _tail.load(std::memory_order_relaxed);
        if (tail - _head.load(std::memory_order_acquire) == Capacity)
            return false;
        _slots[tail & (Capacity - 1)] = std::move(value);
        _tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    std::optional<T> TryPop() {
        const std::size_t head = _head.load(std::memory_order_relaxed);
        if (head == _tail.load(std::memory_order_acquire))
            return std::nullopt;
        T& slot = _slots[head & (Capacity - 1)];
        std::optional<T> value(std::move(slot));
        slot = T{};
        _head.store(head + 1, std::memory_order_release);
        return value;
    }

private:
    std::array<T, Capacity> _slots{};
    alignas(64) std::atomic<std::size_t> _head{0};
    alignas(64) std::atomic<std::size_t> _tail{0};
};

} // namespace Quietwick::Engine
