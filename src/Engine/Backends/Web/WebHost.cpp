#include "Engine/Backends/Web/WebHost.h"

#include "Engine/Backends/Web/WebLibrary.h"
#include "Engine/Graphics/Canvas.h"
#include "Engine/Input/PointerInput.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/ScrollView.h"
#include "Engine/Widgets/Slider.h"

#include <algorithm>
#include <cmath>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

namespace Quietwick::Engine::Web {

namespace {

constexpr const char* CanvasTarget = "#canvas";
// A screen static for this many frames (a second at 30 a second) goes idle: it is looked
// at every IdleFrameMilliseconds, which keeps a still menu's main thread under 1% busy.
constexpr int QuietFramesBeforeIdle = 30;
constexpr int IdleFrameMilliseconds = 250;
// How often a scene held for the story package looks whether it is in.
constexpr int StoryPollMilliseconds = 50;

// What a button says: its labels' text without the inline tags.
std::string ButtonText(const Button& button) {
    std::string text;
    for (const Label* label : button.Object().GetComponentsInChildren<Label>()) {
        const std::string plain = label->Decorative() ? std::string() : label->VisibleText();
        if (plain.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += plain;
    }
    return text;
}

// Whether a tap at the centre of the control would reach it, were it usable (one that cannot
// be used yet is still found where it sits), on the canvas the pointer reads taps on (as tall
// as the screen makes it).
template <class Control>
bool Hit(const Runtime& runtime, Control& control) {
    const bool usable = control.Interactable();
    control.SetInteractable(true);
    const RectF rect = RectTransform::ScreenRect(control.Object(), RectTransform::CanvasRect(runtime));
    const bool hit = PointerInput::HitTest(runtime, {rect.x + rect.width / 2, rect.y + rect.height / 2}) ==
                     &control.Object();
    control.SetInteractable(usable);
    return hit;
}

const GameObject* ScrollViewAbove(const GameObject& object) {
    for (const GameObject* up = object.Parent(); up != nullptr; up = up->Parent()) {
        if (up->GetComponent<ScrollView>() != nullptr)
            return up;
    }
    return nullptr;
}

template <class Control>
void Each(const Runtime& runtime, const std::function<void(Control&)>& visit) {
    for (const Scene* scene : runtime.Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i) {
            for (Control* control : scene->Root(i).GetComponentsInChildren<Control>()) {
                if (control->IsActiveAndEnabled())
                    visit(*control);
            }
        }
    }
}

// Every control of the kind (buttons, sliders) a touch player can reach, usable or not yet,
// in drawing order: those a tap at their centre would hit, and those scrolled out of a view
// that a tap reaches (a control in it is hit), where a finger would scroll to them.
template <class Control>
std::vector<Control*> Reachable(const Runtime& runtime) {
    std::set<const GameObject*> uncovered;
    const auto note = [&](auto& control) {
        if (Hit(runtime, control))
            uncovered.insert(ScrollViewAbove(control.Object()));
    };
    Each<Button>(runtime, note);
    Each<Slider>(runtime, note);
    std::vector<Control*> controls;
    Each<Control>(runtime, [&](Control& control) {
        const GameObject* view = ScrollViewAbove(control.Object());
        if (Hit(runtime, control) || (view != nullptr && uncovered.contains(view)))
            controls.push_back(&control);
    });
    return controls;
}

// The buttons a screen reader is offered: the reachable ones that say what they do (a
// screen-wide tap area has no words, and a named button does what it does).
std::vector<Button*> ReachableButtons(const Runtime& runtime) {
    std::vector<Button*> buttons = Reachable<Button>(runtime);
    std::erase_if(buttons, [](const Button* button) { return ButtonText(*button).empty(); });
    return buttons;
}

WebHost* HostOf(void* userData) {
    return static_cast<WebHost*>(userData);
}

} // namespace

WebHost::WebHost(WebPlatformOptions options)
    : _assetFolder(options.assetRoots.empty() ? std::string("/assets") : options.assetRoots.front().string()),
      _platform(std::move(options)) {
    _hosted = std::make_unique<HostedRuntime>(_platform);
    _runtime = &_hosted->Engine();
    HostLoopOptions loopOptions;
    // Each scene's first and first interactive frames go on the page's timeline, so that a
    // measurement can tell the loading screen from a menu that answers a tap.
    loopOptions.frameEvents = [](const char* event, const std::string& scene) {
        if (std::string_view(event) != "load")
            quietwick_web_mark((std::string(event) + " " + scene).c_str());
    };
    _loop = std::make_unique<HostLoop>(*_runtime, _platform.Clock(), std::move(loopOptions));
    // A picked file changes the screen (a question, a line) while nothing else may wake it.
    _platform.Exchange().OnAnswered([this] { Wake(); });
}

WebHost::~WebHost() {
    _audioOutput.Close();
    _runtime = nullptr;
    _hosted.reset();
}

bool WebHost::TryStart(std::string_view firstScene, std::string& error) {
    MeasureCanvas();
    if (!_runtime->TryStart(firstScene, error))
        return false;
    InstallInput();
    quietwick_web_install_page_hooks(this);
    _loop->Begin(this, true);
    // The browser calls Frame when the next frame is due (a timer, not every animation frame:
    // a page that asks for none costs the browser no work while nothing changes).
    quietwick_web_schedule_frame(this, 0);
    return true;
}

void WebHost::Wake() {
    _quietFrames = 0;
    if (!_hidden)
        quietwick_web_schedule_frame(this, 0);
}

void WebHost::Frame(void* self) {
    WebHost& host = *HostOf(self);
    if (host._hidden)
        return; // the tab coming back wakes it
    if (!host._storyReady && host._firstFrameShown)
        host._storyReady = quietwick_web_story_ready(host._assetFolder.c_str()) != 0;
    const bool waiting = !host._storyReady && std::any_of(host._storyScenes.begin(), host._storyScenes.end(),
                                                          [&](const std::string& scene) {
                                                              return host._runtime->IsLoadingScene(scene);
                                                          });
    // The player who asked for a night hears and sees that it is coming.
    if (waiting != host._storyWaitShown) {
        host._storyWaitShown = waiting;
        quietwick_web_story_waiting(waiting ? 1 : 0);
    }
    if (waiting) {
        quietwick_web_schedule_frame(&host, StoryPollMilliseconds);
        return;
    }
    if (host._loop->Step() == HostLoop::Status::Failed)
        host._runtime->Log().Error("frame loop: " + host._loop->Error());
    // Only a frame that ran counts (an early call finds it not yet due).
    if (host._runtime->FrameCount() != host._lastFrame) {
        host._lastFrame = host._runtime->FrameCount();
        const bool quiet = !std::exchange(host._presented, false) && !host._runtime->IsLoadingScene();
        host._quietFrames = quiet ? host._quietFrames + 1 : 0;
    }
    // Woken at the next frame, not before: an early call would only find it not yet due.
    int wait = std::max(1, static_cast<int>(std::ceil(host._loop->SecondsUntilNextFrame() * 1000.0)));
    if (host._quietFrames >= QuietFramesBeforeIdle)
        wait = std::max(wait, IdleFrameMilliseconds);
    quietwick_web_schedule_frame(&host, wait);
    host._audioOutput.Watch(host._platform.Clock().Now());
    // Making an audio context takes a phone a while, so it waits for the first frame. It
    // stays suspended until the first tap, which then starts the sound.
    if (host._firstFrameShown && !host._audioOutput.IsOpen() && !host._audioFailed) {
        std::string error;
        host._audioFailed = !host._audioOutput.TryOpen(host._platform.Audio(), error);
        if (host._audioFailed)
            host._runtime->Log().Warning("no sound: " + error);
    }
}

void WebHost::MeasureCanvas() {
    double cssWidth = 0;
    double cssHeight = 0;
    emscripten_get_element_css_size(CanvasTarget, &cssWidth, &cssHeight);
    const double ratio = emscripten_get_device_pixel_ratio();
    // SDL's surface would ignore the device pixel ratio: the picture would fill a third of a
    // phone's screen. The canvas's own pixels are the device's.
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    _cssWidth = cssWidth;
    _cssHeight = cssHeight;
    emscripten_set_canvas_element_size(CanvasTarget, width, height);
    WebDevice& device = _platform.Canvas();
    device.SetScreen(width, height);
    float insets[4] = {0, 0, 0, 0}; // top, right, bottom, left in CSS pixels
    quietwick_web_safe_area(insets);
    SafeAreaInsets safe;
    safe.top = static_cast<float>(insets[0] * ratio);
    safe.right = static_cast<float>(insets[1] * ratio);
    safe.bottom = static_cast<float>(insets[2] * ratio);
    safe.left = static_cast<float>(insets[3] * ratio);
    device.SetInsets(safe);
    _resized = false;
}

Vector2 WebHost::ToReference(double cssX, double cssY) const {
    const WebDevice& device = _platform.Canvas();
    const double sx = _cssWidth > 0 ? device.ScreenWidth() / _cssWidth : 1.0;
    const double sy = _cssHeight > 0 ? device.ScreenHeight() / _cssHeight : 1.0;
    const CanvasFit fit = RectTransform::CanvasFitFor(*_runtime, device.ScreenWidth(), device.ScreenHeight());
    return fit.ToReference(static_cast<float>(cssX * sx), static_cast<float>(cssY * sy));
}

void WebHost::InstallInput() {
    auto onTouch = [](int type, const EmscriptenTouchEvent* event, void* self) -> EM_BOOL {
        WebHost& host = *HostOf(self);
        Runtime& runtime = *host._runtime;
        PointerInput& pointer = host._loop->Pointer();
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint& touch = event->touches[i];
            if (!touch.isChanged)
                continue;
            const Vector2 point = host.ToReference(touch.targetX, touch.targetY);
            host.Wake();
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART && host._activeTouch < 0) {
                host._activeTouch = touch.identifier;
                pointer.Down(runtime, point);
            } else if (touch.identifier == host._activeTouch) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    pointer.Move(runtime, point);
                } else if (type == EMSCRIPTEN_EVENT_TOUCHEND) {
                    pointer.Up(runtime, point);
                    host._activeTouch = -1;
                } else {
                    pointer.Cancel();
                    host._activeTouch = -1;
                }
            }
        }
        return EM_TRUE; // no scrolling, zooming or mouse events made up from the touch
    };
    emscripten_set_touchstart_callback(CanvasTarget, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(CanvasTarget, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(CanvasTarget, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(CanvasTarget, this, EM_TRUE, onTouch);

    auto onMouse = [](int type, const EmscriptenMouseEvent* event, void* self) -> EM_BOOL {
        WebHost& host = *HostOf(self);
        PointerInput& pointer = host._loop->Pointer();
        const Vector2 point = host.ToReference(event->targetX, event->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && event->button == 0)
            pointer.Down(*host._runtime, point);
        else if (type == EMSCRIPTEN_EVENT_MOUSEUP && event->button == 0)
            pointer.Up(*host._runtime, point);
        else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && pointer.IsDown())
            pointer.Move(*host._runtime, point);
        else
            return EM_FALSE;
        host.Wake();
        return EM_TRUE;
    };
    emscripten_set_mousedown_callback(CanvasTarget, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);

    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE,
                                    [](int, const EmscriptenKeyboardEvent* event, void* self) -> EM_BOOL {
                                        if (std::string_view(event->key) != "Escape" || event->repeat)
                                            return EM_FALSE;
                                        HostOf(self)->Back();
                                        return EM_TRUE;
                                    });

    // A hidden tab gets no animation frames, so the game must hear of it at once: its
    // background save happens inside this call.
    emscripten_set_visibilitychange_callback(
        this, EM_TRUE, [](int, const EmscriptenVisibilityChangeEvent* event, void* self) -> EM_BOOL {
            WebHost& host = *HostOf(self);
            const bool hidden = event->hidden != 0;
            if (hidden == host._hidden)
                return EM_FALSE;
            host._hidden = hidden;
            if (hidden)
                host._loop->Pointer().Cancel();
            host._runtime->NotifyPause(hidden);
            if (!hidden) {
                host._loop->Redraw();
                host.Wake();
            }
            return EM_FALSE;
        });
    auto onFocus = [](int type, const EmscriptenFocusEvent*, void* self) -> EM_BOOL {
        WebHost& host = *HostOf(self);
        const bool focused = type == EMSCRIPTEN_EVENT_FOCUS;
        if (!focused)
            host._loop->Pointer().Cancel();
        host._runtime->NotifyFocus(focused);
        host.Wake();
        return EM_FALSE;
    };
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onFocus);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE,
                                   [](int, const EmscriptenUiEvent*, void* self) -> EM_BOOL {
                                       HostOf(self)->_resized = true;
                                       HostOf(self)->Wake();
                                       return EM_FALSE;
                                   });
}

