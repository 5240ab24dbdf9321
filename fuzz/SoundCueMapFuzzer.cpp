// libFuzzer target for the sound cue map reader (narrative/sounds.json): any bytes read or
// fail without crashing, every issue names where it is, and what is kept holds only ids
// that name a clip file and rain levels in range.
#include "Systems/SoundCueMap.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

bool IsClipId(std::string_view id) {
    for (char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Quietwick::Systems;
    SoundCueMap map;
    std::vector<SoundCueIssue> issues;
    if (!TryParseSoundCueMap(std::string_view(reinterpret_cast<const char*>(data), size), map, issues)) {
        if (issues.empty())
            std::abort();
        return 0;
    }
    for (const auto& issue : issues) {
        if (issue.message.empty() || (!issue.pointer.empty() && issue.pointer.front() != '/'))
            std::abort();
    }
    for (const auto& [id, scene] : map.scenes) {
        if (!IsClipId(scene.ambience) || !IsClipId(scene.rain))
            std::abort();
    }
    for (const auto& [night, entry] : map.nights) {
        if (night < 1 || entry.rain < 0 || entry.rain > 1 ||
            (!IsClipId(entry.music) && entry.music != "none"))
            std::abort();
    }
    for (const auto& [id, node] : map.nodes) {
        if (node.rain && (*node.rain < 0 || *node.rain > 1))
            std::abort();
        for (const auto& cue : node.cues) {
            if (cue.empty() || !IsClipId(cue))
                std::abort();
        }
    }
    return 0;
}
