#pragma once

#include "Engine/Platform/AudioListener.h"
#include "Engine/Platform/Haptics.h"
#include "Engine/Platform/Preferences.h"
#include "Systems/GameSettingsData.h"

namespace Quietwick::Systems {

// Stores the settings in the preferences store, one key each, and applies the master
// volume. Nothing is cached: every consumer loads afresh.
class GameSettingsService {
public:
    static constexpr const char* MasterVolumeKey = "settings_master_volume";
    static constexpr const char* AmbienceVolumeKey = "settings_ambience_volume";
    static constexpr const char* EffectsVolumeKey = "settings_effects_volume";
    static constexpr const char* TextSpeedKey = "settings_text_speed";
    static constexpr const char* VibrationKey = "settings_vibration";  // 1 on, 0 off
    static constexpr const char* LargeTextKey = "settings_large_text"; // 1 on, 0 off
    static constexpr const char* MusicVolumeKey = "settings_music_volume";

    // A normalised record; absent keys take the defaults. Never fails.
    static GameSettingsData Load(const Engine::IPreferences& preferences);

    // Normalises *data in place, writes all seven keys, flushes the store, then applies.
    // nullptr throws Base::ArgumentMissingError ("data") and writes nothing. A store
    // that refuses the flush keeps the values in memory; that is not reported here.
    static void Save(GameSettingsData* data, Engine::IPreferences& preferences,
                     Engine::IAudioListener& listener);

    // Normalises *data (nullptr: the stored settings) and sets the listener volume to
    // its masterVolume.
    static void Apply(GameSettingsData* data, const Engine::IPreferences& preferences,
                      Engine::IAudioListener& listener);

    // One short vibration on a mobile platform when the stored settings allow it.
    static void VibrateIfEnabled(const Engine::IPreferences& preferences, Engine::IHaptics& haptics);
};

} // namespace Quietwick::Systems
