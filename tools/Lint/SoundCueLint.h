#pragma once

#include "Lint/StoryLint.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Tools {

// The clip ids the build rendered, by kind, read from its Sound folder
// (ambience/ID.ogg, effects/ID.ogg, music/ID.ogg). None when the folder does not exist.
struct SoundClipIds {
    std::set<std::string, std::less<>> ambience;
    std::set<std::string, std::less<>> effects;
    std::set<std::string, std::less<>> music;
};
std::optional<SoundClipIds> ReadSoundClipIds(const std::string& directory);

// The cue ids that are not clips: the door bell the game synthesizes.
inline constexpr std::string_view SynthesizedCueIds[] = {"doorbell"};

// Findings for the sound cue map `file`: its format, every clip id it names against
// `clips` (when known), and every node key against the nights given (sources[i] is night
// i + 1; a key of a night not given is not checked, a key with no night marker is).
std::vector<LintFinding> LintSoundCues(const std::string& file, std::string_view text,
                                       const std::vector<StorySource>& nights,
                                       const std::optional<SoundClipIds>& clips);

} // namespace Quietwick::Tools
