/*
 * Turns the text of an input script into steps and plays them against a runtime. Parse reads the
 * whole text first and stops at the first line it cannot read, so a script with such a line yields
 * no steps at all. Advance, called after a frame's tick, hands steps to Run until it meets a wait,
 * a failure or the end, and keeps its place for the next call. Each step carries its line number,
 * so that an error while playing can name the line too.
 */
#include "Engine/Input/InputScript.h"

#include "Engine/Input/PointerInput.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/Slider.h"

#include <charconv>
#include <cmath>

namespace Quietwick::Engine {

namespace {

// Dropping '\r' lets files with Windows line ends parse. The result is a view into text and lives
// no longer than it does.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The number must fill the whole text: "12px" fails, as does "1.5" for an int. std::from_chars
// ignores the locale and takes no leading plus sign or blank.
template <class T>
bool TryNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also reads "inf" and "nan", which would be useless as a point, a value or a
    // wait.
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            return false;
    }
    return error == std::errc() && end == text.data() + text.size();
}

// A script's point (y down from the canvas's top) as a reference point (y up).
Vector2 FromTop(const Runtime& runtime, Vector2 point) {
    // On a canvas 1920 high, a point 100 below the top becomes y 1820. The height is read when the
    // step is played, not when it is parsed.
    return {point.x, RectTransform::CanvasRect(runtime).height - point.y};
}

bool TryWait(const std::vector<std::string_view>& words, InputStep& step) {
    if (words.size() < 2 || words.size() > 3)
        return false;
    std::string_view amount = words[1];
    std::string_view unit = words.size() == 3 ? words[2] : std::string_view{};
    // Splits "2s" into "2" and "s". A lone "s" is left whole and then fails as a number.
    if (unit.empty() && amount.size() > 1 && amount.back() == 's') {
        amount.remove_suffix(1);
        unit = "s";
    }
    // Without a unit the amount counts frames, so "wait 5" is five frames and "wait 0.5" is
    // refused, while "wait 0.5s" is half a second.
    if (unit.empty() || unit == "frames" || unit == "frame") {
        step.kind = InputStep::Kind::WaitFrames;
        return TryNumber(amount, step.frames) && step.frames >= 0;
    }
    if (unit == "s" || unit == "seconds" || unit == "second") {
        step.kind = InputStep::Kind::WaitSeconds;
        return TryNumber(amount, step.seconds) && step.seconds >= 0;
    }
    return false;
}

} // namespace

bool InputScript::TryParse(std::string_view text, std::vector<InputStep>& steps, std::string& error) {
    return Base::TryUnpack(Parse(text), steps, error);
}

Base::Result<std::vector<InputStep>> InputScript::Parse(std::string_view text) {
    std::vector<InputStep> parsed;
    int lineNumber = 0;
    std::size_t position = 0;
    // The bound is inclusive so that empty text or the end after a final newline reads as one more
    // blank line. A last line without a newline ends at text.size(), which puts position past the
    // bound and ends the loop.
    while (position <= text.size()) {
        const std::size_t end = std::min(text.find('\n', position), text.size());
        const std::string_view line = Trim(text.substr(position, end - position));
        position = end + 1;
        // Counted before blank lines and comments are skipped, so the number matches the one an
        // editor shows.
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        const std::vector<std::string_view> words = Words(line);
        // The line is trimmed and not empty, so it starts with a word and front() is valid.
        const std::string_view keyword = words.front();
        // Kept beside the split words because a path may contain blanks: "press Menu/Play Button"
        // needs everything after the keyword.
        const std::string_view rest = Trim(line.substr(keyword.size()));
        InputStep step;
        step.line = lineNumber;
        bool ok = true;
        if (keyword == "press") {
            step.kind = InputStep::Kind::Press;
            step.path = std::string(rest);
            ok = !rest.empty();
        } else if (keyword == "tap") {
            step.kind = InputStep::Kind::Tap;
            ok = words.size() == 3 && TryNumber(words[1], step.point.x) && TryNumber(words[2], step.point.y);
        } else if (keyword == "drag") {
            step.kind = InputStep::Kind::Drag;
            ok = words.size() == 5 && TryNumber(words[1], step.point.x) &&
                 TryNumber(words[2], step.point.y) && TryNumber(words[3], step.to.x) &&
                 TryNumber(words[4], step.to.y);
        } else if (keyword == "wheel") {
            step.kind = InputStep::Kind::Wheel;
            ok = words.size() == 4 && TryNumber(words[1], step.point.x) &&
                 TryNumber(words[2], step.point.y) && TryNumber(words[3], step.value);
        } else if (keyword == "slider") {
            step.kind = InputStep::Kind::Slider;
            // The value is the last word and the path is what stands before it: "slider Menu/Music
            // Volume 0.5" cuts three characters off the rest and trims it to "Menu/Music Volume".
            // Requiring three words keeps the path from being empty.
            ok = words.size() >= 3 && TryNumber(words.back(), step.value);
            if (ok)
                step.path = std::string(Trim(rest.substr(0, rest.size() - words.back().size())));
        } else if (keyword == "screenshot") {
            step.kind = InputStep::Kind::Screenshot;
            step.path = std::string(rest);
            ok = !rest.empty();
        } else if (keyword == "wait") {
            ok = TryWait(words, step);
        } else if (words.size() == 1 && keyword == "back") {
            step.kind = InputStep::Kind::Back;
        } else if (words.size() == 1 && keyword == "background") {
            step.kind = InputStep::Kind::Background;
        } else if (words.size() == 1 && keyword == "foreground") {
            step.kind = InputStep::Kind::Foreground;
        } else if (words.size() == 1 && keyword == "focus-lost") {
            step.kind = InputStep::Kind::FocusLost;
        } else if (words.size() == 1 && keyword == "focus-gained") {
            step.kind = InputStep::Kind::FocusGained;
        } else {
            // Also reached by a one-word step with something after it, such as "back now".
            ok = false;
        }
        if (!ok)
            return Base::Error{"input line " + std::to_string(lineNumber) + ": cannot read \"" +
                               std::string(line) + "\""};
        parsed.push_back(std::move(step));
    }
    return parsed;
}

