#pragma once

#include <array>
#include <cstdint>

namespace Quietwick::Systems {

// Knuth's subtractive generator in one exact, platform-independent form: the same seed
// gives the same draws everywhere. Seeded with 0 its first raw draws are 1559595546,
// 1755192844 and 1649316166.
class SubtractiveRandom {
public:
    explicit SubtractiveRandom(std::int32_t seed);

    // A raw draw, 0 .. 2147483646.
    std::int32_t Next();
    // A unit draw, 0 up to but excluding 1.
    double NextDouble();
    // A bounded draw, 0 .. maxExclusive - 1. A bound of 0 takes a unit draw and gives 0;
    // a negative bound gives 0 and takes none.
    std::int32_t Next(std::int32_t maxExclusive);

private:
    std::array<std::int32_t, 56> _seedArray{};
    int _next{0};
    int _nextPrime{21};
};

} // namespace Quietwick::Systems
