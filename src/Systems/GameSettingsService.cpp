/*
 * Carries the settings record between the preferences store and the engine, running Normalize on
 * the way in and on the way out. Save ends in Apply, so a new master volume is heard at once; no
 * other field is pushed to the engine here. The functions share no state but the store, so
 * VibrateIfEnabled sees a changed switch only after Save has written it.
 */
#include "Systems/GameSettingsService.h"

#include "Base/ArgumentError.h"

namespace Quietwick::Systems {

GameSettingsData GameSettingsService::Load(const Engine::IPreferences& preferences) {
    // An absent key keeps the record's default.
    GameSettingsData data;
    data.masterVolume = preferences.GetFloat(MasterVolumeKey, data.masterVolume);
    data.ambienceVolume = preferences.GetFloat(AmbienceVolumeKey, data.ambienceVolume);
    data.effectsVolume = preferences.GetFloat(EffectsVolumeKey, data.effectsVolume);
    data.textSpeed = preferences.GetInt(TextSpeedKey, data.textSpeed);
    // Any non-zero number reads as on, so a stored 2 or -1 also enables vibration.
    data.vibrationEnabled = preferences.GetInt(VibrationKey, data.vibrationEnabled ? 1 : 0) != 0;
    data.largeText = preferences.GetInt(LargeTextKey, data.largeText ? 1 : 0) != 0;
    data.musicVolume = preferences.GetFloat(MusicVolumeKey, data.musicVolume);
    // Stored values may be out of range: a text speed of 7 becomes 2, a volume of 1.5 becomes 1.0.
    data.Normalize();
    return data;
}

void GameSettingsService::Save(GameSettingsData* data, Engine::IPreferences& preferences,
                               Engine::IAudioListener& listener) {
    if (data == nullptr)
        throw Base::ArgumentMissingError("data");
    data->Normalize();
    preferences.SetFloat(MasterVolumeKey, data->masterVolume);
    preferences.SetFloat(AmbienceVolumeKey, data->ambienceVolume);
    preferences.SetFloat(EffectsVolumeKey, data->effectsVolume);
    preferences.SetInt(TextSpeedKey, data->textSpeed);
    preferences.SetInt(VibrationKey, data->vibrationEnabled ? 1 : 0);
    preferences.SetInt(LargeTextKey, data->largeText ? 1 : 0);
    preferences.SetFloat(MusicVolumeKey, data->musicVolume);
    (void)preferences.Flush();
    Apply(data, preferences, listener);
}

void GameSettingsService::Apply(GameSettingsData* data, const Engine::IPreferences& preferences,
                                Engine::IAudioListener& listener) {
    // Declared outside the branch because data may point at it until the end of the function.
    GameSettingsData loaded;
    if (data == nullptr) {
        loaded = Load(preferences);
        data = &loaded;
    }
    data->Normalize();
    listener.SetVolume(data->masterVolume);
}

void GameSettingsService::VibrateIfEnabled(const Engine::IPreferences& preferences,
                                           Engine::IHaptics& haptics) {
    // The platform is tested first, so elsewhere the store is not read.
    if (haptics.IsMobilePlatform() && Load(preferences).vibrationEnabled)
        haptics.Vibrate();
}

} // namespace Quietwick::Systems
