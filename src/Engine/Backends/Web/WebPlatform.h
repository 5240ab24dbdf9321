#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Posix/DirectoryAssetSource.h"
#include "Engine/Backends/Posix/FileFontSource.h"
#include "Engine/Backends/Web/WebFileExchange.h"
#include "Engine/Backends/Web/WebFileSystem.h"
#include "Engine/Host/DeviceSettings.h"
#include "Engine/Host/FrameClock.h"
#include "Engine/Host/SafeAreaInsets.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Storage/FilePreferences.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quietwick::Engine::Web {

// A phone's browser tab: the screen is the canvas in device pixels, the safe area that less
// the page's env(safe-area-inset-*). A page cannot close itself, so Quit only logs.
// Frames follow the page's own timer: vertical sync is only remembered. The manifest locks
// an installed game to portrait; a tab cannot be locked.
class WebDevice final : public DeviceWithSettings {
public:
    int ScreenWidth() const override { return _width; }
    int ScreenHeight() const override { return _height; }
    RectF SafeArea() const override { return _insets.Apply(_width, _height); }
    void SetScreen(int width, int height) {
        _width = width;
        _height = height;
    }
    // In device pixels.
    void SetInsets(const SafeAreaInsets& insets) { _insets = insets; }
    const SafeAreaInsets& Insets() const { return _insets; }

    void Quit() override;
    bool QuitRequested() const override { return false; }
    bool CanQuit() const override { return false; }

    bool IsMobilePlatform() const override;
    void Vibrate() override;

    // Hands the page's live region one whole line for screen readers.
    void Announce(std::string_view text) override;

protected:
    // Never: asks the browser for a screen wake lock while the tab is visible.
    void ApplyScreenSleep(ScreenSleep sleep) override;

private:
    int _width{1080};
    int _height{1920};
    SafeAreaInsets _insets;
};

// Assets from the page's file system (the preloaded package), with each night's voice lines
// fetched on demand: the first request for a line of a night whose package has not arrived
// starts fetching it, and the line goes without a voice meanwhile.
class WebAssetSource final : public IAssetSource {
public:
    explicit WebAssetSource(std::vector<std::filesystem::path> roots) : _files(std::move(roots)) {}

    std::optional<std::string> Locate(std::string_view path) const override;
    bool TryRead(std::string_view path, std::size_t maxBytes, std::vector<std::byte>& bytes) const override;
    std::vector<std::string> List(std::string_view folder) const override { return _files.List(folder); }

    static constexpr std::string_view VoiceFolder = "Voice/";
    static constexpr std::string_view SceneFolder = "scenes/";
    static constexpr std::string_view SoundFolder = "Sound/";

private:
    void RequestVoices(std::string_view path) const;

    DirectoryAssetSource _files;
};

// The data folder in the page's file system, mirrored to IndexedDB at every directory sync.
class WebStorage final : public IStorage {
public:
    explicit WebStorage(std::string dataDirectory) : _dataDirectory(std::move(dataDirectory)) {}
    std::optional<std::string> DataDirectory() const override { return _dataDirectory; }
    std::shared_ptr<IFileSystem> FileSystem() override { return _fileSystem; }
    int DeferredError() const override;

private:
    std::string _dataDirectory;
    std::shared_ptr<IFileSystem> _fileSystem{std::make_shared<WebFileSystem>()};
};

// Log lines to the browser's console.
class ConsoleLogSink final : public ILogSink {
public:
    void Write(std::string_view line) override;
};

struct WebPlatformOptions {
    std::vector<std::filesystem::path> assetRoots{"/assets"};
    std::string fontPath{"/assets/fonts/QuietwickSC.otf"}; // in the preloaded package
    // Loaded from IndexedDB before main (WebPre.js) and mirrored back.
    std::string dataDirectory{"/data"};
};

// The browser platform: the canvas's device, the mixer the page's audio plays, assets and
// the subset font from the preloaded package, the data folder mirrored to IndexedDB, the
// preferences file in it, downloads and the file picker for files the player carries, and
// the console for the log.
class WebPlatform final : public IPlatform {
public:
    explicit WebPlatform(WebPlatformOptions options = {});

    double RealtimeSeconds() const override { return _clock.Now(); }
    IDevice& Device() override { return _device; }
    IAudioListener& AudioListener() override { return _mixer; }
    IPreferences& Preferences() override { return _preferences; }
    IStorage& Storage() override { return _storage; }
    IAssetSource& Assets() override { return _assets; }
    IFontSource& Fonts() override { return _fonts; }
    ILogSink& LogSink() override { return _log; }
    AudioMixer* Mixer() override { return &_mixer; }
    IFileExchange* FileExchange() override { return &_exchange; }

    WebDevice& Canvas() { return _device; }
    const WebDevice& Canvas() const { return _device; }
    FrameClock& Clock() { return _clock; }
    AudioMixer& Audio() { return _mixer; }
    const FilePreferences& PreferencesFile() const { return _preferences; }
    WebFileExchange& Exchange() { return _exchange; }

private:
    FrameClock _clock;
    WebDevice _device;
    AudioMixer _mixer;
    WebStorage _storage;
    FilePreferences _preferences;
    WebAssetSource _assets;
    FileFontSource _fonts; // the Simplified Chinese face cut to the game's characters
    ConsoleLogSink _log;
    WebFileExchange _exchange;
};

} // namespace Quietwick::Engine::Web
