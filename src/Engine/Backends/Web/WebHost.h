#pragma once

#include "Engine/Backends/Web/WebAudioOutput.h"
#include "Engine/Backends/Web/WebPlatform.h"
#include "Engine/Host/HostLoop.h"
#include "Engine/Scene/Runtime.h"

#include <memory>
#include <string>
#include <string_view>

namespace Quietwick::Engine::Web {

// The browser backend: the game on the page's canvas, drawn by the software renderer at the
// canvas's size in device pixels, one HostLoop step whenever its next frame is due (the
// browser's timers drive it; main returns once it is set up). Only what changed is copied
// to the canvas.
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

    // Register scenes and start-up hooks here before TryStart.
    Runtime& Engine() { return *_runtime; }
    WebPlatform& Platform() { return _platform; }

    // Loads firstScene and hands the frames to the browser. The host must then live as long
    // as the page.
    bool TryStart(std::string_view firstScene, std::string& error);

    // From the page: the mirrored button with this index was activated (a screen reader's
    // double tap); the page's back navigation.
    void PressAction(int index);
    void Back() { _runtime->QueueBackKey(); }

private:
    static void Frame(void* self);
    void InstallInput();
    void MeasureCanvas();
    void MirrorActions();
    Vector2 ToReference(double cssX, double cssY) const;
    bool TryBeginFrame(int& width, int& height, bool& contentsLost) override;
    void Present(const ImageRgba8& frame, const PixelBox& changed) override;

    WebPlatform _platform;
    WebAudioOutput _audioOutput;
    std::unique_ptr<Runtime> _runtime;
    std::unique_ptr<HostLoop> _loop;
    double _cssWidth{0};
    double _cssHeight{0};
    bool _resized{true};
    bool _hidden{false};
    bool _firstFrameShown{false};
    bool _audioFailed{false};
    int _activeTouch{-1}; // the touch that is the pointer; others are ignored
    std::string _actions; // the mirrored buttons, as last sent to the page (JSON)
};

} // namespace Quietwick::Engine::Web
