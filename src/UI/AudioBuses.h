#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Systems/GameSettingsData.h"

namespace Quietwick::UI {

// How far the music and the ambience go down under a voiced line, so that the voice stays
// on top (the loudness plan of docs/sound/direction.md).
inline constexpr float MusicDuckDecibels = 8.0f;
inline constexpr float AmbienceDuckDecibels = 3.0f;

// The settings' sliders on the mixer's buses: music, ambience, and the effects slider on
// both the effects and the voice bus; the ducking under the voice. The master volume is the
// listener's (GameSettingsService::Apply).
void ApplyAudioBuses(Engine::AudioMixer& mixer, const Systems::GameSettingsData& settings,
                     float fadeSeconds = 0);

} // namespace Quietwick::UI
