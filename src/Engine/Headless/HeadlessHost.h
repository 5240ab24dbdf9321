#pragma once

#include "Engine/Headless/HeadlessPlatform.h"
#include "Engine/Runtime.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Quietwick::Engine::Headless {

// The engine without a window, driven by hand: frames and time move only when a test steps
// them, input is injected by object path, and everything (labels, active objects, clickable
// buttons, the log, device settings) can be read back.
class HeadlessHost {
public:
    static constexpr double DefaultFrameSeconds = 1.0 / 30.0;

    // The log is recorded and, unless the options ask for it, not echoed to stderr.
    explicit HeadlessHost(RuntimeOptions options = QuietOptions());

    Runtime& Engine() { return *_runtime; }
    HeadlessPlatform& Platform() { return _platform; }
    HeadlessDevice& Device() { return _platform.HeadlessDeviceState(); }
    HeadlessAudioListener& AudioListener() { return _platform.HeadlessListener(); }
    HeadlessPreferences& Preferences() { return _platform.HeadlessPreferenceStore(); }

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

    // Observation by path; nullopt / false for a missing object.
    std::optional<std::string> LabelText(std::string_view path) const;
    std::optional<float> LabelFontSize(std::string_view path) const;
    bool IsActive(std::string_view path) const; // active in the hierarchy
    bool IsClickable(std::string_view path) const;
    // Whether a line of that level containing `fragment` was logged.
    bool Logged(LogLevel level, std::string_view fragment) const;

    static RuntimeOptions QuietOptions();

private:
    HeadlessPlatform _platform;
    std::unique_ptr<Runtime> _runtime;
};

} // namespace Quietwick::Engine::Headless
