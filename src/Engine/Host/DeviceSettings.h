#pragma once

#include "Engine/Platform/Platform.h"

namespace Quietwick::Engine {

// What the game asks of a device at start, every backend alike.
struct DeviceSettings {
    int targetFrameRate{-1}; // -1: the platform's default
    bool verticalSync{false};
    ScreenOrientation orientation{ScreenOrientation::Portrait};
    ScreenSleep screenSleep{ScreenSleep::SystemSetting};
};

// The part of IDevice every backend has alike: the settings, remembered as asked, and the
// quit request. A backend that acts on the screen sleep (the desktop's screen saver, a
// browser's wake lock) overrides ApplyScreenSleep; one that cannot quit overrides Quit.
class DeviceWithSettings : public IDevice {
public:
    explicit DeviceWithSettings(DeviceSettings defaults = {}) : _settings(defaults) {}

    void SetTargetFrameRate(int framesPerSecond) override { _settings.targetFrameRate = framesPerSecond; }
    int TargetFrameRate() const override { return _settings.targetFrameRate; }
    void SetVerticalSync(bool enabled) override { _settings.verticalSync = enabled; }
    bool VerticalSync() const override { return _settings.verticalSync; }
    void SetOrientation(ScreenOrientation orientation) override { _settings.orientation = orientation; }
    ScreenOrientation Orientation() const override { return _settings.orientation; }
    void SetScreenSleep(ScreenSleep sleep) final {
        _settings.screenSleep = sleep;
        ApplyScreenSleep(sleep);
    }
    ScreenSleep ScreenSleepMode() const override { return _settings.screenSleep; }
    const DeviceSettings& Settings() const { return _settings; }

    void Quit() override { _quitRequested = true; }
    bool QuitRequested() const override { return _quitRequested; }

protected:
    virtual void ApplyScreenSleep(ScreenSleep sleep) { static_cast<void>(sleep); }

private:
    DeviceSettings _settings;
    bool _quitRequested{false};
};

} // namespace Quietwick::Engine
