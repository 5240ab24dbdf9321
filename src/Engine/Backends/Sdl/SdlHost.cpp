#include "Engine/Backends/Sdl/SdlHost.h"

#include "Engine/Graphics/Canvas.h"
#include "Engine/Graphics/PictureCodec.h"
#include "Engine/Render/SoftwareRenderer.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/RectTransform.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <thread>

namespace Quietwick::Engine::Sdl {

namespace {

// A screenshot without --input waits for an interactive frame at most this long.
constexpr double InteractiveFrameLimitSeconds = 10.0;

bool IsInvisibleDriver(const char* driver) {
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

} // namespace

SdlHost::SdlHost(SdlHostOptions options, IPreferences& preferences, RuntimeOptions runtimeOptions)
    : _options(std::move(options)), _platform(_mixer, preferences) {
    _options.windowWidth = std::clamp(_options.windowWidth, 90, 8192);
    _options.windowHeight = std::clamp(_options.windowHeight, 160, 8192);
    _platform.Window().SetScreen(_options.windowWidth, _options.windowHeight);
    _platform.Window().SetInsets(_options.safeArea);
    _runtime = std::make_unique<Runtime>(_platform, std::move(runtimeOptions));
}

SdlHost::~SdlHost() {
    _audioOutput.Close();
    _runtime.reset(); // components may still talk to the device while they are destroyed
    if (_window != nullptr)
        SDL_DestroyWindow(_window);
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
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    _videoStarted = true;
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
    _platform.Window().SetScreenSleep(_platform.Window().ScreenSleepMode());
    return true;
}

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
    const CanvasFit fit = Canvas::Fit(RectTransform::CanvasRect(*_runtime), _platform.Window().ScreenWidth(),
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
            _redraw = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            runtime.NotifyFocus(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            _pointer.Cancel();
            runtime.NotifyFocus(false);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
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
            _redraw = true;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        if ((event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) &&
            event.key.repeat == 0)
            runtime.QueueBackKey();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            break; // touches arrive as finger events too
        if (event.type == SDL_MOUSEBUTTONDOWN)
            _pointer.Down(
                runtime, ToReference(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        else
            _pointer.Up(runtime,
                        ToReference(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && _pointer.IsDown())
            _pointer.Move(
                runtime, ToReference(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        break;
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID)
            break;
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        const float notches = static_cast<float>(event.wheel.y) *
                              (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        _pointer.Wheel(runtime, ToReference(static_cast<float>(x), static_cast<float>(y)), notches);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        int width = _options.windowWidth;
        int height = _options.windowHeight;
        if (_window != nullptr)
            SDL_GetWindowSize(_window, &width, &height);
        const Vector2 point = ToReference(event.tfinger.x * static_cast<float>(width),
                                          event.tfinger.y * static_cast<float>(height));
        if (event.type == SDL_FINGERDOWN)
            _pointer.Down(runtime, point);
        else if (event.type == SDL_FINGERUP)
            _pointer.Up(runtime, point);
        else
            _pointer.Move(runtime, point);
        break;
    }
    default:
        break;
    }
}

void SdlHost::Present() {
    SdlDevice& device = _platform.Window();
    SDL_Surface* surface = _window != nullptr ? SDL_GetWindowSurface(_window) : nullptr;
    if (surface == nullptr)
        return;
    if (surface->w != device.ScreenWidth() || surface->h != device.ScreenHeight()) {
        device.SetScreen(surface->w, surface->h);
        _redraw = true;
    }
    if (_redraw)
        _frames.Invalidate(); // a new surface holds nothing yet
    PixelBox damage = _frames.Update(*_runtime, device.ScreenWidth(), device.ScreenHeight());
    if (_redraw)
        damage = {0, 0, surface->w, surface->h};
    _redraw = false;
    if (damage.Empty())
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const ImageRgba8& frame = _frames.Frame();
    const int bytesPerPixel = surface->format->BytesPerPixel;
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

bool SdlHost::WriteScreenshot(const std::string& path, std::string& error) {
    const SdlDevice& device = _platform.Window();
    const ImageRgba8 shot = SoftwareRenderer::Render(*_runtime, device.ScreenWidth(), device.ScreenHeight());
    return PictureCodec::TryWritePng(shot, path, error);
}

bool SdlHost::HasClickableButton() const {
    for (const Scene* scene : _runtime->Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i) {
            for (const Button* button : scene->Root(i).GetComponentsInChildren<Button>()) {
                if (button->IsClickable())
                    return true;
            }
        }
    }
    return false;
}

int SdlHost::Run(std::string_view firstScene) {
    auto fail = [](const std::string& line) {
        std::cerr << line << '\n';
        return 1;
    };
    if (!_options.inputPath.empty()) {
        std::vector<InputStep> steps;
        std::string error;
        if (!InputScript::TryLoad(_options.inputPath, steps, error))
            return fail(error);
        _player = std::make_unique<InputScriptPlayer>(std::move(steps));
        _player->SetScreenshotWriter(
            [](void* self, const std::string& path, std::string& error) {
                return static_cast<SdlHost*>(self)->WriteScreenshot(path, error);
            },
            this);
    }
    const bool wantsScreenshot = !_options.screenshotPath.empty();
    std::string videoError;
    if (!OpenVideo(videoError)) {
        if (!wantsScreenshot)
            return fail(NoDisplayMessage(videoError));
        _runtime->Log().Info("no window (" + videoError + "); rendering without one");
        _visible = false;
    } else if (!_visible && !wantsScreenshot && _player == nullptr) {
        // SDL falls back to its offscreen driver when there is no display: a run with
        // nothing to play and nothing to write would go on unseen for ever.
        return fail(
            NoDisplayMessage(std::string("only the ") + SDL_GetCurrentVideoDriver() + " video driver"));
    }
    _platform.UseSteppedClock(!_visible);
    if (_visible && _options.audio) {
        std::string audioError;
        if (!_audioOutput.TryOpen(_mixer, audioError))
            _runtime->Log().Warning("no sound: " + audioError);
    }

    std::string error;
    if (!_runtime->TryStart(firstScene, error))
        return fail(error);

    double nextFrame = _platform.RealtimeSeconds();
    double lastTick = nextFrame;
    bool scriptDone = _player == nullptr;
    bool captureNextFrame = false;
    while (!_quit && !_platform.Device().QuitRequested()) {
        const int rate = _platform.Device().TargetFrameRate();
        const double frameSeconds = 1.0 / (rate > 0 ? std::min(rate, 240) : 30);
        SDL_Event event;
        if (_videoStarted) {
            if (_visible) {
                const double wait = nextFrame - _platform.RealtimeSeconds();
                const int timeout = wait > 0 ? static_cast<int>(std::ceil(wait * 1000.0)) : 0;
                if (SDL_WaitEventTimeout(&event, timeout) == 1)
                    HandleEvent(event);
            }
            while (SDL_PollEvent(&event) == 1)
                HandleEvent(event);
            if (_quit)
                break;
        }
        if (_platform.SteppedClock()) {
            _platform.Step(frameSeconds);
        } else if (_platform.RealtimeSeconds() < nextFrame) {
            continue; // woken by an event before the frame is due
        }
        _runtime->Tick();
        lastTick = _platform.RealtimeSeconds();
        nextFrame += frameSeconds;
        if (nextFrame < lastTick)
            nextFrame = lastTick + frameSeconds; // fell behind: do not try to catch up
        if (_videoStarted)
            Present();

        if (captureNextFrame) {
            if (!WriteScreenshot(_options.screenshotPath, error))
                return fail(error);
            return 0;
        }
        if (!scriptDone) {
            const auto status = _player->Advance(*_runtime, _pointer, _platform.RealtimeSeconds());
            if (status == InputScriptPlayer::Status::Failed)
                return fail(_player->Error());
            scriptDone = status == InputScriptPlayer::Status::Finished;
            if (scriptDone && wantsScreenshot)
                captureNextFrame = true;
            else if (scriptDone && !_visible)
                return 0; // nothing to look at, nothing more to play
        } else if (wantsScreenshot && _player == nullptr) {
            if (!_runtime->IsLoadingScene() && HasClickableButton()) {
                if (!WriteScreenshot(_options.screenshotPath, error))
                    return fail(error);
                return 0;
            }
            if (_platform.RealtimeSeconds() > InteractiveFrameLimitSeconds && _platform.SteppedClock()) {
                _runtime->Log().Warning("no clickable button appeared; writing the screenshot anyway");
                if (!WriteScreenshot(_options.screenshotPath, error))
                    return fail(error);
                return 0;
            }
        } else if (!_videoStarted) {
            return 0;
        }
    }
    return 0;
}

} // namespace Quietwick::Engine::Sdl
