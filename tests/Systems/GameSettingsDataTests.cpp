/*
 * Checks the settings record by itself, without a store: its defaults, the values derived from the
 * text speed, and the clamping done by Normalize. Reading a derived value does not repair the
 * record, so the two behaviours are tested apart.
 */
#include "Systems/GameSettingsData.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace Quietwick::Systems {
namespace {

TEST(GameSettingsDataTests, DefaultsAndDerivedValuesByTextSpeed) {
    GameSettingsData data;
    EXPECT_EQ(data.masterVolume, 1.0f);
    EXPECT_EQ(data.ambienceVolume, 0.8f);
    EXPECT_EQ(data.effectsVolume, 1.0f);
    EXPECT_EQ(data.textSpeed, 1);
    EXPECT_TRUE(data.vibrationEnabled);
    EXPECT_FALSE(data.largeText);

    struct Case {
        int textSpeed;
        const char* name;
        float charactersPerSecond;
        float multiplier;
    };
    // The derived values do not clamp; an unnormalised speed reads as standard.
    for (const Case c : {Case{0, "慢", 24.f, 0.88f}, Case{1, "标准", 38.f, 1.12f}, Case{2, "快", 64.f, 1.45f},
                         Case{3, "标准", 38.f, 1.12f}, Case{-1, "标准", 38.f, 1.12f}}) {
        SCOPED_TRACE(c.textSpeed);
        data.textSpeed = c.textSpeed;
        EXPECT_EQ(data.TextSpeedName(), c.name);
        EXPECT_EQ(data.CharactersPerSecond(), c.charactersPerSecond);
        EXPECT_EQ(data.DialogueSpeedMultiplier(), c.multiplier);
    }
}

TEST(GameSettingsDataTests, NormalizeClampsAndReplacesNaN) {
    GameSettingsData data;
    data.masterVolume = 1.5f;
    data.ambienceVolume = -0.2f;
    // Comparisons with NaN are false, so clamping alone may let it through; it has to become the
    // field's default.
    data.effectsVolume = std::numeric_limits<float>::quiet_NaN();
    data.textSpeed = 7;
    data.vibrationEnabled = false;
    data.largeText = true;
    data.Normalize();
    EXPECT_EQ(data.masterVolume, 1.0f);
    EXPECT_EQ(data.ambienceVolume, 0.0f);
    EXPECT_EQ(data.effectsVolume, 1.0f);
    EXPECT_EQ(data.textSpeed, 2);
    EXPECT_FALSE(data.vibrationEnabled);
    EXPECT_TRUE(data.largeText);
    // The ambience default of 0.8 differs from both limits, which proves that NaN gives the
    // default and not the nearest bound.
    data.ambienceVolume = std::numeric_limits<float>::quiet_NaN();
    // Together with the 7 above, this covers both ends: 7 becomes 2 and -1 becomes 0.
    data.textSpeed = -1;
    data.Normalize();
    EXPECT_EQ(data.ambienceVolume, 0.8f);
    EXPECT_EQ(data.textSpeed, 0);
}

} // namespace
} // namespace Quietwick::Systems
