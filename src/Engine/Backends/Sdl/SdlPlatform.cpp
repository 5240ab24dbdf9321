#include "Engine/Backends/Sdl/SdlPlatform.h"

#include <SDL.h>

namespace Quietwick::Engine::Sdl {

void SdlDevice::SetScreenSleep(ScreenSleep sleep) {
    _screenSleep = sleep;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (sleep == ScreenSleep::Never)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

double SdlPlatform::RealtimeSeconds() const {
    if (_stepped)
        return _steppedNow;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
}

} // namespace Quietwick::Engine::Sdl
