#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Sdl/AudioDeviceOutput.h"
#include "Engine/Backends/Sdl/SdlPlatform.h"
#include "Engine/Host/HostLoop.h"
#include "Engine/Host/HostedRuntime.h"
#include "Engine/Host/SafeAreaInsets.h"
#include "Engine/Scene/Runtime.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace Quietwick::Engine::Sdl {

struct SdlHostOptions {
    int windowWidth{540}; // window size in screen points; portrait by default
    int windowHeight{960};
    SafeAreaInsets safeArea; // simulated, see TryParseSafeAreaOption
    std::string title{"Quietwick"};
    std::string inputPath;      // input steps to play (see InputScript.h); empty: none
    std::string screenshotPath; // PNG written after the input steps, or of the first
                                // interactive frame; the run then ends with 0
    std::string frameLogPath;   // times of the first frames of each scene (see HostLoopOptions)
    bool audio{true};           // open the audio device (a failure only warns)
    std::string videoDriver;    // SDL's video driver ("offscreen"); empty: $SDL_VIDEODRIVER or SDL's choice
    std::vector<std::filesystem::path> assetRoots; // searched in order
    // Absolute; holds the saves, the preferences file and the log file. None: saves fail,
    // preferences stay in memory and no files are written.
    std::optional<std::filesystem::path> dataDirectory;
    bool logToStderr{true};
};

// The desktop backend on SDL2: a resizable portrait window filled by the canvas of its shape
// (Canvas.h), drawn by the software renderer. Mouse and touch go to the widgets through
// PointerInput (taps, drags, the wheel), Escape is the back key, focus loss and minimising
// are the focus and pause events.
//
// The frames are HostLoop's, at the target frame rate (30 unless set) with vertical sync
// off; only what changed is copied to the window, and between frames the host sleeps until
// the next frame is due or an event arrives.
//
// Without a visible window (SDL_VIDEODRIVER=offscreen or dummy, or no display at all when a
// screenshot is asked for) the clock is stepped one frame length per frame and frames run
// back to back, so a scripted run takes as long as its work and always gives the same
// picture.
class SdlHost final : private IFrameTarget {
public:
    explicit SdlHost(SdlHostOptions options);
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;
    ~SdlHost();

    // Register scenes and start-up hooks here before Run.
    Runtime& Engine() { return *_runtime; }
    AudioMixer& Mixer() { return _platform.Audio(); }
    SdlPlatform& Platform() { return _platform; }

    // Starts at firstScene and runs until the game quits, the window is closed, or the
    // screenshot is written. Returns the exit code: 0, or 1 after one line on stderr saying
    // what failed (no display, an unreadable input file, a failed input step, ...).
    int Run(std::string_view firstScene);

    // The line printed when there is no display and nothing to render without one.
    static std::string NoDisplayMessage(std::string_view reason);

private:
    bool OpenVideo(std::string& error);
    void HandleEvent(const SDL_Event& event);
    bool TryBeginFrame(int& width, int& height, bool& contentsLost) override;
    void Present(const ImageRgba8& frame, const PixelBox& changed) override;
    Vector2 ToReference(float windowX, float windowY) const;

    SdlHostOptions _options;
    SdlPlatform _platform;
    AudioDeviceOutput _audioOutput;
    std::unique_ptr<HostedRuntime> _hosted;
    Runtime* _runtime{nullptr};
    std::unique_ptr<HostLoop> _loop;
    SDL_Window* _window{nullptr};
    bool _videoStarted{false};
    bool _visible{false}; // a window someone can see
    bool _quit{false};
    bool _minimised{false};
};

} // namespace Quietwick::Engine::Sdl