bool WebHost::TryBeginFrame(int& width, int& height, bool& contentsLost) {
    contentsLost = false;
    if (_resized) {
        MeasureCanvas();
        // Setting a canvas's size clears it, even to the same size.
        contentsLost = true;
    }
    width = _platform.Canvas().ScreenWidth();
    height = _platform.Canvas().ScreenHeight();
    return true;
}

void WebHost::Present(const ImageRgba8& frame, const PixelBox& changed) {
    quietwick_web_present(frame.pixels.data(), frame.width, changed.left, changed.top,
                          changed.right - changed.left, changed.bottom - changed.top);
    _presented = true;
    if (!_firstFrameShown) {
        _firstFrameShown = true;
        quietwick_web_first_frame();
    }
    // What the screen shows changed, so the buttons may have too.
    MirrorActions();
}

void WebHost::MirrorActions() {
    const WebDevice& device = _platform.Canvas();
    const CanvasFit fit = RectTransform::CanvasFitFor(*_runtime, device.ScreenWidth(), device.ScreenHeight());
    const double toCss = device.ScreenWidth() > 0 ? _cssWidth / device.ScreenWidth() : 1.0;
    nlohmann::json actions = nlohmann::json::array();
    const auto place = [&](nlohmann::json& action, const GameObject& object) {
        const PixelRect rect =
            fit.ToPixels(RectTransform::ScreenRect(object, RectTransform::CanvasRect(*_runtime)));
        action["x"] = rect.left * toCss;
        action["y"] = rect.top * toCss;
        action["width"] = rect.Width() * toCss;
        action["height"] = rect.Height() * toCss;
    };
    for (const Button* button : ReachableButtons(*_runtime)) {
        nlohmann::json action{{"text", ButtonText(*button)},
                              {"name", button->Object().Name()},
                              {"disabled", !button->Interactable()}};
        place(action, button->Object());
        actions.push_back(std::move(action));
    }
    // Sliders after the buttons, numbered among themselves.
    for (const Slider* slider : Reachable<Slider>(*_runtime)) {
        nlohmann::json action{{"kind", "slider"},
                              {"disabled", !slider->Interactable()},
                              {"text", slider->Description()},
                              {"name", slider->Object().Name()},
                              {"value", slider->Value()},
                              {"min", slider->MinValue()},
                              {"max", slider->MaxValue()}};
        place(action, slider->Object());
        actions.push_back(std::move(action));
    }
    std::string text = actions.dump();
    if (text == _actions)
        return;
    _actions = std::move(text);
    quietwick_web_set_actions(_actions.c_str());
}

