#pragma once

#include "Engine/Backends/Web/WebAudioOutput.h"
#include "Engine/Backends/Web/WebPlatform.h"
#include "Engine/Host/HostLoop.h"
#include "Engine/Host/HostedRuntime.h"
#include "Engine/Scene/Runtime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Engine::Web {

// The browser backend: the game on the page's canvas, drawn by the software renderer at the
// canvas's size in device pixels, one HostLoop step whenever its next frame is due (the
// browser's timers drive it; main returns once it is set up). Only what changed is copied
// to the canvas. A screen that has shown nothing new for a while is looked at only a few
// times a second (what changes by itself, a timer's effect, shows that much later), and
// input, a resize or the tab coming back wakes it at once.
//
// Touch and mouse taps hit-test buttons and sliders, Escape and the phone's back gesture are
// the back key; a hidden tab is the pause event (so the game saves at once: a hidden tab gets
// no more animation frames), a blurred window the focus event. Sound starts with the first
// tap, when the browser allows it. The buttons on screen are mirrored as real buttons for
// screen readers, which also hear each line whole (IDevice::Announce).
class WebHost final : private IFrameTarget {
public:
    explicit WebHost(WebPlatformOptions options = {});
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;
    ~WebHost() override;

    // Loads of `scene` wait (the screen stays as it is) until the page's story package is
    // laid out in the asset folder: what the menu does not need comes after its first frame.
    void HoldForStory(std::string scene) { _storyScenes.push_back(std::move(scene)); }

    // Register scenes and start-up hooks here before TryStart.
    Runtime& Engine() { return *_runtime; }
    WebPlatform& Platform() { return _platform; }

    // Loads firstScene and hands the frames to the browser. The host must then live as long
    // as the page.
    bool TryStart(std::string_view firstScene, std::string& error);

    // From the page: the mirrored button with this index was activated (a screen reader's
    // double tap); the page's back navigation.
    void PressAction(int index);
    // From the page: the mirrored slider with this index (counted among the sliders) was set.
    void SetSliderAction(int index, float value);
    void Back() {
        _runtime->QueueBackKey();
        Wake();
    }
    // One turn of the frame loop; the page's timer calls it (quietwick_web_frame).
    static void Frame(void* self);

private:
    // Runs the next frame as soon as it is due (input arrived).
    void Wake();
    void InstallInput();
    void MeasureCanvas();
    void MirrorActions();
    Vector2 ToReference(double cssX, double cssY) const;
    bool TryBeginFrame(int& width, int& height, bool& contentsLost) override;
    void Present(const ImageRgba8& frame, const PixelBox& changed) override;

    std::string _assetFolder; // where the story package is laid out (before _platform takes the options)
    WebPlatform _platform;
    WebAudioOutput _audioOutput;
    std::unique_ptr<HostedRuntime> _hosted;
    Runtime* _runtime{nullptr};
    std::unique_ptr<HostLoop> _loop;
    double _cssWidth{0};
    double _cssHeight{0};
    bool _resized{true};
    bool _hidden{false};
    bool _firstFrameShown{false};
    bool _audioFailed{false};
    bool _presented{false};                // the frame being run showed something
    int _quietFrames{0};                   // frames in a row that showed nothing new
    std::uint64_t _lastFrame{0};           // the runtime's frame count after the last turn
    int _activeTouch{-1};                  // the touch that is the pointer; others are ignored
    std::string _actions;                  // the mirrored buttons, as last sent to the page (JSON)
    std::vector<std::string> _storyScenes; // scenes that read the story package
    bool _storyReady{false};
    bool _storyWaitShown{false}; // the page's note that a night waits for the story package
};

} // namespace Quietwick::Engine::Web
