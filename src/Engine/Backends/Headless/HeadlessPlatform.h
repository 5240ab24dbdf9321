#pragma once

#include "Engine/Platform/Platform.h"

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Quietwick::Engine::Headless {

// A device that only remembers what it was told; screen and safe area are set by the test.
class HeadlessDevice : public IDevice {
public:
    void SetTargetFrameRate(int framesPerSecond) override { _targetFrameRate = framesPerSecond; }
    int TargetFrameRate() const override { return _targetFrameRate; }
    void SetVerticalSync(bool enabled) override { _verticalSync = enabled; }
    bool VerticalSync() const override { return _verticalSync; }
    void SetOrientation(ScreenOrientation orientation) override { _orientation = orientation; }
    ScreenOrientation Orientation() const override { return _orientation; }
    void SetScreenSleep(ScreenSleep sleep) override { _screenSleep = sleep; }
    ScreenSleep ScreenSleepMode() const override { return _screenSleep; }

    int ScreenWidth() const override { return _width; }
    int ScreenHeight() const override { return _height; }
    RectF SafeArea() const override { return _safeArea; }
    // Sets the screen; the safe area becomes the whole screen unless given.
    void SetScreen(int width, int height);
    void SetScreen(int width, int height, RectF safeArea);

    void Quit() override { _quitRequested = true; }
    bool QuitRequested() const override { return _quitRequested; }

    bool IsMobilePlatform() const override { return _mobile; }
    void SetMobilePlatform(bool mobile) { _mobile = mobile; }
    void Vibrate() override { ++_vibrations; }
    int VibrationCount() const { return _vibrations; }

private:
    int _targetFrameRate{-1};
    bool _verticalSync{true};
    ScreenOrientation _orientation{ScreenOrientation::AutoRotation};
    ScreenSleep _screenSleep{ScreenSleep::SystemSetting};
    int _width{1080};
    int _height{1920};
    RectF _safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};
    bool _quitRequested{false};
    bool _mobile{false};
    int _vibrations{0};
};

// The listener volume, remembered along with every value it was set to.
class HeadlessAudioListener : public IAudioListener {
public:
    float Volume() const override { return _volume; }
    void SetVolume(float volume) override {
        _volume = volume;
        _history.push_back(volume);
    }
    const std::vector<float>& VolumeHistory() const { return _history; }

private:
    float _volume{1.0f};
    std::vector<float> _history;
};

// An in-memory preferences store. Flush copies the pending values to the "stored" ones, so a
// test can tell a written-and-flushed value from one only set; SetFlushFails makes Flush refuse.
class HeadlessPreferences : public IPreferences {
public:
    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    float GetFloat(std::string_view key, float defaultValue) const override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void DeleteKey(std::string_view key) override;
    bool Flush() override;

    void SetFlushFails(bool fails) { _flushFails = fails; }
    int FlushCount() const { return _flushes; }
    int WriteCount() const { return _writes; }
    // The values as of the last successful Flush.
    bool IsStored(std::string_view key) const { return _stored.find(key) != _stored.end(); }

private:
    using Value = std::variant<int, float>;
    std::map<std::string, Value, std::less<>> _values;
    std::map<std::string, Value, std::less<>> _stored;
    bool _flushFails{false};
    int _flushes{0};
    int _writes{0};
};

// The headless platform: a clock that only moves when told to, and the three stand-ins above.
// A real listener (a mixer rendering into a buffer) or a real preferences store can be put
// in place of the stand-ins; they must outlive the platform's use.
class HeadlessPlatform : public IPlatform {
public:
    double RealtimeSeconds() const override { return _now; }
    void AdvanceClock(double seconds) { _now += seconds; }

    IDevice& Device() override { return _device; }
    IAudioListener& AudioListener() override { return _listenerOverride ? *_listenerOverride : _listener; }
    IPreferences& Preferences() override {
        return _preferencesOverride ? *_preferencesOverride : _preferences;
    }
    void UseAudioListener(IAudioListener& listener) { _listenerOverride = &listener; }
    void UsePreferences(IPreferences& preferences) { _preferencesOverride = &preferences; }
    HeadlessDevice& HeadlessDeviceState() { return _device; }
    HeadlessAudioListener& HeadlessListener() { return _listener; }
    HeadlessPreferences& HeadlessPreferenceStore() { return _preferences; }

private:
    double _now{0.0};
    HeadlessDevice _device;
    HeadlessAudioListener _listener;
    HeadlessPreferences _preferences;
    IAudioListener* _listenerOverride{nullptr};
    IPreferences* _preferencesOverride{nullptr};
};

} // namespace Quietwick::Engine::Headless
