#pragma once

#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Host/FrameClock.h"
#include "Engine/Input/InputScript.h"
#include "Engine/Input/PointerInput.h"
#include "Engine/Render/SoftwareRenderer.h"

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace Quietwick::Engine {

class Runtime;

// Where a backend shows its frames: a window's surface, a browser canvas.
class IFrameTarget {
public:
    virtual ~IFrameTarget() = default;

    // The drawable's size in pixels for the frame about to be shown; false when there is
    // nothing to draw on now. `contentsLost` is set when what was shown before is gone (a
    // new or resized surface), so the whole frame is shown again.
    virtual bool TryBeginFrame(int& width, int& height, bool& contentsLost) = 0;
    // Shows the pixels of `changed` of `frame`, which has the size TryBeginFrame gave.
    virtual void Present(const ImageRgba8& frame, const PixelBox& changed) = 0;
};

struct HostLoopOptions {
    std::string inputPath;      // input steps to play (see InputScript.h); empty: none
    std::string screenshotPath; // PNG written after the input steps, or of the first
                                // interactive frame; the run then ends
    // Where to append, for measuring scripts, a line "NANOSECONDS EVENT SCENE" (wall-clock
    // time since the epoch) when a scene load is asked for ("load"), when a scene's first
    // frame is shown ("frame") and when its first interactive one is ("interactive"); empty:
    // none.
    std::string frameLogPath{};
    // Told the same events as the frame log, as they happen (a browser marks its timeline);
    // empty: none.
    std::function<void(const char* event, const std::string& scene)> frameEvents{};
};

// The frame loop every backend shares, one Step per turn of the backend's own loop (the
// desktop's blocking event loop, a browser's animation frame): it paces frames at the target
// frame rate (30 unless set), ticks the runtime, shows what changed, plays the input script
// and writes the screenshots.
//
// On a stepped clock each Step moves the clock one frame length and runs a frame at once;
// otherwise a Step before the frame is due does nothing, and a frame that fell behind does
// not try to catch up. The pacing caps the frames a player sees; it is no delay before the
// first one: while a scene load is pending, or nothing on screen can be tapped yet and a
// routine waits only for the next frame, the next frame is due at once (at most
// MaxFramesAtOnce in a row, so that a load held for the network does not spin).
class HostLoop {
public:
    enum class Status { Running, Finished, Failed };

    // runtime and clock must outlive the loop.
    HostLoop(Runtime& runtime, FrameClock& clock, HostLoopOptions options = {});
    HostLoop(const HostLoop&) = delete;
    HostLoop& operator=(const HostLoop&) = delete;

    // Reads and parses the input script, when there is one (a regular file of at most
    // InputScript::MaxFileBytes); false with the error otherwise.
    bool TryLoadScript(std::string& error);
    bool HasScript() const { return _player != nullptr; }
    bool WantsScreenshot() const { return !_options.screenshotPath.empty(); }

    // Starts pacing from now. target (which must outlive the loop) shows the frames; without
    // one frames are only drawn for screenshots. visible: someone can see the target, so the
    // run goes on once the script is done.
    void Begin(IFrameTarget* target, bool visible);
    // One turn: runs the frame when it is due and what follows it. Finished: the run is
    // over (quit requested, script done with nothing to see, screenshot written); Failed:
    // Error() says why.
    Status Step();
    // How long until the next frame is due (0 when it is); a backend may sleep that long.
    double SecondsUntilNextFrame() const;
    const std::string& Error() const { return _error; }

    // The next shown frame is drawn whole (the target lost its contents).
    void Redraw() { _redraw = true; }
    // The pointer the backend's taps and drags go to, shared with the script's taps.
    PointerInput& Pointer() { return _pointer; }
    // Draws the scenes at the device's screen size into a PNG file, replacing a regular file
    // or nothing (a link, FIFO, device or directory at the path is refused).
    bool WriteScreenshot(const std::string& path, std::string& error);

    // A screenshot without an input script waits at most this long for an interactive frame.
    static constexpr double InteractiveFrameLimitSeconds = 10.0;
    static constexpr int MaxFramesAtOnce = 8;

private:
    double FrameSeconds() const;
    bool Present(); // true when something was shown
    bool HasClickableButton() const;
    bool NextFrameIsDueAtOnce() const;
    bool LoadIsDueAtOnce() const;
    void ScheduleNextFrame();
    Status Fail(std::string error);
    Status TakeScreenshot();
    bool WatchesFrames() const;
    void LogFrame(bool shown);
    void LogLoad();
    void LogEvent(const char* event, const std::string& scene);

    Runtime* _runtime;
    FrameClock* _clock;
    HostLoopOptions _options;
    PointerInput _pointer;
    std::unique_ptr<InputScriptPlayer> _player;
    IFrameTarget* _target{nullptr};
    FrameCache _frames;
    std::string _error;
    double _nextFrame{0.0};
    int _framesAtOnce{0}; // frames in a row that ran without waiting
    bool _visible{false};
    bool _redraw{true};
    bool _scriptDone{true};
    bool _captureNextFrame{false};
    // The frame log: what was last written, so that only changes are.
    std::unique_ptr<std::ofstream> _frameLog;
    bool _sceneShown{false};       // the active scene's first frame is logged
    bool _sceneInteractive{false}; // and its first interactive one
    bool _loggedLoading{false};
};

} // namespace Quietwick::Engine
