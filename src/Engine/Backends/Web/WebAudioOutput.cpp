/*
 * Lets the page pull sound from the mixer. TryOpen gives the page this object's address,
 * quietwick_web_render_audio turns that address back into a Render call, and Render returns the
 * object's own buffer. Watch, called once a frame, tells the page when silence begins and ends.
 */
#include "Engine/Backends/Web/WebAudioOutput.h"

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Web/WebLibrary.h"

#include <algorithm>
#include <emscripten/emscripten.h>
#include <span>

namespace Quietwick::Engine::Web {

WebAudioOutput::~WebAudioOutput() {
    Close();
}

bool WebAudioOutput::TryOpen(AudioMixer& mixer, std::string& error) {
    if (IsOpen()) {
        error = "the page's audio is already open";
        return false;
    }
    // Sized before the page gets this object's address and left at that size while open, so the
    // pointer from Render stays valid.
    _buffer.assign(BufferFrames, 0.0f);
    if (quietwick_web_open_audio(this, mixer.SampleRate(), BufferFrames) == 0) {
        error = "this browser has no Web Audio";
        return false;
    }
    _mixer = &mixer;
    _quiet = false;
    return true;
}

void WebAudioOutput::Watch(double now) {
    if (!IsOpen())
        return;
    // Zero means no time noted yet, so the first call starts the silent spell at now.
    if (_mixer->IsSounding() || _lastSounding == 0)
        _lastSounding = now;
    // With the last sound at 10.0, this turns true at 12.0.
    const bool quiet = now - _lastSounding >= QuietSeconds;
    if (quiet != _quiet) {
        _quiet = quiet;
        quietwick_web_quiet_audio(quiet ? 1 : 0);
    }
}

void WebAudioOutput::Close() {
    if (!IsOpen())
        return;
    quietwick_web_close_audio();
    _mixer = nullptr;
}

float* WebAudioOutput::Render(int frames) {
    // A request for 5000 frames yields 2048, a negative one none.
    const auto count = static_cast<std::size_t>(std::clamp(frames, 0, BufferFrames));
    if (_mixer == nullptr)
        std::fill_n(_buffer.begin(), count, 0.0f);
    else
        _mixer->Render(std::span<float>(_buffer.data(), count));
    return _buffer.data();
}

} // namespace Quietwick::Engine::Web

extern "C" EMSCRIPTEN_KEEPALIVE float* quietwick_web_render_audio(void* output, int frames) {
    return static_cast<Quietwick::Engine::Web::WebAudioOutput*>(output)->Render(frames);
}
