#pragma once

#include <cstdint>

namespace Quietwick::Tools {

// A 64-bit mix (splitmix64's finaliser) of a value with a salt, so that the same value
// hashed for different parts of a state lands far apart.
constexpr std::uint64_t Mix(std::uint64_t value, std::uint64_t salt) {
    value += salt + 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

} // namespace Quietwick::Tools
