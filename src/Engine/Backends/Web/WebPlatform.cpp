#include "Engine/Backends/Web/WebPlatform.h"

#include "Engine/Backends/Web/WebLibrary.h"

#include <cstdio>
#include <string>

namespace Quietwick::Engine::Web {

void WebDevice::ApplyScreenSleep(ScreenSleep sleep) {
    quietwick_web_keep_screen_on(sleep == ScreenSleep::Never ? 1 : 0);
}

void WebDevice::Quit() {
    // The game has saved by now; the tab stays as it is until the player leaves it.
    std::fputs("[Info] quit asked for; a page stays open until the player closes it\n", stdout);
}

bool WebDevice::IsMobilePlatform() const {
    return quietwick_web_is_mobile() != 0;
}

void WebDevice::Vibrate() {
    quietwick_web_vibrate(50);
}

void WebDevice::Announce(std::string_view text) {
    const std::string line(text);
    quietwick_web_announce(line.c_str());
}

std::optional<std::string> WebAssetSource::Locate(std::string_view path) const {
    auto found = _files.Locate(path);
    if (!found)
        RequestVoices(path);
    return found;
}

bool WebAssetSource::TryRead(std::string_view path, std::size_t maxBytes,
                             std::vector<std::byte>& bytes) const {
    if (_files.TryRead(path, maxBytes, bytes))
        return true;
    RequestVoices(path);
    return false;
}

void WebAssetSource::RequestVoices(std::string_view path) const {
    const std::string folder = _files.Roots().empty() ? std::string() : _files.Roots().front().string();
    const std::string scenes = folder + "/" + std::string(SceneFolder);
    if (path.starts_with(SceneFolder)) {
        // A scene's picture the night's art package has not brought yet.
        const std::string name(path.substr(SceneFolder.size()));
        quietwick_web_request_art(name.c_str(), scenes.c_str());
        return;
    }
    if (path.starts_with(SoundFolder)) {
        // The music, ambience and effects come in packages of their own: the title's after
        // the first frame, the rest with the night that plays them.
        const std::string name(path.substr(SoundFolder.size()));
        quietwick_web_request_sounds(name.c_str(), (folder + "/" + std::string(SoundFolder)).c_str());
        return;
    }
    if (!path.starts_with(VoiceFolder))
        return;
    // The page knows which package holds the line (by the night marker in its id) and
    // fetches each package once; the night's pictures come with its voices.
    const std::string name(path.substr(VoiceFolder.size()));
    quietwick_web_request_voices(name.c_str(), (folder + "/" + std::string(VoiceFolder)).c_str());
    quietwick_web_request_art(name.c_str(), scenes.c_str());
}

void ConsoleLogSink::Write(std::string_view line) {
    const std::string text(line);
    quietwick_web_log(text.c_str());
}

WebPlatform::WebPlatform(WebPlatformOptions options)
    : _storage(options.dataDirectory),
      _preferences(*FilePreferences::PathIn(_storage), _storage.FileSystem()),
      _assets(std::move(options.assetRoots)), _fonts(std::move(options.fontPath)) {}

int WebStorage::DeferredError() const {
    return WebFileSystem::StoreErrorOf(quietwick_web_store_error());
}

} // namespace Quietwick::Engine::Web
