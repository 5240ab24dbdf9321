#pragma once

#include <algorithm>
#include <cstddef>

// The pace of the reader comforts, in seconds.
namespace Quietwick::Systems::ReaderTiming {

// How long auto waits after a line is complete and its voice has stopped: long enough to
// read the line once more, longer for a longer line.
constexpr double AutoAdvanceDelay(std::size_t characters) {
    return std::max(1.5, 1.2 + 0.05 * static_cast<double>(characters));
}

// Skip shows about ten read lines a second, each complete at once.
inline constexpr double SkipLineInterval = 0.1;

} // namespace Quietwick::Systems::ReaderTiming
