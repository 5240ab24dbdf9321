#pragma once

#include "Systems/DialogueVoiceProfile.h"

#include <cstdint>
#include <string_view>

namespace Quietwick::Systems {

class DialogueVoiceProfileCatalog {
public:
    // The profile of a speaker name (trimmed of Unicode white space; blank is the
    // narrator): the cast's fixed profiles, "ending" for "结局：…" and "隐藏结局：…"
    // captions, else one derived from a stable hash of the name, the same on every run
    // and device.
    static DialogueVoiceProfile Get(std::string_view speaker);

private:
    // 32-bit FNV-1a over the UTF-16 code units of value, sign bit cleared.
    static std::int32_t StableHash(std::string_view value);
};

} // namespace Quietwick::Systems
