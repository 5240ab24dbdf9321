#pragma once

#include "Engine/Host/SafeAreaInsets.h"
#include "Engine/Platform/Platform.h"

#include <chrono>

namespace Quietwick::Engine::Sdl {

// The device of a desktop window: the screen is the window's drawable size, the safe area
// that size less the simulated insets. There is nothing to vibrate.
class SdlDevice final : public IDevice {
public:
    void SetTargetFrameRate(int framesPerSecond) override { _targetFrameRate = framesPerSecond; }
    int TargetFrameRate() const override { return _targetFrameRate; }
    // The loop paces itself and never waits for the display; the flag is only remembered.
    void SetVerticalSync(bool enabled) override { _verticalSync = enabled; }
    bool VerticalSync() const override { return _verticalSync; }
    void SetOrientation(ScreenOrientation orientation) override { _orientation = orientation; }
    ScreenOrientation Orientation() const override { return _orientation; }
    void SetScreenSleep(ScreenSleep sleep) override;
    ScreenSleep ScreenSleepMode() const override { return _screenSleep; }

    int ScreenWidth() const override { return _width; }
    int ScreenHeight() const override { return _height; }
    RectF SafeArea() const override { return _insets.Apply(_width, _height); }
    void SetScreen(int width, int height) {
        _width = width;
        _height = height;
    }
    void SetInsets(const SafeAreaInsets& insets) { _insets = insets; }

    void Quit() override { _quitRequested = true; }
    bool QuitRequested() const override { return _quitRequested; }

    bool IsMobilePlatform() const override { return false; }
    void Vibrate() override {}

    // Whether the system may blank the screen now; the host applies it to SDL.
    bool ScreenMaySleep() const { return _screenSleep == ScreenSleep::SystemSetting; }

private:
    int _targetFrameRate{-1};
    bool _verticalSync{false};
    ScreenOrientation _orientation{ScreenOrientation::Portrait};
    ScreenSleep _screenSleep{ScreenSleep::SystemSetting};
    int _width{540};
    int _height{960};
    SafeAreaInsets _insets;
    bool _quitRequested{false};
};

// Real time from a steady clock, or, for runs without a visible window, a clock the host
// steps by one frame length per frame, so scripted runs are fast and repeatable.
class SdlPlatform final : public IPlatform {
public:
    SdlPlatform(IAudioListener& listener, IPreferences& preferences)
        : _listener(&listener), _preferences(&preferences) {}

    double RealtimeSeconds() const override;
    IDevice& Device() override { return _device; }
    IAudioListener& AudioListener() override { return *_listener; }
    IPreferences& Preferences() override { return *_preferences; }

    SdlDevice& Window() { return _device; }
    const SdlDevice& Window() const { return _device; }
    void UseSteppedClock(bool stepped) { _stepped = stepped; }
    bool SteppedClock() const { return _stepped; }
    void Step(double seconds) { _steppedNow += seconds; }

private:
    std::chrono::steady_clock::time_point _start{std::chrono::steady_clock::now()};
    bool _stepped{false};
    double _steppedNow{0.0};
    SdlDevice _device;
    IAudioListener* _listener;
    IPreferences* _preferences;
};

} // namespace Quietwick::Engine::Sdl
