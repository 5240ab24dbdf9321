/*
 * Stores the screen a test sets, with the whole screen as the default safe area, and connects a
 * mixer to the platform.
 */
#include "Engine/Backends/Headless/HeadlessPlatform.h"

#include "Engine/Audio/AudioMixer.h"

namespace Quietwick::Engine::Headless {

void HeadlessDevice::SetScreen(int width, int height) {
    SetScreen(width, height, RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
}

void HeadlessDevice::SetScreen(int width, int height, RectF safeArea) {
    _width = width;
    _height = height;
    _safeArea = safeArea;
}

void HeadlessPlatform::UseMixer(AudioMixer& mixer) {
    _mixer = &mixer;
    // Replaces any listener given earlier to UseAudioListener.
    _listenerOverride = &mixer;
}

} // namespace Quietwick::Engine::Headless
