#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/Widget.h"

namespace Quietwick::Engine {

// A vertical scroll view on a viewport object. Its content, a child stretched across the
// viewport and pinned to its top, is as tall as the content's widgets ask (PreferredHeight:
// a label's text, a layout's stack), never shorter than the viewport. A drag moves it with
// the pointer and lets it run on with momentum after the release; the wheel moves it by
// steps. A RectMask on the viewport clips the content, its drawing and its taps alike, and a
// thin indicator on the right shows how far down the view stands whenever there is more
// than fits. Buttons inside keep their taps: a press becomes a drag only once it has moved
// (PointerInput::DragThreshold).
class ScrollView : public ComponentOf<ScrollView, Widget> {
public:
    static constexpr float WheelStep = 160.0f;    // reference pixels a notch
    static constexpr float Deceleration = 5.0f;   // momentum decays as e^(-5 t)
    static constexpr float StopSpeed = 20.0f;     // reference pixels a second
    static constexpr float IndicatorWidth = 8.0f; // reference pixels
    static constexpr float IndicatorInset = 6.0f; // from the viewport's right edge
    static constexpr float MinimumThumb = 64.0f;  // the indicator's shortest length

    // Makes `content`, a child of the viewport's object, what scrolls: gives it a
    // RectTransform, puts a RectMask on the viewport and adds the indicator as the
    // viewport's last child (call it after the viewport's other children are made).
    void SetContent(GameObject& content);
    GameObject* Content() const;
    GameObject* Indicator() const { return _indicator.Get(); }
    Color IndicatorColor() const { return _indicatorColor; }
    void SetIndicatorColor(Color color) { _indicatorColor = color; }
    // Keeps the content this far from the viewport's right edge, clear of the indicator
    // (a text that fills the content, whose last characters the bar would cover). 0: none.
    float ContentRightInset() const { return _contentRightInset; }
    void SetContentRightInset(float inset) { _contentRightInset = inset; }

    // How far the content is scrolled, in reference pixels: 0 shows its top.
    float Offset() const { return _offset; }
    // The content's height less the viewport's, never negative.
    float MaxOffset() const;
    // Clamped into 0..MaxOffset; stops any momentum.
    void SetOffset(float offset);
    void ScrollToTop() { SetOffset(0.0f); }
    void ScrollToEnd() { SetOffset(MaxOffset()); }
    float ContentHeight() const { return _contentHeight; }
    float ViewportHeight() const { return _viewportHeight; }
    float Velocity() const { return _velocity; }
    bool CanScroll() const { return MaxOffset() > 0.5f; }

    // Sizes and places the content and the indicator.
    void Arrange() override;
    // Only while there is more than fits: a view with nothing to scroll leaves drags and the
    // wheel to the widgets around it.
    bool TakesDrags() const override { return CanScroll(); }
    void DragBegin(Vector2 point) override;
    void DragMove(Vector2 point) override;
    void DragEnd(Vector2 point) override;
    bool Wheel(float notches) override;

protected:
    void Update() override;                              // momentum, and the layout of the content's size
    int ExecutionOrder() const override { return 1100; } // after the layouts inside it
    void RemapReferences(const ReferenceMap& map) override;

private:
    void Place();

    Ref<RectTransform> _content;
    Ref<GameObject> _indicator;
    Color _indicatorColor{255, 255, 255, 96};
    float _offset{0.0f};
    float _contentRightInset{0.0f};
    float _velocity{0.0f};
    float _contentHeight{0.0f};
    float _viewportHeight{0.0f};
    bool _dragging{false};
    float _dragStartOffset{0.0f};
    float _dragStartY{0.0f};
    float _lastY{0.0f};
    double _lastTime{0.0};
};

} // namespace Quietwick::Engine
