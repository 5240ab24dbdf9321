/*
 * Runs the game in an SDL window, or without a visible one for scripted runs. The constructor
 * builds the runtime and the loop on the platform; Run then opens video and sound, starts the
 * first scene and alternates between draining SDL events and stepping the loop. HandleEvent turns
 * events into pointer, back key, focus and pause calls, with positions converted by ToReference.
 * The loop is given this object as its frame target: TryBeginFrame matches the device's screen
 * size to the window surface, the size ToReference scales to, and Present copies the changed box
 * into that surface.
 */
#include "Engine/Backends/Sdl/SdlHost.h"

#include "Engine/Graphics/Canvas.h"
#include "Engine/Widgets/RectTransform.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

namespace Quietwick::Engine::Sdl {

namespace {

// A null name, which SDL gives while no video driver is running, does not count as invisible.
bool IsInvisibleDriver(const char* driver) {
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

} // namespace

// _options is declared before _platform, so it already holds the moved values when _platform is
// built from them. The screen size and insets are set before the runtime exists, so it starts on a
// device with its real shape.
SdlHost::SdlHost(SdlHostOptions options)
    : _options(std::move(options)), _platform(_options.assetRoots, _options.dataDirectory) {
    // A width of 50 becomes 90 and one of 10000 becomes 8192; the lower bounds match the minimum
    // window size set in OpenVideo.
    _options.windowWidth = std::clamp(_options.windowWidth, 90, 8192);
    _options.windowHeight = std::clamp(_options.windowHeight, 160, 8192);
    _platform.Window().SetScreen(_options.windowWidth, _options.windowHeight);
    _platform.Window().SetInsets(_options.safeArea);
    _platform.LogFile().SetEchoToStderr(_options.logToStderr);
    _hosted = std::make_unique<HostedRuntime>(_platform);
    _runtime = &_hosted->Engine();
    // Opened after the runtime is made, because a failure is reported through the runtime's log.
    if (_options.dataDirectory) {
        std::string error;
        if (!_platform.LogFile().TryOpenFile(*_options.dataDirectory / LogFileName, error)) {
            // Without its file the log is not lost: it goes to stderr, starting with why.
            _platform.LogFile().SetEchoToStderr(true);
            _runtime->Log().Warning(error);
        }
    }
    _loop = std::make_unique<HostLoop>(
        *_runtime, _platform.Clock(),
        HostLoopOptions{_options.inputPath, _options.screenshotPath, _options.frameLogPath});
}

SdlHost::~SdlHost() {
    // The device thread pulls from the platform's mixer, so it is stopped before anything is torn
    // down. The loop goes next because it was built on the runtime and must not outlive it.
    _audioOutput.Close();
    _loop.reset();
    _runtime = nullptr;
    _hosted.reset(); // components may still talk to the device while they are destroyed
    if (_window != nullptr)
        SDL_DestroyWindow(_window);
    // SDL counts subsystem starts, so only a start that succeeded here is undone.
    if (_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string SdlHost::NoDisplayMessage(std::string_view reason) {
    return "No display available (" + std::string(reason) +
           "); to render without one, run with SDL_VIDEODRIVER=offscreen and --screenshot FILE.png";
}

bool SdlHost::OpenVideo(std::string& error) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The frame is drawn on the CPU; the window surface is copied straight to the window.
    // SDL would otherwise put it through an OpenGL texture, which on a software GL costs more
    // than drawing the frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The driver is picked during SDL_InitSubSystem, so this hint has to be set before it.
    if (!_options.videoDriver.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, _options.videoDriver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // Set before the window is made, so that the destructor shuts video down even when creating
    // the window fails.
    _videoStarted = true;
    // Asked after the start, since SDL may have settled on a driver nobody named.
    _visible = !IsInvisibleDriver(SDL_GetCurrentVideoDriver());
    _window = SDL_CreateWindow(_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               _options.windowWidth, _options.windowHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                   (_visible ? 0 : SDL_WINDOW_HIDDEN));
    if (_window == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(_window, 90, 160);
    // ApplyScreenSleep does nothing until video is running, so the remembered mode is handed over
    // again now.
    _platform.Window().SetScreenSleep(_platform.Window().ScreenSleepMode());
    return true;
}

// Takes window points to canvas reference units in two steps. With a window 540 points wide and a
// surface 1080 pixels wide, sx is 2 and x = 100 becomes pixel 200, which the canvas fit then maps.
// Without a window the configured size stands in, and a zero size gives a scale of 1 instead of a
// division by zero.
Vector2 SdlHost::ToReference(float windowX, float windowY) const {
    int width = _options.windowWidth;
    int height = _options.windowHeight;
    if (_window != nullptr)
        SDL_GetWindowSize(_window, &width, &height);
    // Window points to drawable pixels (they differ on high-density screens).
    const float sx =
        width > 0 ? static_cast<float>(_platform.Window().ScreenWidth()) / static_cast<float>(width) : 1;
    const float sy =
        height > 0 ? static_cast<float>(_platform.Window().ScreenHeight()) / static_cast<float>(height) : 1;
    const CanvasFit fit = RectTransform::CanvasFitFor(*_runtime, _platform.Window().ScreenWidth(),
                                                      _platform.Window().ScreenHeight());
    return fit.ToReference(windowX * sx, windowY * sy);
}

void SdlHost::HandleEvent(const SDL_Event& event) {
    Runtime& runtime = *_runtime;
    switch (event.type) {
    case SDL_QUIT:
        _quit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            _loop->Redraw();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            runtime.NotifyFocus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The release may go to another window once focus is lost, so a press in progress is
            // dropped rather than left down.
            _loop->Pointer().Cancel();
            runtime.NotifyFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // _minimised pairs each pause with one resume: maximising a window that was not
            // minimised sends no resume.
            if (!_minimised) {
                _minimised = true;
                runtime.NotifyPause(true);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (_minimised) {
                _minimised = false;
                runtime.NotifyPause(false);
            }
            _loop->Redraw();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        // Key repeats are ignored, so holding the key down queues one back press.
        if ((event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) &&
            event.key.repeat == 0)
            runtime.QueueBackKey();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            break; // touches arrive as finger events too
        if (event.type == SDL_MOUSEBUTTONDOWN)
            _loop->Pointer().Down(
                runtime, ToReference(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        else
            _loop->Pointer().Up(
                runtime, ToReference(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        break;
    case SDL_MOUSEMOTION:
        // Moves with no button held are dropped, as there is no hovering.
        if (event.motion.which != SDL_TOUCH_MOUSEID && _loop->Pointer().IsDown())
            _loop->Pointer().Move(
                runtime, ToReference(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        break;
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        // A flipped wheel reports its direction reversed: y = 2 with FLIPPED counts as -2 notches.
        const float notches = static_cast<float>(event.wheel.y) *
                              (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        _loop->Pointer().Wheel(runtime, ToReference(static_cast<float>(x), static_cast<float>(y)), notches);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // Finger positions are fractions of the window, so they are scaled to window points first,
        // the unit ToReference expects: 0.5 across 540 points is 270.
        int width = _options.windowWidth;
        int height = _options.windowHeight;
        if (_window != nullptr)
            SDL_GetWindowSize(_window, &width, &height);
        const Vector2 point = ToReference(event.tfinger.x * static_cast<float>(width),
                                          event.tfinger.y * static_cast<float>(height));
        if (event.type == SDL_FINGERDOWN)
            _loop->Pointer().Down(runtime, point);
        else if (event.type == SDL_FINGERUP)
            _loop->Pointer().Up(runtime, point);
        else
            _loop->Pointer().Move(runtime, point);
        break;
    }
    default:
        break;
    }
}

bool SdlHost::TryBeginFrame(int& width, int& height, bool& contentsLost) {
    SdlDevice& device = _platform.Window();
    // Fetched anew for every frame, because SDL invalidates the old surface when the window is
    // resized.
    SDL_Surface* surface = _window != nullptr ? SDL_GetWindowSurface(_window) : nullptr;
    if (surface == nullptr)
        return false;
    // contentsLost is raised on a size change and otherwise left as the caller set it.
    if (surface->w != device.ScreenWidth() || surface->h != device.ScreenHeight()) {
        device.SetScreen(surface->w, surface->h);
        contentsLost = true; // a new surface holds nothing yet
    }
    width = surface->w;
    height = surface->h;
    return true;
}

// The box's right and bottom edges are exclusive. For left 10, top 20, right 110, bottom 70 in a
// frame 540 wide, 100 by 50 pixels are copied, starting at byte (20 * 540 + 10) * 4 = 43240.
void SdlHost::Present(const ImageRgba8& frame, const PixelBox& damage) {
    SDL_Surface* surface = SDL_GetWindowSurface(_window);
    if (surface == nullptr || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0))
        return;
    const int bytesPerPixel = surface->format->BytesPerPixel;
    // Converts from RGBA to the window's own format. Destination rows advance by pitch, which can
    // exceed width times bytes per pixel.
    SDL_ConvertPixels(damage.right - damage.left, damage.bottom - damage.top, SDL_PIXELFORMAT_RGBA32,
                      &frame.pixels[(static_cast<std::size_t>(damage.top) * frame.width + damage.left) * 4],
                      frame.width * 4, surface->format->format,
                      static_cast<std::uint8_t*>(surface->pixels) + damage.top * surface->pitch +
                          damage.left * bytesPerPixel,
                      surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    const SDL_Rect rect{damage.left, damage.top, damage.right - damage.left, damage.bottom - damage.top};
    SDL_UpdateWindowSurfaceRects(_window, &rect, 1);
}

int SdlHost::Run(std::string_view firstScene) {
    auto fail = [](const std::string& line) {
        std::cerr << line << '\n';
        return 1;
    };
    std::string error;
    // Loaded first, so an unreadable input file ends the run before a window appears.
    if (!_loop->TryLoadScript(error))
        return fail(error);
    const bool wantsScreenshot = _loop->WantsScreenshot();
    std::string videoError;
    if (!OpenVideo(videoError)) {
        if (!wantsScreenshot)
            return fail(NoDisplayMessage(videoError));
        _runtime->Log().Info("no window (" + videoError + "); rendering without one");
        // OpenVideo may have set this before window creation failed; the stepped clock and the
        // loop below depend on it being false.
        _visible = false;
    } else if (!_visible && !wantsScreenshot && !_loop->HasScript()) {
        // SDL falls back to its offscreen driver when there is no display: a run with
        // nothing to play and nothing to write would go on unseen for ever.
        return fail(
            NoDisplayMessage(std::string("only the ") + SDL_GetCurrentVideoDriver() + " video driver"));
    }
    // Visibility is settled by now, and the first scene has not started, so it runs on the chosen
    // clock from the beginning.
    _platform.Clock().SetMode(_visible ? FrameClock::Mode::Steady : FrameClock::Mode::Stepped);
    if (_visible && _options.audio) {
        std::string audioError;
        if (!_audioOutput.TryOpen(_platform.Audio(), audioError))
            _runtime->Log().Warning("no sound: " + audioError);
    }

    if (!_runtime->TryStart(firstScene, error))
        return fail(error);

    // Without video the loop gets no frame target.
    _loop->Begin(_videoStarted ? static_cast<IFrameTarget*>(this) : nullptr, _visible);
    while (!_quit && !_platform.Device().QuitRequested()) {
        if (_videoStarted) {
            SDL_Event event;
            if (_visible) {
                const double wait = _loop->SecondsUntilNextFrame();
                // Rounded up, so 12.3 ms waits 13: rounding down would wake the loop early and
                // spin on zero timeouts. A frame already due gives 0, which merely polls.
                const int timeout = wait > 0 ? static_cast<int>(std::ceil(wait * 1000.0)) : 0;
                if (SDL_WaitEventTimeout(&event, timeout) == 1)
                    HandleEvent(event);
            }
            // The wait yields at most one event; the rest are drained here so the step sees all
            // input queued so far. An invisible run skips the wait and goes straight to this.
            while (SDL_PollEvent(&event) == 1)
                HandleEvent(event);
            // Leaves without another step, and the run ends with 0.
            if (_quit)
                break;
        }
        const HostLoop::Status status = _loop->Step();
        _platform.Audio().Update();
        switch (status) {
        case HostLoop::Status::Running:
            break;
        case HostLoop::Status::Finished:
            return 0;
        case HostLoop::Status::Failed:
            return fail(_loop->Error());
        }
    }
    return 0;
}

} // namespace Quietwick::Engine::Sdl
