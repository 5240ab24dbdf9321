/*
 * Tests reader preferences held as integer keys in a preference store, here one in memory. Text
 * size is spread over two settings services: one keeps the large flag, the other the extra-large
 * flag, and TextSizeOf combines them while SetTextSize splits a size back into both. Loading fills
 * absent keys with defaults, and saving writes the whole set.
 */
#include "FakePlatform.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"

#include <gtest/gtest.h>

namespace Quietwick::Systems {
namespace {

TEST(ReaderSettingsTests, TheThirdSizeRefinesLargeTextAndLeavesItsKeyMeaningLarger) {
    // The extra-large flag counts only while large text is on: 1 and 1 give ExtraLarge, but 0 and
    // 1 give Standard.
    const struct {
        int largeText;
        int extraLarge;
        TextSize size;
        const char* name;
    } cases[] = {
        {0, 0, TextSize::Standard, "标准"},
        {1, 0, TextSize::Large, "大"},
        {1, 1, TextSize::ExtraLarge, "特大"},
        // A store where large text was turned off by a build that knew only two sizes.
        {0, 1, TextSize::Standard, "标准"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferences preferences;
        preferences.SetInt(GameSettingsService::LargeTextKey, c.largeText);
        preferences.SetInt(ReaderSettingsService::ExtraLargeTextKey, c.extraLarge);
        const TextSize size =
            TextSizeOf(GameSettingsService::Load(preferences), ReaderSettingsService::Load(preferences));
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(TextSizeName(size), c.name);
    }
    for (const TextSize size : {TextSize::Standard, TextSize::Large, TextSize::ExtraLarge}) {
        GameSettingsData settings;
        ReaderSettingsData reader;
        // Writes both structs together, since either flag alone cannot tell all three sizes apart.
        SetTextSize(settings, reader, size);
        EXPECT_EQ(TextSizeOf(settings, reader), size);
        EXPECT_EQ(settings.largeText, size != TextSize::Standard) << "the two-size reading still holds";
    }
}

TEST(ReaderSettingsTests, AbsentKeysAreOffButTheVoiceWaitAndASaveWritesAndFlushesEveryKey) {
    MemoryPreferences preferences;
    EXPECT_EQ(ReaderSettingsService::Load(preferences), ReaderSettingsData{});
    EXPECT_TRUE(ReaderSettingsService::Load(preferences).autoWaitsForVoice);

    // Differs from the defaults and mixes on with off, so a load that ignored the store would not
    // compare equal.
    const ReaderSettingsData data{true, true, false, true, false};
    ReaderSettingsService::Save(data, preferences);
    // One flush covers the whole save, not one for each key.
    EXPECT_EQ(preferences.FlushCount(), 1);
    EXPECT_EQ(preferences.Stored().size(), 5u);
    EXPECT_EQ(ReaderSettingsService::Load(preferences), data);
    // Off is stored as 0 instead of being left out. The voice wait depends on this, as its missing
    // key reads as on.
    EXPECT_EQ(std::get<int>(preferences.Stored().at(ReaderSettingsService::AutoAdvanceKey)), 0);

    preferences.SetInt(ReaderSettingsService::ReducedMotionKey, 7); // any other integer is on
    preferences.SetFloat(ReaderSettingsService::SkipReadKey, 1.0f); // the wrong type is absent
    EXPECT_TRUE(ReaderSettingsService::Load(preferences).reducedMotion);
    EXPECT_FALSE(ReaderSettingsService::Load(preferences).skipRead);
}

} // namespace
} // namespace Quietwick::Systems
