#pragma once

#include "Engine/Platform/Geometry.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Slider.h"

namespace Quietwick::Engine {

class GameObject;
class Runtime;

// Taps and drags in reference pixels (lower-left origin, y up), turned into button presses
// and slider values. The object that receives a tap is the topmost (last drawn) object under
// the point that has an Image blocking taps, a Button or a Slider, clipped by RectMasks; the
// tap goes to the nearest Button or Slider at or above it, and only if that one is
// clickable. A button clicks when the pointer is released over it; a slider follows the
// pointer from the press until the release.
class PointerInput {
public:
    // The object with the Button or Slider a tap at `point` goes to, or nullptr.
    static GameObject* HitTest(const Runtime& runtime, Vector2 point);

    void Down(Runtime& runtime, Vector2 point);
    void Move(Runtime& runtime, Vector2 point);
    void Up(Runtime& runtime, Vector2 point);
    // The pointer left without a release (focus lost): nothing clicks.
    void Cancel();
    // Down and Up at one point; true when a button clicked or a slider moved there.
    bool Tap(Runtime& runtime, Vector2 point);

    bool IsDown() const { return _down; }

private:
    bool DragSlider(Runtime& runtime, Vector2 point);

    Ref<Button> _button;
    Ref<Slider> _slider;
    bool _down{false};
    bool _lastTapHandled{false};
};

} // namespace Quietwick::Engine
