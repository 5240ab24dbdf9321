/*
 * Spreads a seed over a 55-entry table, then makes each draw by subtracting two entries and
 * storing the difference back, so the order and number of draws matter.
 */
#include "Systems/SubtractiveRandom.h"

#include <cstdlib>
#include <limits>

namespace Quietwick::Systems {

namespace {

constexpr std::int32_t MBig = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t MSeed = 161803398;

// 32-bit signed arithmetic that wraps, without the undefined behaviour of int overflow.
std::int32_t Subtract(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

SubtractiveRandom::SubtractiveRandom(std::int32_t seed) {
    // std::abs cannot represent the minimum's magnitude, so MBig stands in; a seed and its
    // negative give the same draws.
    const std::int32_t subtraction = seed == std::numeric_limits<std::int32_t>::min() ? MBig : std::abs(seed);
    std::int32_t mj = MSeed - subtraction;
    _seedArray[55] = mj;
    std::int32_t mk = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so the slots 21, 42, 8 and so on cover 1..54 once each.
        const int ii = (21 * i) % 55;
        _seedArray[ii] = mk;
        mk = Subtract(mj, mk);
        if (mk < 0)
            mk = Add(mk, MBig);
        mj = _seedArray[ii];
    }
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 1; i < 56; ++i) {
            // Order matters: from i = 25 the partner is slot 1 onwards, already changed in this
            // pass.
            _seedArray[i] = Subtract(_seedArray[i], _seedArray[1 + (i + 30) % 55]);
            if (_seedArray[i] < 0)
                _seedArray[i] = Add(_seedArray[i], MBig);
        }
    }
}

std::int32_t SubtractiveRandom::Next() {
    if (++_next >= 56)
        _next = 1;
    if (++_nextPrime >= 56)
        _nextPrime = 1;
    std::int32_t result = Subtract(_seedArray[_next], _seedArray[_nextPrime]);
    // MBig would make NextDouble return exactly 1.
    if (result == MBig)
        --result;
    if (result < 0)
        result = Add(result, MBig);
    _seedArray[_next] = result;
    return result;
}

double SubtractiveRandom::NextDouble() {
    return Next() * (1.0 / MBig);
}

// With seed 0 the first draw scales to about 0.726, so a bound of 10 gives 7.
std::int32_t SubtractiveRandom::Next(std::int32_t maxExclusive) {
    if (maxExclusive < 0)
        return 0;
    // A bound of 0 still takes its draw, so that the draws after it stay in step.
    return static_cast<std::int32_t>(NextDouble() * maxExclusive);
}

} // namespace Quietwick::Systems