// Paths are looked up when the step is played, so an object made by an earlier frame can be named.
// A step that names a button or slider fails when it is missing or not clickable; pointer steps
// succeed wherever they land.
bool InputScriptPlayer::Run(const InputStep& step, Runtime& runtime, PointerInput& pointer) {
    const std::string where = "input line " + std::to_string(step.line) + ": ";
    switch (step.kind) {
    case InputStep::Kind::Press: {
        GameObject* object = runtime.Find(step.path);
        Button* button = object != nullptr ? object->GetComponent<Button>() : nullptr;
        if (button == nullptr) {
            _error = where + "no button at " + step.path;
            return false;
        }
        if (!button->Press()) {
            _error = where + "the button at " + step.path + " is not clickable";
            return false;
        }
        return true;
    }
    case InputStep::Kind::Tap:
        pointer.Tap(runtime, FromTop(runtime, step.point));
        return true;
    case InputStep::Kind::Drag: {
        // Through points in between, as a finger passes them.
        const Vector2 from = FromTop(runtime, step.point);
        const Vector2 to = FromTop(runtime, step.to);
        constexpr int Moves = 8;
        pointer.Down(runtime, from);
        // t runs from 1/8 to 1, so a drag from x 100 to 260 moves through 120, 140 and so on to
        // 260 before the pointer is lifted there.
        for (int i = 1; i <= Moves; ++i) {
            const float t = static_cast<float>(i) / Moves;
            pointer.Move(runtime, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        pointer.Up(runtime, to);
        return true;
    }
    case InputStep::Kind::Wheel:
        pointer.Wheel(runtime, FromTop(runtime, step.point), step.value);
        return true;
    case InputStep::Kind::Slider: {
        GameObject* object = runtime.Find(step.path);
        Slider* slider = object != nullptr ? object->GetComponent<Slider>() : nullptr;
        if (slider == nullptr || !slider->IsClickable()) {
            _error = where + "no clickable slider at " + step.path;
            return false;
        }
        slider->SetValue(step.value);
        return true;
    }
    case InputStep::Kind::Back:
        // The key is only queued and is seen during the next frame, so steps that depend on its
        // effect need a wait in between.
        runtime.QueueBackKey();
        return true;
    case InputStep::Kind::Background:
    case InputStep::Kind::Foreground:
        runtime.NotifyPause(step.kind == InputStep::Kind::Background);
        return true;
    case InputStep::Kind::FocusLost:
    case InputStep::Kind::FocusGained:
        runtime.NotifyFocus(step.kind == InputStep::Kind::FocusGained);
        return true;
    case InputStep::Kind::Screenshot: {
        // This text is reported when no writer has been set; a writer that fails puts its own
        // reason in its place.
        std::string error = "no screenshots here";
        if (_writer == nullptr || !_writer(_writerContext, step.path, error)) {
            _error = where + error;
            return false;
        }
        return true;
    }
    // Advance handles waits itself and does not pass them on; the cases only complete the switch.
    case InputStep::Kind::WaitFrames:
    case InputStep::Kind::WaitSeconds:
        return true;
    }
    return true;
}

InputScriptPlayer::Status InputScriptPlayer::Advance(Runtime& runtime, PointerInput& pointer, double now) {
    // Finished and Failed are final: later calls return the same status and play nothing.
    if (_status != Status::Running)
        return _status;
    // After "wait 3" the next two calls count down to 2 and 1 and return; the third reaches 0 and
    // goes on to the following steps in that same frame.
    if (_framesLeft > 0 && --_framesLeft > 0)
        return _status;
    // A negative value means that no timed wait is running.
    if (_waitUntil >= 0) {
        if (now < _waitUntil)
            return _status;
        _waitUntil = -1;
    }
    // Steps with no wait between them are played in one call, with no tick in between.
    while (_next < _steps.size()) {
        const InputStep& step = _steps[_next++];
        if (step.kind == InputStep::Kind::WaitFrames) {
            if (step.frames > 0) {
                _framesLeft = step.frames;
                return _status;
            }
            continue;
        }
        // The wait counts from the frame that reaches it. Even "wait 0s" returns here and goes on
        // at the next call, whereas "wait 0" in frames is passed over at once.
        if (step.kind == InputStep::Kind::WaitSeconds) {
            _waitUntil = now + step.seconds;
            return _status;
        }
        if (!Run(step, runtime, pointer)) {
            _status = Status::Failed;
            return _status;
        }
    }
    // Reached in the call that plays the last step, or in the one that ends a closing wait.
    _status = Status::Finished;
    return _status;
}

} // namespace Quietwick::Engine
