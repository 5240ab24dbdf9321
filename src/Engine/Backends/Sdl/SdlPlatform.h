#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Fontconfig/FontconfigFontSource.h"
#include "Engine/Backends/Posix/DirectoryAssetSource.h"
#include "Engine/Backends/Posix/FileLogSink.h"
#include "Engine/Backends/Posix/PosixStorage.h"
#include "Engine/Host/DeviceSettings.h"
#include "Engine/Host/FrameClock.h"
#include "Engine/Host/SafeAreaInsets.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Storage/FilePreferences.h"
#include "Engine/Storage/FolderFileExchange.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Quietwick::Engine::Sdl {

// The device of a desktop window: the screen is the window's drawable size, the safe area
// that size less the simulated insets. There is nothing to vibrate. The loop paces itself
// and never waits for the display: vertical sync is only remembered.
class SdlDevice final : public DeviceWithSettings {
public:
    int ScreenWidth() const override { return _width; }
    int ScreenHeight() const override { return _height; }
    RectF SafeArea() const override { return _insets.Apply(_width, _height); }
    void SetScreen(int width, int height) {
        _width = width;
        _height = height;
    }
    void SetInsets(const SafeAreaInsets& insets) { _insets = insets; }

    bool IsMobilePlatform() const override { return false; }
    void Vibrate() override {}

    // Whether the system may blank the screen now; the host applies it to SDL.
    bool ScreenMaySleep() const { return ScreenSleepMode() == ScreenSleep::SystemSetting; }

protected:
    void ApplyScreenSleep(ScreenSleep sleep) override;

private:
    int _width{540};
    int _height{960};
    SafeAreaInsets _insets;
};

// The desktop platform: a window's device, the mixer the audio device plays, assets from
// folders, fonts through fontconfig, and, in the data directory when there is one, the
// preferences file, the log file and the remembered font face. Real time comes from a steady clock, or, for
// runs without a visible window, from a clock the host steps by one frame length per frame, so scripted runs
// are fast and repeatable.
class SdlPlatform final : public IPlatform {
public:
    // dataDirectory: absolute; none keeps preferences in memory and writes no files.
    SdlPlatform(std::vector<std::filesystem::path> assetRoots,
                std::optional<std::filesystem::path> dataDirectory);

    double RealtimeSeconds() const override { return _clock.Now(); }
    IDevice& Device() override { return _device; }
    IAudioListener& AudioListener() override { return _mixer; }
    IPreferences& Preferences() override { return *_preferences; }
    IStorage& Storage() override { return _storage; }
    IAssetSource& Assets() override { return _assets; }
    IFontSource& Fonts() override { return _fonts; }
    ILogSink& LogSink() override { return _log; }
    AudioMixer* Mixer() override { return &_mixer; }
    IFileExchange* FileExchange() override { return _fileExchange ? &*_fileExchange : nullptr; }

    // Offers the exports folder as the file exchange (see FolderFileExchange); importPath
    // names the file a request reads instead of the last export of defaultName.
    void EnableFileExchange(std::string defaultName, std::optional<std::string> importPath) {
        _fileExchange.emplace(_storage, std::move(defaultName), std::move(importPath));
    }

    SdlDevice& Window() { return _device; }
    const SdlDevice& Window() const { return _device; }
    FrameClock& Clock() { return _clock; }
    AudioMixer& Audio() { return _mixer; }
    FileLogSink& LogFile() { return _log; }
    // The preferences file in the data directory; null without one.
    FilePreferences* PreferencesFile() { return _preferencesFile; }
    const FilePreferences* PreferencesFile() const { return _preferencesFile; }

private:
    FrameClock _clock;
    SdlDevice _device;
    AudioMixer _mixer;
    PosixStorage _storage;
    std::unique_ptr<IPreferences> _preferences;
    FilePreferences* _preferencesFile{nullptr};
    DirectoryAssetSource _assets;
    FontconfigFontSource _fonts;
    FileLogSink _log;
    std::optional<FolderFileExchange> _fileExchange;
};

} // namespace Quietwick::Engine::Sdl
