/*
 * Feeds a mono mixer to an SDL device as 32-bit float stereo. TryOpen sets the mixer pointer and
 * sizes the mono buffer before it unpauses the device, and Close shuts the device before it clears
 * the pointer, so a running callback finds both in place. A nonzero device id marks the output as
 * open, and each successful open holds one reference on SDL's audio subsystem until Close.
 */
#include "Engine/Backends/Sdl/AudioDeviceOutput.h"

#include "Engine/Audio/AudioMixer.h"

#include <SDL.h>
#include <algorithm>
#include <span>

namespace Quietwick::Engine {

namespace {

constexpr int Channels = 2;
constexpr Uint16 RequestedFrames = 1024;

} // namespace

AudioDeviceOutput::~AudioDeviceOutput() {
    Close();
}

bool AudioDeviceOutput::TryOpen(AudioMixer& mixer, std::string& error) {
    if (IsOpen()) {
        error = "The audio device is already open";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("Cannot start SDL audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = mixer.SampleRate();
    wanted.format = AUDIO_F32SYS;
    wanted.channels = Channels;
    wanted.samples = RequestedFrames;
    wanted.callback = &AudioDeviceOutput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants, so the callback always
    // gets the format asked for.
    _mixer = &mixer;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    // SDL reports failure as device 0. The pointer and the subsystem reference are undone so that
    // a later TryOpen starts afresh.
    if (device == 0) {
        error = std::string("Cannot open the audio device: ") + SDL_GetError();
        _mixer = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    _bufferFrames = obtained.samples;
    _mono.assign(obtained.samples, 0.0f);
    _device = device;
    // SDL opens devices paused, so the callback waits for this call.
    SDL_PauseAudioDevice(_device, 0);
    return true;
}

void AudioDeviceOutput::Close() {
    if (!IsOpen())
        return;
    // Returns once the callback has finished for good.
    SDL_CloseAudioDevice(_device);
    _device = 0;
    _mixer = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDeviceOutput::Callback(void* userData, std::uint8_t* stream, int length) {
    auto* self = static_cast<AudioDeviceOutput*>(userData);
    auto* out = reinterpret_cast<float*>(stream);
    // length counts bytes: 8192 bytes over 4-byte floats and two channels make 1024 frames.
    const auto frames = static_cast<std::size_t>(length) / (sizeof(float) * Channels);
    // SDL keeps the buffer size it reported when opening; guard anyway rather than allocate here.
    std::size_t done = 0;
    while (done < frames) {
        // A request larger than the mono buffer is rendered in pieces: 1500 frames with a
        // 1024-frame buffer give 1024, then 476.
        const std::size_t n = std::min(frames - done, self->_mono.size());
        // An empty buffer would make no progress and loop forever; the rest is filled with silence
        // below.
        if (n == 0)
            break;
        self->_mixer->Render(std::span<float>(self->_mono.data(), n));
        for (std::size_t i = 0; i < n; ++i) {
            out[(done + i) * Channels] = self->_mono[i];
            out[(done + i) * Channels + 1] = self->_mono[i];
        }
        done += n;
    }
    for (std::size_t i = done * Channels; i < frames * Channels; ++i)
        out[i] = 0.0f;
}

} // namespace Quietwick::Engine
