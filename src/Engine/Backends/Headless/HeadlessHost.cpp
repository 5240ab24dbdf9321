/*
 * Drives a runtime on the headless platform and reads its state back by object path. The
 * constructor sets up the platform, then builds the hosted runtime on it and keeps a bare pointer
 * to the engine inside, which the other methods go through. Stepping adds time to the platform's
 * clock before each tick, while the queries look the object up afresh on every call and turn a
 * missing object or component into nullopt or false.
 */
#include "Engine/Backends/Headless/HeadlessHost.h"

#include "Engine/Render/SoftwareRenderer.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/Slider.h"

namespace Quietwick::Engine::Headless {

HeadlessHost::HeadlessHost(HeadlessOptions options) {
    _platform.UseAssetRoots(std::move(options.assetRoots));
    _platform.UseDataDirectory(std::move(options.dataDirectory));
    if (options.fileSystem) {
        _platform.UseFileSystem(std::move(options.fileSystem));
    }
    _platform.LogFile().SetEchoToStderr(options.logToStderr);
    RuntimeOptions runtimeOptions;
    // Logged() searches these recorded entries.
    runtimeOptions.recordLog = true;
    _hosted = std::make_unique<HostedRuntime>(_platform, runtimeOptions);
    _runtime = &_hosted->Engine();
    // Opened after the runtime exists, because a failure is reported through the runtime's log;
    // construction goes on without the file.
    if (!options.logFile.empty()) {
        std::string error;
        if (!_platform.LogFile().TryOpenFile(options.logFile, error)) {
            _runtime->Log().Warning(error);
        }
    }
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
    // The clock moves first, so the tick already sees the new time.
    _platform.AdvanceClock(seconds);
    _runtime->Tick();
}

void HeadlessHost::StepFrames(int count, double secondsPerFrame) {
    for (int i = 0; i < count; ++i) {
        StepFrame(secondsPerFrame);
    }
}

void HeadlessHost::StepSeconds(double seconds, double secondsPerFrame) {
    // Written as a negated comparison so that NaN is replaced too, along with zero and negative
    // values.
    if (!(secondsPerFrame > 0.0)) {
        secondsPerFrame = DefaultFrameSeconds; // a frame that takes no time would never get there
    }
    // Whole frames only, so the clock may pass the end: 1.0 s in frames of 0.4 s takes three and
    // stops 1.2 s on. Zero or negative seconds run none.
    const double end = _platform.RealtimeSeconds() + seconds;
    while (_platform.RealtimeSeconds() < end) {
        StepFrame(secondsPerFrame);
    }
}

bool HeadlessHost::Press(std::string_view path) {
    return Button::PressByPath(*_runtime, path);
}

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
    if (object == nullptr) {
        return false;
    }
    std::vector<Widget*> widgets;
    Widget::On(*object, widgets);
    for (const Widget* widget : widgets) {
        // The first widget that takes the pointer decides alone: if it does not accept now, a
        // later one that would is not asked.
        if (widget->TakesPointer()) {
            return widget->AcceptsPointer();
        }
    }
    return false;
}

namespace {

// Null stands for both a missing object and one without a T, so callers need a single check.
template <class T>
T* Find(const Runtime& runtime, std::string_view path) {
    const GameObject* object = runtime.Find(path);
    return object != nullptr ? object->GetComponent<T>() : nullptr;
}

} // namespace

std::optional<Color> HeadlessHost::LabelColor(std::string_view path) const {
    const Label* label = Find<Label>(*_runtime, path);
    return label != nullptr ? std::optional<Color>(label->Color()) : std::nullopt;
}

std::optional<std::string> HeadlessHost::LabelVisibleText(std::string_view path) const {
    const Label* label = Find<Label>(*_runtime, path);
    return label != nullptr ? std::optional<std::string>(label->VisibleText()) : std::nullopt;
}

std::optional<float> HeadlessHost::SliderValue(std::string_view path) const {
    const Slider* slider = Find<Slider>(*_runtime, path);
    return slider != nullptr ? std::optional<float>(slider->Value()) : std::nullopt;
}

bool HeadlessHost::SetSlider(std::string_view path, float value) {
    Slider* slider = Find<Slider>(*_runtime, path);
    // A refused slider keeps its value; true means only that the value was handed to SetValue.
    if (slider == nullptr || !slider->IsClickable()) {
        return false;
    }
    slider->SetValue(value);
    return true;
}

ImageRgba8 HeadlessHost::Screenshot() {
    // The size is read at each call, so a SetScreen between two screenshots changes the second.
    return Screenshot(Device().ScreenWidth(), Device().ScreenHeight());
}

ImageRgba8 HeadlessHost::Screenshot(int width, int height) {
    return SoftwareRenderer::Render(*_runtime, width, height);
}

bool HeadlessHost::Logged(LogLevel level, std::string_view fragment) const {
    for (const LogEntry& entry : _runtime->Log().Entries()) {
        // The level must match exactly, and an empty fragment matches any entry of that level.
        if (entry.level == level && entry.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace Quietwick::Engine::Headless
