/*
 * Scrolls by moving a tall content rectangle behind a fixed viewport. Drags, the wheel, momentum
 * and SetOffset all change one offset, and Place then measures the content, clamps the offset and
 * lays out content and indicator. Update calls Place even when idle, so a change in the content's
 * height is picked up without a notice.
 */
#include "Engine/Widgets/ScrollView.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/RectMask.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quietwick::Engine {

namespace {

// A release this long after the last movement leaves no momentum: the finger had stopped.
constexpr double MomentumWindowSeconds = 0.1;

} // namespace

void ScrollView::SetContent(GameObject& content) {
    if (content.GetComponent<RectTransform>() == nullptr)
        content.AddComponent<RectTransform>();
    _content = content.GetComponent<RectTransform>();
    if (GetComponent<RectMask>() == nullptr)
        Object().AddComponent<RectMask>();
    // A second call swaps the content but keeps the indicator that exists.
    if (!_indicator) {
        GameObject& indicator = Object().CreateChild("ScrollIndicator");
        indicator.AddComponent<RectTransform>();
        Image& image = indicator.AddComponent<Image>();
        image.SetColor(_indicatorColor);
        image.SetBlocksTaps(false);
        _indicator = indicator;
    }
    Place();
}

GameObject* ScrollView::Content() const {
    RectTransform* content = _content.Get();
    return content != nullptr ? &content->Object() : nullptr;
}

float ScrollView::MaxOffset() const {
    return std::max(_contentHeight - _viewportHeight, 0.0f);
}

void ScrollView::SetOffset(float offset) {
    _velocity = 0.0f;
    // NaN and either infinity go to the top. The limit comes from the heights of the last Place,
    // so after the content has grown, Arrange has to run before ScrollToEnd can reach the new end.
    _offset = std::clamp(std::isfinite(offset) ? offset : 0.0f, 0.0f, MaxOffset());
    Place();
}

void ScrollView::Arrange() {
    Place();
}

void ScrollView::Place() {
    RectTransform* content = _content.Get();
    if (content == nullptr || !Object().IsLive())
        return;
    _viewportHeight = RectTransform::ScreenRect(Object(), RectTransform::CanvasRect(Engine())).height;
    // The widgets on the content lay out at its width, which the height does not change.
    float needed = 0.0f;
    std::vector<Widget*> widgets;
    Widget::On(content->Object(), widgets);
    for (const Widget* widget : widgets) {
        if (widget->Enabled())
            needed = std::max(needed, widget->PreferredHeight());
    }
    _contentHeight = std::max(needed, _viewportHeight);
    // Content that has shrunk pulls the offset back with it.
    _offset = std::clamp(_offset, 0.0f, MaxOffset());
    // Both anchors lie on the viewport's top edge and y grows upwards. With a content of 1000 and
    // an offset of 100 it spans from -900 to 100, so its first 100 pixels stand above the
    // viewport.
    content->Place({0, 1}, {1, 1}, {0, _offset - _contentHeight}, {-_contentRightInset, _offset});

    GameObject* indicator = _indicator.Get();
    if (indicator == nullptr)
        return;
    const bool shown = CanScroll();
    if (indicator->ActiveSelf() != shown)
        indicator->SetActive(shown);
    // Past this point MaxOffset is above 0.5, which the division for the thumb's position relies
    // on.
    if (!shown)
        return;
    const float track = _viewportHeight - 2.0f * IndicatorInset;
    // A viewport of 400 over 1000 of content has a track of 388 and a thumb of 155.2; halfway
    // down, its top is at 122.4. The inner min keeps the lower bound from exceeding the upper one
    // when the track is shorter than MinimumThumb.
    const float thumb =
        std::clamp(track * _viewportHeight / _contentHeight, std::min(MinimumThumb, track), track);
    const float top = IndicatorInset + (track - thumb) * (_offset / MaxOffset());
    if (auto* rect = indicator->GetComponent<RectTransform>())
        rect->Place({1, 1}, {1, 1}, {-IndicatorInset - IndicatorWidth, -top - thumb},
                    {-IndicatorInset, -top});
    if (auto* image = indicator->GetComponent<Image>(); image != nullptr && image->Color() != _indicatorColor)
        image->SetColor(_indicatorColor);
}

void ScrollView::Update() {
    if (!_dragging && _velocity != 0.0f) {
        // The cap keeps one long frame from throwing the content far along.
        const auto dt = static_cast<float>(std::clamp(Engine().UnscaledDeltaTime(), 0.0, 0.25));
        _offset = std::clamp(_offset + _velocity * dt, 0.0f, MaxOffset());
        // An exponential decays alike at any frame rate: 1000 falls to about 368 in 0.2 seconds.
        _velocity *= std::exp(-Deceleration * dt);
        if (_offset <= 0.0f || _offset >= MaxOffset() || std::abs(_velocity) < StopSpeed)
            _velocity = 0.0f; // momentum stops at either end instead of bouncing
    }
    Place();
}

void ScrollView::DragBegin(Vector2 point) {
    _dragging = true;
    _velocity = 0.0f;
    _dragStartOffset = _offset;
    _dragStartY = point.y;
    _lastY = point.y;
    _lastTime = Engine().RealtimeSinceStartup();
}

void ScrollView::DragMove(Vector2 point) {
    if (!_dragging)
        return;
    // The content follows the finger: moving up (y grows) shows what lies further down.
    const double now = Engine().RealtimeSinceStartup();
    const double dt = now - _lastTime;
    if (dt > 0.0) {
        const float speed = static_cast<float>((point.y - _lastY) / dt);
        // Averaging smooths uneven samples, 400 followed by 200 giving 300; after a long gap the
        // old speed is dropped.
        _velocity = dt >= MomentumWindowSeconds ? speed : 0.5f * _velocity + 0.5f * speed;
        _lastTime = now;
    }
    _lastY = point.y;
    // Measured from where the drag began, so a finger that overshoots an end must come back as far
    // before the content moves again.
    _offset = std::clamp(_dragStartOffset + (point.y - _dragStartY), 0.0f, MaxOffset());
    Place();
}

void ScrollView::DragEnd(Vector2 point) {
    if (!_dragging)
        return;
    // Must come before _dragging is cleared, or DragMove would return at once. If the finger has
    // rested for 0.1 seconds or more and lifts at the same height, the speed taken here is 0 and
    // replaces the old one.
    DragMove(point);
    _dragging = false;
    if (Engine().RealtimeSinceStartup() - _lastTime > MomentumWindowSeconds)
        _velocity = 0.0f;
}

bool ScrollView::Wheel(float notches) {
    const float before = _offset;
    // Positive notches lead towards the top. At an end the offset stays put and the result is
    // false.
    SetOffset(_offset - notches * WheelStep);
    return _offset != before;
}

void ScrollView::RemapReferences(const ReferenceMap& map) {
    map.Remap(_content);
    map.Remap(_indicator);
}

} // namespace Quietwick::Engine
