#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The pace of the reader comforts, in seconds.
namespace Quietwick::Systems::ReaderTiming {

// The reading pace auto keeps at each text speed (慢, 标准, 快), in characters a second: a
// phone reader's pace through short lines of Chinese.
constexpr double AutoReadingPace(std::int32_t textSpeed) {
    return textSpeed <= 0 ? 5.0 : textSpeed == 1 ? 7.5 : 11.0;
}

// How long auto gives a line from the moment it shows: the time to read it at that pace.
constexpr double AutoReadingSeconds(std::size_t characters, std::int32_t textSpeed) {
    return std::max(1.0, static_cast<double>(characters) / AutoReadingPace(textSpeed));
}

// The breath between a line that is complete (its voice over, when auto waits for it) and
// the next.
constexpr double AutoPause(std::int32_t textSpeed) {
    return textSpeed <= 0 ? 0.9 : textSpeed == 1 ? 0.6 : 0.35;
}

// Skip shows about ten read lines a second, each complete at once.
inline constexpr double SkipLineInterval = 0.1;

// After a tap finished a line, how long the next tap (of a double tap) is dropped.
inline constexpr double RevealDebounceSeconds = 0.25;

} // namespace Quietwick::Systems::ReaderTiming
