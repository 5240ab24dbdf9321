/*
 * Checks how a settings record travels between the preference store, the caller and the audio
 * listener. Loading has to turn whatever is stored into a valid record, while saving and applying
 * also correct the caller's own record through the pointer. Most tests run on the in-memory fakes
 * with a new store per case; the last one goes through a file on disk. Expected records start from
 * a default GameSettingsData, so a changed default shifts many of the expectations with it.
 */
#include "Base/ArgumentError.h"
#include "DiskFileSystem.h"
#include "Engine/Storage/FilePreferences.h"
#include "FakePlatform.h"
#include "Systems/GameSettingsService.h"
#include "TemporaryDirectory.h"

#include <cmath>
#include <gtest/gtest.h>

namespace Quietwick::Systems {
namespace {

using Service = GameSettingsService;

TEST(GameSettingsServiceTests, EmptyStoreLoadsTheDefaults) {
    MemoryPreferences preferences;
    EXPECT_EQ(Service::Load(preferences), GameSettingsData{});
    EXPECT_EQ(Service::Load(preferences).CharactersPerSecond(), 38.f);
}

TEST(GameSettingsServiceTests, StoredValuesAreClampedAndReadAsBooleans) {
    struct Case {
        const char* key;
        std::variant<int, float> stored;
        GameSettingsData expected;
    };
    // Builds a default record with one change, so comparing whole records also proves that the
    // stored key left the other fields at their defaults.
    auto with = [](auto change) {
        GameSettingsData data;
        change(data);
        return data;
    };
    // Out-of-range numbers go to the nearest end: text speed 7 becomes 2, volume -0.2 becomes 0.
    // NaN has no nearest end and gives the default; a plain clamp would let it through, since
    // comparisons with NaN are false. For the switches, any number but zero means on, so -3 turns
    // large text on.
    const Case cases[] = {
        {Service::TextSpeedKey, 7, with([](auto& d) { d.textSpeed = 2; })},
        {Service::TextSpeedKey, -1, with([](auto& d) { d.textSpeed = 0; })},
        {Service::MasterVolumeKey, 1.5f, with([](auto& d) { d.masterVolume = 1.0f; })},
        {Service::MasterVolumeKey, -0.2f, with([](auto& d) { d.masterVolume = 0.0f; })},
        {Service::AmbienceVolumeKey, 0.3f, with([](auto& d) { d.ambienceVolume = 0.3f; })},
        {Service::EffectsVolumeKey, 0.6f, with([](auto& d) { d.effectsVolume = 0.6f; })},
        {Service::MusicVolumeKey, 0.4f, with([](auto& d) { d.musicVolume = 0.4f; })},
        {Service::MusicVolumeKey, 3.0f, with([](auto& d) { d.musicVolume = 1.0f; })},
        {Service::MusicVolumeKey, NAN, with([](auto&) {})},
        {Service::VibrationKey, 5, with([](auto&) {})},
        {Service::VibrationKey, 0, with([](auto& d) { d.vibrationEnabled = false; })},
        {Service::LargeTextKey, -3, with([](auto& d) { d.largeText = true; })},
        // A value stored with the other type is not this setting's value.
        {Service::TextSpeedKey, 2.0f, with([](auto&) {})},
        {Service::MasterVolumeKey, 0, with([](auto&) {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        MemoryPreferences preferences;
        preferences.Set(c.key, c.stored);
        EXPECT_EQ(Service::Load(preferences), c.expected);
    }
}

TEST(GameSettingsServiceTests, SaveNormalisesWritesEveryKeyFlushesAndApplies) {
    MemoryPreferences preferences;
    RecordingListener listener;
    GameSettingsData data;
    data.masterVolume = 0.25f;
    data.ambienceVolume = 2.0f;
    data.effectsVolume = 0.5f;
    // Three values are out of range on purpose: text speed 3, ambience 2.0 and music -1.0. The
    // others are valid and must be stored unchanged.
    data.textSpeed = 3;
    data.vibrationEnabled = false;
    data.largeText = true;
    data.musicVolume = -1.0f;
    Service::Save(&data, preferences, listener);

    EXPECT_EQ(data.textSpeed, 2);
    EXPECT_EQ(data.ambienceVolume, 1.0f);
    EXPECT_EQ(preferences.FlushCount(), 1);
    const MemoryPreferences::Values expected = {
        {Service::MasterVolumeKey, 0.25f}, {Service::AmbienceVolumeKey, 1.0f},
        {Service::EffectsVolumeKey, 0.5f}, {Service::TextSpeedKey, 2},
        {Service::VibrationKey, 0},        {Service::LargeTextKey, 1},
        {Service::MusicVolumeKey, 0.0f},
    };
    EXPECT_EQ(preferences.Stored(), expected);
    // One entry means the listener was set exactly once, and with the master volume; the ambience,
    // effects and music volumes do not reach it.
    EXPECT_EQ(listener.history, std::vector<float>{0.25f});
    // Holds only because Save corrected the caller's record as well: music is loaded as 0.0, so
    // data.musicVolume can no longer be -1.0.
    EXPECT_EQ(Service::Load(preferences), data);
}

TEST(GameSettingsServiceTests, SaveWithoutARecordIsAnArgumentError) {
    MemoryPreferences preferences;
    RecordingListener listener;
    // Written out rather than using EXPECT_THROW because the parameter name carried by the error
    // is checked too.
    try {
        Service::Save(nullptr, preferences, listener);
        FAIL() << "no error";
    } catch (const Base::ArgumentMissingError& error) {
        EXPECT_EQ(error.ParamName(), "data");
    }
    EXPECT_TRUE(preferences.Current().empty());
    EXPECT_EQ(preferences.FlushCount(), 0);
    // The null record must be refused before the first side effect, so the listener has heard
    // nothing.
    EXPECT_TRUE(listener.history.empty());
}

TEST(GameSettingsServiceTests, ApplySetsTheListenerFromTheRecordOrTheStore) {
    MemoryPreferences preferences;
    RecordingListener listener;
    // A null record makes Apply read the store. That is empty here, so the default master volume
    // of 1.0 replaces the fake's initial -1.0.
    Service::Apply(nullptr, preferences, listener);
    EXPECT_EQ(listener.volume, 1.0f);

    preferences.SetFloat(Service::MasterVolumeKey, 0.4f);
    Service::Apply(nullptr, preferences, listener);
    EXPECT_EQ(listener.volume, 0.4f);

    GameSettingsData data;
    data.masterVolume = -1.0f;
    // A given record wins over the store: the result is -1.0 raised to 0.0, not the stored 0.4,
    // and the correction is written back into data.
    Service::Apply(&data, preferences, listener);
    EXPECT_EQ(data.masterVolume, 0.0f);
    EXPECT_EQ(listener.volume, 0.0f);
}

TEST(GameSettingsServiceTests, VibratesOnlyOnMobileWithVibrationOn) {
    for (bool mobile : {false, true}) {
        // 5 stands for any nonzero number and counts as on. Of the six combinations, only mobile
        // with 1 and mobile with 5 vibrate.
        for (int stored : {1, 0, 5}) {
            SCOPED_TRACE(std::to_string(mobile) + " " + std::to_string(stored));
            MemoryPreferences preferences;
            preferences.SetInt(Service::VibrationKey, stored);
            FakeHaptics haptics(mobile);
            Service::VibrateIfEnabled(preferences, haptics);
            EXPECT_EQ(haptics.vibrations, mobile && stored != 0 ? 1 : 0);
        }
    }
    // With no key stored, vibration is on by default.
    MemoryPreferences empty;
    FakeHaptics phone(true);
    Service::VibrateIfEnabled(empty, phone);
    EXPECT_EQ(phone.vibrations, 1);
}

TEST(GameSettingsServiceTests, SettingsSurviveARestartOfTheRealStore) {
    TestSupport::TemporaryDirectory dir;
    RecordingListener listener;
    GameSettingsData data;
    data.masterVolume = 0.7f;
    data.textSpeed = 0;
    data.largeText = true;
    {
        // The inner scope destroys this store before the next one opens the same path, so the
        // second can know the settings only from the file. A master volume of 0.7 differs from the
        // default 1.0, so a store that came up empty would fail the comparison.
        Engine::FilePreferences preferences(dir / "preferences.json", Engine::DiskFileSystem());
        Service::Save(&data, preferences, listener);
    }
    Engine::FilePreferences restarted(dir / "preferences.json", Engine::DiskFileSystem());
    EXPECT_EQ(Service::Load(restarted), data);
}

} // namespace
} // namespace Quietwick::Systems
