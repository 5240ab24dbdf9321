/*
 * Finds the widgets under a point and feeds them a press from start to end. Down remembers two
 * candidates, a tap receiver and a drag taker; Move decides between them by distance, and Up or
 * Cancel ends the press and clears both. Hit tests walk the scene tree afresh on each query, so
 * they follow the objects as they are at that moment. Move and Up do nothing without a Down before
 * them.
 */
#include "Engine/Input/PointerInput.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/RectTransform.h"

#include <cmath>
#include <vector>

namespace Quietwick::Engine {

namespace {

// The right and top edges are excluded, so a point on the edge shared by two adjoining rectangles
// hits just one.
bool Contains(const RectF& rect, Vector2 point) {
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y &&
           point.y < rect.y + rect.height;
}

// What lies under a point, found in one walk in drawing order: the last hit is the topmost.
struct Probe {
    Vector2 point;
    const GameObject* topmost{nullptr}; // stops taps
    const GameObject* dragger{nullptr}; // takes drags
    std::vector<Widget*> widgets;

    // Visits an object before its children and overwrites earlier hits, so children beat parents
    // and later siblings beat earlier ones. An inactive or destroyed object hides its whole
    // subtree.
    void Walk(const GameObject& object, const RectF& parentRect, bool insideMasks) {
        if (object.IsDestroyed() || !object.ActiveSelf())
            return;
        const RectTransform* transform = object.GetComponent<RectTransform>();
        // An object without a RectTransform hands its parent's rectangle on to its children.
        const RectF rect = transform != nullptr ? transform->Resolve(parentRect) : parentRect;
        const bool inside = Contains(rect, point);
        Widget::On(object, widgets);
        bool clips = false;
        for (const Widget* widget : widgets) {
            if (insideMasks && inside && widget->StopsTaps())
                topmost = &object;
            if (insideMasks && inside && widget->TakesDrags() && widget->IsActiveAndEnabled())
                dragger = &object;
            clips = clips || (widget->Enabled() && widget->ClipsChildren());
        }
        // Clipping limits the children, not the object itself. Without a clipping widget, a child
        // that reaches outside its parent can still be hit there.
        const bool childrenInside = insideMasks && (!clips || inside);
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            Walk(object.Child(i), rect, childrenInside);
    }

    void Run(const Runtime& runtime) {
        const RectF canvas = RectTransform::CanvasRect(runtime);
        for (const Scene* scene : runtime.Scenes()) {
            for (std::size_t i = 0; i < scene->RootCount(); ++i)
                Walk(scene->Root(i), canvas, true);
        }
    }
};

template <class Predicate>
Widget* First(const GameObject& object, Predicate predicate) {
    std::vector<Widget*> widgets;
    Widget::On(object, widgets);
    for (Widget* widget : widgets) {
        if (predicate(*widget))
            return widget;
    }
    return nullptr;
}

Widget* PointerWidget(const GameObject& object) {
    return First(object, [](const Widget& widget) { return widget.TakesPointer(); });
}

Widget* DragWidget(const GameObject& object) {
    return First(object,
                 [](const Widget& widget) { return widget.TakesDrags() && widget.IsActiveAndEnabled(); });
}

} // namespace

GameObject* PointerInput::HitTest(const Runtime& runtime, Vector2 point) {
    Probe probe{point, nullptr, nullptr, {}};
    probe.Run(runtime);
    // The nearest pointer widget decides alone: if it does not accept now, the tap is dropped
    // instead of going on to one further up.
    for (const GameObject* o = probe.topmost; o != nullptr; o = o->Parent()) {
        if (const Widget* widget = PointerWidget(*o))
            return widget->AcceptsPointer() ? const_cast<GameObject*>(o) : nullptr;
    }
    return nullptr;
}

GameObject* PointerInput::DragTargetAt(const Runtime& runtime, Vector2 point) {
    Probe probe{point, nullptr, nullptr, {}};
    probe.Run(runtime);
    return const_cast<GameObject*>(probe.dragger);
}

void PointerInput::Down(Runtime& runtime, Vector2 point) {
    // Ends a press still in progress, so its widgets are told before they are forgotten.
    Cancel();
    Widget::ArrangeAll(runtime); // what the player sees is what the press finds
    _down = true;
    _lastTapHandled = false;
    _start = point;
    _last = point;
    // Both candidates are kept because a press on a button inside a scroll view may still become a
    // drag.
    if (GameObject* dragger = DragTargetAt(runtime, point))
        _dragger = DragWidget(*dragger);
    GameObject* target = HitTest(runtime, point);
    if (target == nullptr)
        return;
    Widget* widget = PointerWidget(*target);
    _target = widget;
    _lastTapHandled = widget->PointerDown(point);
}

void PointerInput::Move(Runtime& runtime, Vector2 point) {
    if (!_down)
        return;
    _last = point;
    if (_dragging) {
        if (Widget* dragger = _dragger.Get())
            dragger->DragMove(point);
        return;
    }
    Widget* target = _target.Get();
    const bool held = target != nullptr && target->HoldsPointer();
    // Measured from the press point, not the previous move, so slow movement adds up: 20 across
    // and 15 up make 25, which passes 24.
    if (_dragger && !held && std::hypot(point.x - _start.x, point.y - _start.y) > DragThreshold) {
        if (target != nullptr)
            target->PointerCancel();
        _target = nullptr;
        _dragging = true;
        // Beginning at the press point and then moving to the current one passes on the distance
        // covered before the threshold.
        _dragger->DragBegin(_start);
        _dragger->DragMove(point);
        return;
    }
    // The flag tells the widget whether the pointer is still over its own object.
    if (target != nullptr)
        target->PointerMove(point, HitTest(runtime, point) == &target->Object());
}

void PointerInput::Up(Runtime& runtime, Vector2 point) {
    if (!_down)
        return;
    // A drag ends without PointerUp; its tap receiver was already cancelled when the drag began.
    if (_dragging) {
        if (Widget* dragger = _dragger.Get())
            dragger->DragEnd(point);
    } else if (Widget* target = _target.Get()) {
        const bool handled = target->PointerUp(point, HitTest(runtime, point) == &target->Object());
        // A press that was handled on the way down counts even if the release was not.
        _lastTapHandled = handled || _lastTapHandled;
    }
    _target = nullptr;
    _dragger = nullptr;
    _down = false;
    _dragging = false;
}

void PointerInput::Cancel() {
    if (Widget* target = _target.Get())
        target->PointerCancel();
    // No release point is given, so a running drag ends where the pointer was last seen.
    if (Widget* dragger = _dragger.Get(); dragger != nullptr && _dragging)
        dragger->DragEnd(_last);
    _target = nullptr;
    _dragger = nullptr;
    _down = false;
    _dragging = false;
}

// No Move comes between, so a tap cannot turn into a drag.
bool PointerInput::Tap(Runtime& runtime, Vector2 point) {
    Down(runtime, point);
    Up(runtime, point);
    return _lastTapHandled;
}

bool PointerInput::Wheel(Runtime& runtime, Vector2 point, float notches) {
    Widget::ArrangeAll(runtime);
    // A list scrolled to its end hands the turn on: to the list around it, or to a widget
    // that answers the wheel otherwise (the history behind the dialogue box).
    for (GameObject* object = DragTargetAt(runtime, point); object != nullptr; object = object->Parent()) {
        // Wheel returning false passes the turn to the parent; the first widget to return true
        // ends the search.
        if (Widget* widget = DragWidget(*object); widget != nullptr && widget->Wheel(notches))
            return true;
    }
    return false;
}

} // namespace Quietwick::Engine
