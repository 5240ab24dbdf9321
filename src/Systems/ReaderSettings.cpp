/*
 * Splits one text size over two records' flags and joins it again, and carries the reader's
 * settings to and from the preferences store, where a flag is kept as an integer.
 */
#include "Systems/ReaderSettings.h"

namespace Quietwick::Systems {

// extraLargeText is ignored while largeText is off, so that pair reads as Standard whatever was
// stored for it.
TextSize TextSizeOf(const GameSettingsData& settings, const ReaderSettingsData& reader) {
    if (!settings.largeText)
        return TextSize::Standard;
    return reader.extraLargeText ? TextSize::ExtraLarge : TextSize::Large;
}

void SetTextSize(GameSettingsData& settings, ReaderSettingsData& reader, TextSize size) {
    // Both flags are written for every size: going from ExtraLarge to Large leaves largeText on
    // and has to clear extraLargeText.
    settings.largeText = size != TextSize::Standard;
    reader.extraLargeText = size == TextSize::ExtraLarge;
}

std::string_view TextSizeName(TextSize size) {
    switch (size) {
    case TextSize::Large:
        return "大";
    case TextSize::ExtraLarge:
        return "特大";
    // Standard leaves the switch and shares the last return with values outside the enum.
    case TextSize::Standard:
        break;
    }
    return "标准";
}

ReaderSettingsData ReaderSettingsService::Load(const Engine::IPreferences& preferences) {
    ReaderSettingsData data;
    data.extraLargeText = preferences.GetInt(ExtraLargeTextKey, 0) != 0;
    data.reducedMotion = preferences.GetInt(ReducedMotionKey, 0) != 0;
    data.autoAdvance = preferences.GetInt(AutoAdvanceKey, 0) != 0;
    data.skipRead = preferences.GetInt(SkipReadKey, 0) != 0;
    data.autoWaitsForVoice = preferences.GetInt(AutoWaitsForVoiceKey, 1) != 0;
    return data;
}

void ReaderSettingsService::Save(const ReaderSettingsData& data, Engine::IPreferences& preferences) {
    preferences.SetInt(ExtraLargeTextKey, data.extraLargeText ? 1 : 0);
    preferences.SetInt(ReducedMotionKey, data.reducedMotion ? 1 : 0);
    preferences.SetInt(AutoAdvanceKey, data.autoAdvance ? 1 : 0);
    preferences.SetInt(SkipReadKey, data.skipRead ? 1 : 0);
    preferences.SetInt(AutoWaitsForVoiceKey, data.autoWaitsForVoice ? 1 : 0);
    (void)preferences.Flush();
}

} // namespace Quietwick::Systems
