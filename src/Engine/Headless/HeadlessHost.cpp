/*
 * Runs a Runtime on a headless platform whose clock moves only when a step asks for it. Each step
 * advances that clock and then ticks the runtime once; the longer steps repeat this. Presses and
 * queries look up an object by path in the live runtime, so they see the state left by the last
 * step or press.
 */
#include "Engine/Headless/HeadlessHost.h"

#include "Engine/Button.h"
#include "Engine/Label.h"

namespace Quietwick::Engine::Headless {

RuntimeOptions HeadlessHost::QuietOptions() {
    RuntimeOptions options;
    options.logToStderr = false;
    options.recordLog = true;
    return options;
}

HeadlessHost::HeadlessHost(RuntimeOptions options) {
    // Forced on even when the caller's options turn it off, because Logged() searches the recorded
    // entries. The runtime is built on _platform, which is declared before it and so is destroyed
    // after it.
    options.recordLog = true;
    _runtime = std::make_unique<Runtime>(_platform, std::move(options));
}

bool HeadlessHost::Start(std::string_view firstScene) {
    std::string error;
    if (!_runtime->TryStart(firstScene, error)) {
        _runtime->Log().Error(error);
        return false;
    }
    return true;
}

void HeadlessHost::StepFrame(double seconds) {
    // The clock moves first so that the frame runs at the new time.
    _platform.AdvanceClock(seconds);
    _runtime->Tick();
}

void HeadlessHost::StepFrames(int count, double secondsPerFrame) {
    for (int i = 0; i < count; ++i) {
        StepFrame(secondsPerFrame);
    }
}

void HeadlessHost::StepSeconds(double seconds, double secondsPerFrame) {
    // The negated comparison catches NaN as well as zero and negative lengths.
    if (!(secondsPerFrame > 0.0)) {
        secondsPerFrame = DefaultFrameSeconds; // a frame that takes no time would never get there
    }
    // Whole frames are run, so the end may be overshot: 0.1 seconds in frames of 0.03 takes four
    // frames and stops at 0.12. Zero or negative seconds run none.
    const double end = _platform.RealtimeSeconds() + seconds;
    while (_platform.RealtimeSeconds() < end) {
        StepFrame(secondsPerFrame);
    }
}

bool HeadlessHost::Press(std::string_view path) {
    return Button::PressByPath(*_runtime, path);
}

// nullopt covers both a missing object and one without a Label; a label with no text gives an
// empty string instead.
std::optional<std::string> HeadlessHost::LabelText(std::string_view path) const {
    const GameObject* object = _runtime->Find(path);
    const Label* label = object != nullptr ? object->GetComponent<Label>() : nullptr;
    if (label == nullptr) {
        return std::nullopt;
    }
    return label->Text();
}

std::optional<float> HeadlessHost::LabelFontSize(std::string_view path) const {
    const GameObject* object = _runtime->Find(path);
    const Label* label = object != nullptr ? object->GetComponent<Label>() : nullptr;
    if (label == nullptr) {
        return std::nullopt;
    }
    return label->FontSize();
}

bool HeadlessHost::IsActive(std::string_view path) const {
    const GameObject* object = _runtime->Find(path);
    return object != nullptr && object->ActiveInHierarchy();
}

bool HeadlessHost::IsClickable(std::string_view path) const {
    const GameObject* object = _runtime->Find(path);
    const Button* button = object != nullptr ? object->GetComponent<Button>() : nullptr;
    return button != nullptr && button->IsClickable();
}

// The level must match exactly and the search is case-sensitive. An empty fragment matches any
// entry of that level.
bool HeadlessHost::Logged(LogLevel level, std::string_view fragment) const {
    for (const LogEntry& entry : _runtime->Log().Entries()) {
        if (entry.level == level && entry.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace Quietwick::Engine::Headless