void WebHost::PressAction(int index) {
    // The list may have changed since the page got it: press only what it showed.
    const std::vector<Button*> buttons = ReachableButtons(*_runtime);
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size())
        return;
    Button& button = *buttons[static_cast<std::size_t>(index)];
    Wake();
    const nlohmann::json shown = nlohmann::json::parse(_actions, nullptr, false);
    if (!shown.is_array() || static_cast<std::size_t>(index) >= shown.size() ||
        shown[static_cast<std::size_t>(index)].value("name", "") != button.Object().Name())
        return;
    button.Press();
}

void WebHost::SetSliderAction(int index, float value) {
    const std::vector<Slider*> sliders = Reachable<Slider>(*_runtime);
    if (index < 0 || static_cast<std::size_t>(index) >= sliders.size())
        return;
    Wake();
    sliders[static_cast<std::size_t>(index)]->SetValue(value);
}

} // namespace Quietwick::Engine::Web

extern "C" {

EMSCRIPTEN_KEEPALIVE void quietwick_web_press_action(void* host, int index) {
    static_cast<Quietwick::Engine::Web::WebHost*>(host)->PressAction(index);
}

EMSCRIPTEN_KEEPALIVE void quietwick_web_set_slider(void* host, int index, float value) {
    static_cast<Quietwick::Engine::Web::WebHost*>(host)->SetSliderAction(index, value);
}

EMSCRIPTEN_KEEPALIVE void quietwick_web_frame(void* host) {
    Quietwick::Engine::Web::WebHost::Frame(host);
}

EMSCRIPTEN_KEEPALIVE void quietwick_web_back(void* host) {
    static_cast<Quietwick::Engine::Web::WebHost*>(host)->Back();
}
}
