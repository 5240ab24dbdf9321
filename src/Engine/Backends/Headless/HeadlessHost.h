#pragma once

#include "Engine/Backends/Headless/HeadlessPlatform.h"
#include "Engine/Graphics/Canvas.h"
#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Host/HostedRuntime.h"
#include "Engine/Input/PointerInput.h"
#include "Engine/Scene/Runtime.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Engine::Headless {

struct HeadlessOptions {
    std::vector<std::filesystem::path> assetRoots; // searched in order
    std::optional<std::string> dataDirectory;      // absolute; none: saves fail
    std::shared_ptr<IFileSystem> fileSystem;       // none: the real file calls
    std::filesystem::path logFile;                 // empty: no log file
    bool logToStderr{false};
};

// The engine without a window, driven by hand: frames and time move only when a test steps
// them, input is injected by object path, and everything (labels, active objects, clickable
// buttons, the log, device settings) can be read back.
class HeadlessHost {
public:
    static constexpr double DefaultFrameSeconds = 1.0 / 30.0;

    // The log is recorded and, unless the options ask for it, not echoed to stderr. A log
    // file that cannot be opened is a warning in the log.
    explicit HeadlessHost(HeadlessOptions options = {});

    Runtime& Engine() { return *_runtime; }
    HeadlessPlatform& Platform() { return _platform; }
    HeadlessDevice& Device() { return _platform.HeadlessDeviceState(); }
    HeadlessAudioListener& AudioListener() { return _platform.HeadlessListener(); }
    MemoryPreferences& Preferences() { return _platform.HeadlessPreferenceStore(); }

    // Runtime::TryStart; an error text of a failed start is kept in the log as an error.
    bool Start(std::string_view firstScene);

    // Moves the clock on by seconds (default: one frame at 30 per second), then runs a frame.
    void StepFrame(double seconds = DefaultFrameSeconds);
    void StepFrames(int count, double secondsPerFrame = DefaultFrameSeconds);
    // Runs frames of secondsPerFrame until at least `seconds` have passed.
    void StepSeconds(double seconds, double secondsPerFrame = DefaultFrameSeconds);

    // A tap on the button at path: runs its click handlers at once. false (and nothing runs)
    // when there is no such object, no button on it, or the button is not clickable.
    bool Press(std::string_view path);
    // Seen by BackKeyPressed() during the next frame.
    void PressBackKey() { _runtime->QueueBackKey(); }
    void SendBackground(bool inBackground) { _runtime->NotifyPause(inBackground); }
    void SendFocus(bool hasFocus) { _runtime->NotifyFocus(hasFocus); }
    // A tap at a point of the reference canvas (pixels, lower-left origin), hit-tested as the
    // window does: true when a button clicked or a slider took the value there.
    bool TapAt(Vector2 point) { return _pointer.Tap(*_runtime, point); }
    // The pointer for drags: Down, Move, Up in reference pixels.
    PointerInput& Pointer() { return _pointer; }
    // The slider at path set as a drag would (notifying); false when missing or not clickable.
    bool SetSlider(std::string_view path, float value);

    // Observation by path; nullopt / false for a missing object.
    std::optional<std::string> LabelText(std::string_view path) const;
    std::optional<float> LabelFontSize(std::string_view path) const;
    bool IsActive(std::string_view path) const;    // active in the hierarchy
    bool IsClickable(std::string_view path) const; // a widget (a button, a slider) that takes taps now
    std::optional<Color> LabelColor(std::string_view path) const;
    // The label's characters up to its visible limit, markup removed.
    std::optional<std::string> LabelVisibleText(std::string_view path) const;
    std::optional<float> SliderValue(std::string_view path) const;
    // The scenes drawn by the window's renderer at the device's screen size, or at another.
    ImageRgba8 Screenshot();
    ImageRgba8 Screenshot(int width, int height);
    // Whether a line of that level containing `fragment` was logged.
    bool Logged(LogLevel level, std::string_view fragment) const;

private:
    HeadlessPlatform _platform;
    std::unique_ptr<HostedRuntime> _hosted;
    Runtime* _runtime{nullptr};
    PointerInput _pointer;
};

} // namespace Quietwick::Engine::Headless
