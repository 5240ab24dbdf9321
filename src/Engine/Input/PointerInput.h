#pragma once

#include "Engine/Platform/Geometry.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Widget.h"

namespace Quietwick::Engine {

class GameObject;
class Runtime;

// Taps, drags and the wheel in reference pixels (lower-left origin, y up), handed to the
// widgets (Widget.h). The object that receives a tap is the topmost (last drawn) object
// under the point with a widget that stops taps, clipped by the widgets that clip their
// children; the tap goes to the nearest widget at or above it that takes the pointer, and
// only if that one accepts it now. A button clicks when the pointer is released over it; a
// slider follows the pointer from the press until the release. A press that moves further
// than DragThreshold becomes a drag of the innermost scroll view under it (unless the
// receiver holds the pointer), and the receiver is cancelled.
class PointerInput {
public:
    static constexpr float DragThreshold = 24.0f; // reference pixels

    // The object with the widget a tap at `point` goes to, or nullptr.
    static GameObject* HitTest(const Runtime& runtime, Vector2 point);
    // The innermost object under `point` with a widget that takes drags, or nullptr.
    static GameObject* DragTargetAt(const Runtime& runtime, Vector2 point);

    void Down(Runtime& runtime, Vector2 point);
    void Move(Runtime& runtime, Vector2 point);
    void Up(Runtime& runtime, Vector2 point);
    // The pointer left without a release (focus lost): nothing clicks.
    void Cancel();
    // Down and Up at one point; true when a button clicked or a slider moved there.
    bool Tap(Runtime& runtime, Vector2 point);
    // Wheel notches at a point (positive: away from the user), to the innermost drag taker
    // there and outward until one moves; true when something did.
    bool Wheel(Runtime& runtime, Vector2 point, float notches);

    bool IsDown() const { return _down; }
    bool IsDragging() const { return _dragging; }

private:
    Ref<Widget> _target;
    Ref<Widget> _dragger;
    Vector2 _start;
    Vector2 _last;
    bool _down{false};
    bool _dragging{false};
    bool _lastTapHandled{false};
};

} // namespace Quietwick::Engine
