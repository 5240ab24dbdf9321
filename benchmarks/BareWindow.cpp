// The floor for the game's start: an SDL window opened the way the desktop backend opens
// it and drawn once, whole, with the same pixel copy, then closed. scripts/measure-startup.sh
// times it beside the game; with QUIETWICK_FRAME_LOG set it appends the same kind of line
// the game writes when it shows a frame ("NANOSECONDS frame BareWindow").
//
//   QuietwickBareWindow [WIDTH HEIGHT]   (540 x 960 unless given, the game's default)
#include <SDL.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[1]) : 540;
    const int height = argc > 2 ? std::atoi(argv[2]) : 960;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::cerr << "QuietwickBareWindow: " << SDL_GetError() << '\n';
        return 1;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool hidden =
        driver != nullptr && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    SDL_Window* window =
        SDL_CreateWindow("Quietwick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (hidden ? SDL_WINDOW_HIDDEN : 0));
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        std::cerr << "QuietwickBareWindow: " << SDL_GetError() << '\n';
        return 1;
    }
    // One whole frame in the game's pixel format, copied to the surface as the game copies.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(surface->w) * surface->h * 4, 0);
    for (std::size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = 0x1C;
        frame[i + 1] = 0x1A;
        frame[i + 2] = 0x24;
        frame[i + 3] = 0xFF;
    }
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGBA32, frame.data(), surface->w * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_UpdateWindowSurfaceRects(window, &whole, 1);
    if (const char* log = std::getenv("QUIETWICK_FRAME_LOG"); log != nullptr) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::ofstream(log, std::ios::app) << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()
                                          << " frame BareWindow" << std::endl;
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}
