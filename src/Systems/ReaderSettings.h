#pragma once

#include "Engine/Platform/Preferences.h"
#include "Systems/GameSettingsData.h"

#include <cstdint>
#include <string_view>

namespace Quietwick::Systems {

// The reader's own settings, beside the player's settings in the preferences store under
// keys of their own: the third text size, reduced motion, whether auto and skip are on
// when a night opens, and whether auto lets a line's voice finish. The settings record and its six keys keep
// their meaning.
struct ReaderSettingsData {
    bool extraLargeText{false}; // counts only while the settings' largeText is on
    bool reducedMotion{false};  // every line shown at once; the voice still plays
    bool autoAdvance{false};
    bool skipRead{false};
    bool autoWaitsForVoice{true}; // off: auto goes on at the reading pace, cutting the voice

    friend bool operator==(const ReaderSettingsData&, const ReaderSettingsData&) = default;
};

enum class TextSize { Standard, Large, ExtraLarge };

// The size the two records give: largeText alone is 大, with extraLargeText 特大.
TextSize TextSizeOf(const GameSettingsData& settings, const ReaderSettingsData& reader);
// Sets largeText and extraLargeText to give `size`.
void SetTextSize(GameSettingsData& settings, ReaderSettingsData& reader, TextSize size);
// "标准", "大", "特大".
std::string_view TextSizeName(TextSize size);

class ReaderSettingsService {
public:
    static constexpr const char* ExtraLargeTextKey = "settings_extra_large_text"; // 1 on, 0 off
    static constexpr const char* ReducedMotionKey = "settings_reduced_motion";
    static constexpr const char* AutoAdvanceKey = "settings_auto_advance";
    static constexpr const char* SkipReadKey = "settings_skip_read";
    static constexpr const char* AutoWaitsForVoiceKey = "settings_auto_waits_voice";

    // Absent keys are off, except the voice wait, which is on; a stored integer other than 0
    // is on. Never fails.
    static ReaderSettingsData Load(const Engine::IPreferences& preferences);
    // Writes the four keys and flushes the store. A store that refuses the flush keeps the
    // values in memory; that is not reported here.
    static void Save(const ReaderSettingsData& data, Engine::IPreferences& preferences);
};

} // namespace Quietwick::Systems
