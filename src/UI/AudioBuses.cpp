/*
 * Copies the player's volume settings to four mixer buses and sets how far two of them are ducked.
 */
#include "UI/AudioBuses.h"

namespace Quietwick::UI {

void ApplyAudioBuses(Engine::AudioMixer& mixer, const Systems::GameSettingsData& settings,
                     float fadeSeconds) {
    using Engine::AudioBus;
    mixer.SetBusVolume(AudioBus::Music, settings.musicVolume, fadeSeconds);
    mixer.SetBusVolume(AudioBus::Ambience, settings.ambienceVolume, fadeSeconds);
    mixer.SetBusVolume(AudioBus::Effects, settings.effectsVolume, fadeSeconds);
    mixer.SetBusVolume(AudioBus::Voice, settings.effectsVolume, fadeSeconds);
    // The ducking depths are constants, not settings, and the fade time applies to the volumes
    // alone.
    mixer.SetDucking(AudioBus::Music, MusicDuckDecibels);
    mixer.SetDucking(AudioBus::Ambience, AmbienceDuckDecibels);
}

} // namespace Quietwick::UI
