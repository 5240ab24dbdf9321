#pragma once

#include <string>
#include <vector>

namespace Quietwick::Engine {
class AudioMixer;
}

namespace Quietwick::Engine::Web {

// Plays a mixer through the page's Web Audio context: a script processor node asks for the
// next buffer and the mixer renders it, on the page's one thread. Browsers start a context
// suspended; the first tap (or key) resumes it, and a hidden tab suspends it again. While
// the mixer is silent for a while the context is suspended too, so that a still screen
// costs the page's thread no audio buffers.
class WebAudioOutput {
public:
    static constexpr int BufferFrames = 2048; // 43 ms at 48 kHz: what a phone keeps up with

    WebAudioOutput() = default;
    ~WebAudioOutput(); // closes the context
    WebAudioOutput(const WebAudioOutput&) = delete;
    WebAudioOutput& operator=(const WebAudioOutput&) = delete;

    // Creates the context at the mixer's rate. `mixer` must outlive the open output. False
    // without Web Audio, or when already open.
    bool TryOpen(AudioMixer& mixer, std::string& error);
    void Close();
    bool IsOpen() const { return _mixer != nullptr; }

    // From the page: fills the mono buffer with the next frames (at most BufferFrames).
    float* Render(int frames);

    // Once a frame, at realtime `now`: suspends the context after QuietSeconds of silence,
    // resumes it as soon as something sounds.
    void Watch(double now);
    static constexpr double QuietSeconds = 2.0;

private:
    AudioMixer* _mixer{nullptr};
    std::vector<float> _buffer;
    double _lastSounding{0};
    bool _quiet{false};
};

} // namespace Quietwick::Engine::Web
