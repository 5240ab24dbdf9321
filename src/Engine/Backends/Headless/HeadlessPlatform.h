#pragma once

#include "Engine/Backends/Posix/DirectoryAssetSource.h"
#include "Engine/Backends/Posix/FileFontSource.h"
#include "Engine/Backends/Posix/FileLogSink.h"
#include "Engine/Backends/Posix/PosixStorage.h"
#include "Engine/Host/DeviceSettings.h"
#include "Engine/Host/FrameClock.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Storage/MemoryPreferences.h"

#ifndef __EMSCRIPTEN__
#include "Engine/Backends/Fontconfig/FontconfigFontSource.h"
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Quietwick::Engine::Headless {

// A device that only remembers what it was told; screen and safe area are set by the test.
class HeadlessDevice : public DeviceWithSettings {
public:
    HeadlessDevice()
        : DeviceWithSettings({-1, true, ScreenOrientation::AutoRotation, ScreenSleep::SystemSetting}) {}

    int ScreenWidth() const override { return _width; }
    int ScreenHeight() const override { return _height; }
    RectF SafeArea() const override { return _safeArea; }
    // Sets the screen; the safe area becomes the whole screen unless given.
    void SetScreen(int width, int height);
    void SetScreen(int width, int height, RectF safeArea);

    bool CanQuit() const override { return _canQuit; }
    void SetCanQuit(bool canQuit) { _canQuit = canQuit; } // false: as a browser page

    bool IsMobilePlatform() const override { return _mobile; }
    void SetMobilePlatform(bool mobile) { _mobile = mobile; }
    void Vibrate() override { ++_vibrations; }
    int VibrationCount() const { return _vibrations; }
    void Announce(std::string_view text) override { _announcements.emplace_back(text); }
    // Every line handed to a screen reader, oldest first.
    const std::vector<std::string>& Announcements() const { return _announcements; }

private:
    int _width{1080};
    int _height{1920};
    RectF _safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};
    bool _canQuit{true};
    bool _mobile{false};
    int _vibrations{0};
    std::vector<std::string> _announcements;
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

// The headless platform: a clock that only moves when told to, the stand-ins above and
// in-memory preferences, assets from folders (none until given), the installed Chinese face,
// no data directory until given, and a log sink that is silent unless asked. A real
// listener (a mixer rendering into a buffer) or a real preferences store can be put in
// place of the stand-ins; they must outlive the platform's use.
class HeadlessPlatform : public IPlatform {
public:
    double RealtimeSeconds() const override { return _clock.Now(); }
    void AdvanceClock(double seconds) { _clock.Step(seconds); }
    // Stepped; a HostLoop over the headless platform steps it one frame at a time.
    FrameClock& Clock() { return _clock; }

    IDevice& Device() override { return _device; }
    IAudioListener& AudioListener() override { return _listenerOverride ? *_listenerOverride : _listener; }
    IPreferences& Preferences() override {
        return _preferencesOverride ? *_preferencesOverride : _preferences;
    }
    IStorage& Storage() override { return _storage; }
    IAssetSource& Assets() override { return _assets; }
    IFontSource& Fonts() override { return _fonts; }
    ILogSink& LogSink() override { return _log; }
    AudioMixer* Mixer() override { return _mixer; }
    IFileExchange* FileExchange() override { return _fileExchange; }
    // A test's file exchange (not owned); none by default.
    void UseFileExchange(IFileExchange* exchange) { _fileExchange = exchange; }

    void UseAudioListener(IAudioListener& listener) { _listenerOverride = &listener; }
    // Sounds play on mixer, which is also the listener; the test pulls its output by hand.
    void UseMixer(AudioMixer& mixer);
    void UsePreferences(IPreferences& preferences) { _preferencesOverride = &preferences; }
    void UseAssetRoots(std::vector<std::filesystem::path> roots) { _assets.SetRoots(std::move(roots)); }
    // Saves go to directory (absolute); none: they fail.
    void UseDataDirectory(std::optional<std::string> directory) {
        _storage.SetDataDirectory(std::move(directory));
    }
    // The file calls behind the data directory (the real ones unless a test gives others).
    void UseFileSystem(std::shared_ptr<IFileSystem> fileSystem) {
        _storage.SetFileSystem(std::move(fileSystem));
    }
    FileLogSink& LogFile() { return _log; }

    HeadlessDevice& HeadlessDeviceState() { return _device; }
    HeadlessAudioListener& HeadlessListener() { return _listener; }
    MemoryPreferences& HeadlessPreferenceStore() { return _preferences; }

private:
    IFileExchange* _fileExchange{nullptr};
    FrameClock _clock{FrameClock::Mode::Stepped};
    HeadlessDevice _device;
    HeadlessAudioListener _listener;
    MemoryPreferences _preferences;
    PosixStorage _storage;
    DirectoryAssetSource _assets;
#ifdef __EMSCRIPTEN__
    // No fontconfig in the wasm build; its tests run under Node on a machine with Debian's
    // collection, whose third face is the Simplified Chinese one.
    FileFontSource _fonts{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2};
#else
    FontconfigFontSource _fonts;
#endif
    FileLogSink _log;
    AudioMixer* _mixer{nullptr};
    IAudioListener* _listenerOverride{nullptr};
    IPreferences* _preferencesOverride{nullptr};
};

} // namespace Quietwick::Engine::Headless
