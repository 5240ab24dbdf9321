/*
 * Chooses at construction where preferences live, in memory or in a file under the data directory,
 * and passes the screen sleep setting on to SDL.
 */
#include "Engine/Backends/Sdl/SdlPlatform.h"

#include "Engine/Storage/MemoryPreferences.h"

#include <SDL.h>

namespace Quietwick::Engine::Sdl {

void SdlDevice::ApplyScreenSleep(ScreenSleep sleep) {
    // Without video there is nothing to apply to; SdlHost sets the mode again once video is up.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (sleep == ScreenSleep::Never)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

SdlPlatform::SdlPlatform(std::vector<std::filesystem::path> assetRoots,
                         std::optional<std::filesystem::path> dataDirectory)
    : _assets(std::move(assetRoots)) {
    if (!dataDirectory) {
        _preferences = std::make_unique<MemoryPreferences>();
        return;
    }
    _storage.SetDataDirectory(dataDirectory->string());
    _fonts.RememberFaceIn(*dataDirectory / FontconfigFontSource::MemoryFileName, _storage.FileSystem());
    // PathIn looks in _storage, so the data directory must be set first.
    auto file = std::make_unique<FilePreferences>(*FilePreferences::PathIn(_storage), _storage.FileSystem());
    // Taken before the move; _preferences owns the object.
    _preferencesFile = file.get();
    _preferences = std::move(file);
}

} // namespace Quietwick::Engine::Sdl
