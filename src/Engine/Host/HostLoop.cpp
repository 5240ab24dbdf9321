/*
 * Runs one frame per due Step: the clock is moved or checked, the runtime ticks, the changed
 * pixels go to the target, and then the script player or the screenshot wish decides whether the
 * run goes on. TryLoadScript has to come before Begin, which reads from _player whether there are
 * steps to play. Step, SecondsUntilNextFrame and ScheduleNextFrame share the due time in
 * _nextFrame, while _framesAtOnce bounds how many frames may run ahead of the pace. Script and
 * screenshot errors that end a run reach the backend through Fail and _error.
 */
#include "Engine/Host/HostLoop.h"

#include "Engine/Graphics/PictureCodec.h"
#include "Engine/Host/ClickableButtons.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Storage/FileOperations.h"

#include <algorithm>
#include <chrono>

namespace Quietwick::Engine {

HostLoop::HostLoop(Runtime& runtime, FrameClock& clock, HostLoopOptions options)
    : _runtime(&runtime), _clock(&clock), _options(std::move(options)) {}

bool HostLoop::TryLoadScript(std::string& error) {
    if (_options.inputPath.empty())
        return true;
    // Read capped and only as a regular file: a directory does not play as an empty script, a
    // FIFO without a writer does not hang the start, /dev/zero does not fill the memory.
    auto text =
        Files::ReadFile(*_runtime->Storage().FileSystem(), _options.inputPath, InputScript::MaxFileBytes);
    if (!text) {
        error = "cannot read the input file: " + text.Message();
        return false;
    }
    auto steps = InputScript::Parse(*text);
    if (!steps) {
        error = steps.Message();
        return false;
    }
    _player = std::make_unique<InputScriptPlayer>(std::move(steps).Value());
    // The lambda captures nothing and gets the loop back through self. The loop cannot be copied
    // or moved, so the pointer holds for as long as the player it owns.
    _player->SetScreenshotWriter(
        [](void* self, const std::string& path, std::string& error) {
            return static_cast<HostLoop*>(self)->WriteScreenshot(path, error);
        },
        this);
    return true;
}

void HostLoop::Begin(IFrameTarget* target, bool visible) {
    _target = target;
    _visible = visible;
    _nextFrame = _clock->Now();
    _framesAtOnce = 0;
    _scriptDone = _player == nullptr;
    _captureNextFrame = false;
    _redraw = true;
    if (!_options.frameLogPath.empty())
        _frameLog = std::make_unique<std::ofstream>(_options.frameLogPath, std::ios::app);
}

void HostLoop::LogEvent(const char* event, const std::string& scene) {
    if (_frameLog) {
        // std::endl flushes each line, so a script following the log sees an event when it happens
        // and not when a buffer fills.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        *_frameLog << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << ' ' << event << ' '
                   << scene << std::endl;
    }
    if (_options.frameEvents)
        _options.frameEvents(event, scene);
}

bool HostLoop::WatchesFrames() const {
    return _frameLog != nullptr || static_cast<bool>(_options.frameEvents);
}

void HostLoop::LogFrame(bool shown) {
    // A load asked for in one frame completes at the start of a later one.
    const bool loading = _runtime->IsLoadingScene();
    // The load logged earlier has completed, so the scene now active starts over with its own
    // first frames. This must run before LogLoad, which overwrites _loggedLoading.
    if (_loggedLoading && !loading)
        _sceneShown = _sceneInteractive = false;
    LogLoad();
    const std::string& scene = _runtime->ActiveScene().Name();
    if (!_sceneShown && shown) {
        _sceneShown = true;
        LogEvent("frame", scene);
    }
    if (_sceneShown && !_sceneInteractive && !loading && HasClickableButton()) {
        _sceneInteractive = true;
        LogEvent("interactive", scene);
    }
}

void HostLoop::LogLoad() {
    const bool loading = _runtime->IsLoadingScene();
    if (loading && !_loggedLoading)
        LogEvent("load", "");
    _loggedLoading = loading;
}

double HostLoop::FrameSeconds() const {
    const int rate = _runtime->Device().TargetFrameRate();
    // A rate of 60 gives about 0.0167 s, 500 is held at 240, and -1 or 0 falls back to 1/30 s.
    return 1.0 / (rate > 0 ? std::min(rate, 240) : 30);
}

double HostLoop::SecondsUntilNextFrame() const {
    if (_clock->IsStepped() || LoadIsDueAtOnce())
        return 0.0;
    return std::max(0.0, _nextFrame - _clock->Now());
}

bool HostLoop::LoadIsDueAtOnce() const {
    // A tap between frames may have asked for a load: it completes at the next frame.
    return _runtime->IsLoadingScene() && _framesAtOnce < MaxFramesAtOnce;
}

HostLoop::Status HostLoop::Fail(std::string error) {
    _error = std::move(error);
    return Status::Failed;
}

HostLoop::Status HostLoop::TakeScreenshot() {
    std::string error;
    if (!WriteScreenshot(_options.screenshotPath, error))
        return Fail(error);
    return Status::Finished;
}

HostLoop::Status HostLoop::Step() {
    if (_runtime->Device().QuitRequested())
        return Status::Finished;
    const double frameSeconds = FrameSeconds();
    if (_clock->IsStepped()) {
        _clock->Step(frameSeconds);
    } else if (_clock->Now() < _nextFrame) {
        if (!LoadIsDueAtOnce())
            return Status::Running; // woken before the frame is due
        ++_framesAtOnce;
        // The frame runs early, so the next one is timed from now: with a frame due at 1.000 but
        // run at 0.990, the next at 30 per second is due at 1.023, not 1.033.
        _nextFrame = _clock->Now();
    }
    _runtime->Tick();
    const double lastTick = _clock->Now();
    // Adding to the due time, not to the current time, keeps the pace from drifting. From 1.000 at
    // 30 per second the next frame is due at 1.033; if the tick ended only at 1.050, it becomes
    // 1.083.
    _nextFrame += frameSeconds;
    if (_nextFrame < lastTick)
        _nextFrame = lastTick + frameSeconds; // fell behind: do not try to catch up
    const bool shown = _target != nullptr && Present();
    if (WatchesFrames())
        LogFrame(shown || _target == nullptr);

    if (_captureNextFrame)
        return TakeScreenshot();
    if (!_scriptDone) {
        const auto status = _player->Advance(*_runtime, _pointer, _clock->Now());
        if (status == InputScriptPlayer::Status::Failed)
            return Fail(_player->Error());
        // A step just played may have asked for a load; logging it here gives it the time of the
        // step and not of the next frame.
        if (WatchesFrames())
            LogLoad();
        _scriptDone = status == InputScriptPlayer::Status::Finished;
        // The last steps acted after this frame's tick, so the screenshot waits for one more Step,
        // whose tick lets their effect show.
        if (_scriptDone && WantsScreenshot())
            _captureNextFrame = true;
        else if (_scriptDone && !_visible)
            return Status::Finished; // nothing to look at, nothing more to play
    } else if (WantsScreenshot() && _player == nullptr) {
        // While a load is pending, a button of the scene about to be left could still be
        // clickable, so it does not count.
        if (!_runtime->IsLoadingScene() && HasClickableButton())
            return TakeScreenshot();
        if (_clock->Now() > InteractiveFrameLimitSeconds && _clock->IsStepped()) {
            _runtime->Log().Warning("no clickable button appeared; writing the screenshot anyway");
            return TakeScreenshot();
        }
    } else if (_target == nullptr) {
        return Status::Finished;
    }
    ScheduleNextFrame();
    return Status::Running;
}

bool HostLoop::NextFrameIsDueAtOnce() const {
    // The button search walks the scenes, so it comes last and runs only when a routine waits for
    // a frame.
    return _runtime->IsLoadingScene() || (_runtime->IsWaitingForFrame() && !HasClickableButton());
}

void HostLoop::ScheduleNextFrame() {
    if (_clock->IsStepped())
        return;
    if (!NextFrameIsDueAtOnce()) {
        _framesAtOnce = 0;
        return;
    }
    // After MaxFramesAtOnce frames without a wait, the due time set by Step stands. The count then
    // stays at its limit until a frame is not due at once.
    if (_framesAtOnce < MaxFramesAtOnce) {
        ++_framesAtOnce;
        _nextFrame = _clock->Now();
    }
}

bool HostLoop::Present() {
    int width = 0;
    int height = 0;
    bool contentsLost = false;
    // _redraw is left as it was, so a whole frame that was asked for is still shown once the
    // target can be drawn on.
    if (!_target->TryBeginFrame(width, height, contentsLost))
        return false;
    if (contentsLost)
        _redraw = true;
    if (_redraw)
        _frames.Invalidate(); // the target holds nothing of the last frame
    PixelBox changed = _frames.Update(*_runtime, width, height);
    // Update reports what differs from the cached frame, but the target has lost its copy, so the
    // box is widened to the full size.
    if (_redraw)
        changed = {0, 0, width, height};
    _redraw = false;
    if (changed.Empty())
        return false;
    _target->Present(_frames.Frame(), changed);
    return true;
}

// Renders afresh at the device's screen size and does not read _frames, so it works without a
// target and leaves the record of what was last shown untouched.
bool HostLoop::WriteScreenshot(const std::string& path, std::string& error) {
    IDevice& device = _runtime->Device();
    const ImageRgba8 shot = SoftwareRenderer::Render(*_runtime, device.ScreenWidth(), device.ScreenHeight());
    const auto png = PictureCodec::EncodePng(shot);
    if (!png) {
        error = png.Message();
        return false;
    }
    // Only a regular file is replaced: a device, FIFO or link at the path stays as it is.
    const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    if (auto written = Files::WriteUserFileAtomically(*_runtime->Storage().FileSystem(), path, bytes);
        !written) {
        error = "cannot write the screenshot: " + written.Message();
        return false;
    }
    return true;
}

bool HostLoop::HasClickableButton() const {
    return AnyButtonClickable(*_runtime);
}

} // namespace Quietwick::Engine
