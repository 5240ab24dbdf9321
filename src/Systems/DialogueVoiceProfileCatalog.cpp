/*
 * Chooses the voice settings for a speaker name. Get tries the fixed cast by exact name, then the
 * ending captions by prefix, and finally derives a profile from StableHash. The table order
 * matters, because the two kinds of lookup split the same array by position.
 */
#include "Systems/DialogueVoiceProfileCatalog.h"

#include "Base/Text.h"

#include <array>

namespace Quietwick::Systems {

namespace {

struct Entry {
    std::string_view speaker;
    const char* id;
    float pitch;
    float volume;
    float lowPassCutoff;
    float resonance;
};

constexpr std::array<Entry, 20> Cast{{
    {"夜班记录", "narrator", 0.95f, 0.96f, 19000.0f, 1.0f},
    {"系统提示", "system", 1.22f, 0.94f, 11000.0f, 2.1f},
    {"林晴", "lin_qing", 1.09f, 1.0f, 17000.0f, 1.05f},
    {"红色雨衣女孩", "lin_qing", 1.09f, 1.0f, 17000.0f, 1.05f},
    {"陈默", "chen_mo", 0.78f, 1.04f, 10500.0f, 1.35f},
    {"深色大衣男人", "chen_mo", 0.78f, 1.04f, 10500.0f, 1.35f},
    {"周鹤", "zhou_he", 1.02f, 1.0f, 14500.0f, 1.15f},
    {"戴灰帽的快递员", "zhou_he", 1.02f, 1.0f, 14500.0f, 1.15f},
    {"店长", "manager", 0.88f, 1.04f, 8200.0f, 1.7f},
    {"店内电话", "manager", 0.88f, 1.04f, 8200.0f, 1.7f},
    {"外卖员", "delivery_rider", 1.14f, 1.0f, 13500.0f, 1.2f},
    {"最后一班客人", "last_guest", 0.73f, 1.05f, 9000.0f, 1.8f},
    {"监控录像", "camera_recording", 0.84f, 0.96f, 6800.0f, 2.3f},
    {"电话录音", "phone_recording", 0.91f, 0.98f, 5600.0f, 2.8f},
    {"备用电话", "backup_phone", 1.27f, 0.94f, 6100.0f, 2.9f},
    {"储物柜显示屏", "locker_system", 1.30f, 0.92f, 7600.0f, 2.6f},
    {"柜门后的声音", "behind_locker", 0.75f, 1.0f, 5100.0f, 3.1f},
    {"旧收音机", "old_radio", 0.70f, 1.03f, 4200.0f, 3.6f},
    // The two ending prefixes share one profile; kept here so the values live in one table.
    {"结局：", "ending", 0.87f, 1.0f, 15000.0f, 1.15f},
    {"隐藏结局：", "ending", 0.87f, 1.0f, 15000.0f, 1.15f},
}};
// The last two rows of Cast are matched as prefixes and the 18 before them as whole names. A new
// speaker therefore goes above the ending rows, and this count must follow any change in their
// number.
constexpr std::size_t EndingRows = 2;

DialogueVoiceProfile ProfileOf(const Entry& entry) {
    return DialogueVoiceProfile(entry.id, entry.pitch, entry.volume, entry.lowPassCutoff, entry.resonance);
}

} // namespace

std::int32_t DialogueVoiceProfileCatalog::StableHash(std::string_view value) {
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::uint32_t unit) { hash = (hash ^ unit) * 16777619u; };
    // An invalid byte hashes as U+FFFD, as a replacing decoder reads it.
    for (std::size_t i = 0; i < value.size();) {
        const Base::Text::Utf8Character character = Base::Text::DecodeUtf8(value, i);
        i += character.length;
        const char32_t codePoint = character.codePoint;
        // Code points above U+FFFF are hashed as a surrogate pair. For U+1F600 the offset is
        // 0xF600, which gives 0xD83D and then 0xDE00.
        if (codePoint >= 0x10000) {
            const char32_t offset = codePoint - 0x10000;
            mix(0xD800 + (offset >> 10));
            mix(0xDC00 + (offset & 0x3FF));
        } else {
            mix(codePoint);
        }
    }
    // Clearing the sign bit keeps the result from being negative, so the remainders taken in Get
    // are not negative either.
    return static_cast<std::int32_t>(hash & 0x7FFFFFFFu);
}

DialogueVoiceProfile DialogueVoiceProfileCatalog::Get(std::string_view speaker) {
    const std::string_view name =
        Base::Text::IsBlank(speaker) ? std::string_view("夜班记录") : Base::Text::Trim(speaker);
    for (std::size_t i = 0; i + EndingRows < Cast.size(); ++i) {
        if (Cast[i].speaker == name)
            return ProfileOf(Cast[i]);
    }
    for (std::size_t i = Cast.size() - EndingRows; i < Cast.size(); ++i) {
        if (name.starts_with(Cast[i].speaker))
            return ProfileOf(Cast[i]);
    }
    // The remainders bound the derived values: pitch about 0.84 to 1.18, cutoff 9500 to 16499 and
    // resonance about 1.0 to 2.1. A hash of 100 gives pitch 1.14, cutoff 9600 and resonance 1.4.
    // Changing a divisor or an offset changes the voice of speakers outside the cast.
    const std::int32_t h = StableHash(name);
    // Single precision, one operation at a time, so every platform gets the same values.
    const float pitch = static_cast<float>(h % 35) / 100.0f + 0.84f;
    const float cutoff = static_cast<float>(h % 7000) + 9500.0f;
    const float resonance = static_cast<float>(h % 12) / 10.0f + 1.0f;
    return DialogueVoiceProfile("guest_" + Base::Text::FormatHex8(static_cast<std::uint32_t>(h)), pitch, 1.0f,
                                cutoff, resonance);
}

} // namespace Quietwick::Systems
