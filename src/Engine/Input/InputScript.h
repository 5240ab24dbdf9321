#pragma once

#include "Base/Result.h"
#include "Engine/Platform/Geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

class PointerInput;
class Runtime;

// Input steps played into a running game, one a line; blank lines and lines starting with
// '#' are skipped, words are separated by spaces, keywords are lower case:
//
//   press PATH           presses the button at the object path ("Canvas/Menu/NewGame"; the
//                        rest of the line, so names may hold spaces); the button must exist
//                        and be clickable at that moment
//   tap X Y              a tap at a point of the canvas (1080 wide, 1920 or taller), x from
//                        the left and y from the top, hit-tested like a real tap
//   drag X1 Y1 X2 Y2     a press at the first point moved to the second and released there,
//                        all at once (no momentum), in the same coordinates
//   wheel X Y NOTCHES    the mouse wheel turned at a point; positive turns away from the
//                        user (shows what lies further up)
//   slider PATH VALUE    sets the slider at PATH as a drag would (VALUE last on the line)
//   back                 the back key (Escape on the desktop)
//   background           the app goes to the background ...
//   foreground           ... and comes back
//   focus-lost           the window loses focus ...
//   focus-gained         ... and gets it back
//   wait N               lets N frames run (also "wait N frames")
//   wait S s             lets S seconds pass (also "wait 1.5s", "wait 2 seconds")
//   screenshot FILE.png  writes the frame drawn now as a PNG
//
// Steps run between frames: every step up to the next wait runs at once, after the frame
// before it. A step that cannot be carried out stops the script with an error naming its
// line.
struct InputStep {
    enum class Kind {
        Press,
        Tap,
        Drag,
        Wheel,
        Slider,
        Back,
        Background,
        Foreground,
        FocusLost,
        FocusGained,
        WaitFrames,
        WaitSeconds,
        Screenshot
    };
    Kind kind{Kind::WaitFrames};
    std::string path; // Press, Slider: the object; Screenshot: the file
    Vector2 point;    // Tap, Drag, Wheel: from the canvas's top-left, y down
    Vector2 to;       // Drag: where the press is released
    float value{0};   // Slider; Wheel: the notches
    int frames{0};
    double seconds{0};
    int line{0};

    friend bool operator==(const InputStep&, const InputStep&) = default;
};

class InputScript {
public:
    // A script file larger than this is refused unread; a real one is a few kilobytes.
    static constexpr std::size_t MaxFileBytes = 1 << 20;

    // The steps, or the first line that does not read.
    static Base::Result<std::vector<InputStep>> Parse(std::string_view text);
    static bool TryParse(std::string_view text, std::vector<InputStep>& steps, std::string& error);
};

// Plays parsed steps: call Advance after every frame.
class InputScriptPlayer {
public:
    enum class Status { Running, Finished, Failed };
    // Writes the current frame for a screenshot step; false with an error when it cannot.
    using ScreenshotWriter = bool (*)(void* context, const std::string& path, std::string& error);

    explicit InputScriptPlayer(std::vector<InputStep> steps) : _steps(std::move(steps)) {}
    void SetScreenshotWriter(ScreenshotWriter writer, void* context) {
        _writer = writer;
        _writerContext = context;
    }

    // Runs the steps due after the frame that just ended, at realtime `now`.
    Status Advance(Runtime& runtime, PointerInput& pointer, double now);
    Status CurrentStatus() const { return _status; }
    const std::string& Error() const { return _error; }

private:
    bool Run(const InputStep& step, Runtime& runtime, PointerInput& pointer);

    std::vector<InputStep> _steps;
    std::size_t _next{0};
    int _framesLeft{0};
    double _waitUntil{-1};
    Status _status{Status::Running};
    std::string _error;
    ScreenshotWriter _writer{nullptr};
    void* _writerContext{nullptr};
};

} // namespace Quietwick::Engine
