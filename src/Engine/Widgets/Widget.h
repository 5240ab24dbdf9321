#pragma once

#include "Engine/Graphics/Canvas.h"
#include "Engine/Platform/Geometry.h"
#include "Engine/Scene/Component.h"
#include "Engine/Widgets/Painter.h"

#include <vector>

namespace Quietwick::Engine {

class GameObject;
class Runtime;

// A component that shows on screen or takes the pointer. The renderer and the pointer input
// walk the objects in drawing order and ask each enabled widget the questions below; they
// know no widget by its type, so a new widget is one class that answers them. Everything
// has a default that does nothing, so a widget answers only what concerns it.
class Widget : public Component {
public:
    // Drawing.

    // Runs before every drawing pass and hit test, parents before children: a layout
    // places its children here.
    virtual void Arrange() {}
    // The height in reference pixels its content needs at the widget's current width (a
    // label's text, a layout's stack); 0 when it has no say. A scroll view sizes its content by it.
    virtual float PreferredHeight() const { return 0.0f; }
    // The order among the widgets of one object: lower draws first.
    virtual int DrawLayer() const { return 0; }
    // Draws the widget over `rect`, its RectTransform in target pixels.
    virtual void Draw(Painter& /*painter*/, const PixelRect& /*rect*/) const {}
    // Adds every value Draw depends on to the digest, and widens `bounds` (`rect` at first,
    // or what the object's other widgets made of it) to every pixel Draw may touch. `scale`
    // is target pixels per reference pixel.
    virtual void Describe(DrawDigest& /*digest*/, const PixelRect& /*rect*/, PixelRect& /*bounds*/,
                          float /*scale*/) const {}
    // A colour multiplied into the other widgets' pictures and panels on the same object
    // (the look of a button's state).
    virtual Color Tint() const { return {255, 255, 255, 255}; }
    // Whether the descendants are drawn, and take taps, only inside this rectangle.
    virtual bool ClipsChildren() const { return false; }

    // Pointer input, in reference pixels. A tap goes to the topmost object under the point
    // with a widget that StopsTaps; from there up the tree to the first widget that
    // TakesPointer, which receives it only if AcceptsPointer.

    virtual bool StopsTaps() const { return false; }
    virtual bool TakesPointer() const { return false; }
    virtual bool AcceptsPointer() const { return false; }
    // Returns true when the press itself did something (a slider took the value there).
    virtual bool PointerDown(Vector2 /*point*/) { return false; }
    // `over`: a tap at the point would land on this widget.
    virtual void PointerMove(Vector2 /*point*/, bool /*over*/) {}
    // Returns true when the release did something (a click).
    virtual bool PointerUp(Vector2 /*point*/, bool /*over*/) { return false; }
    // The press ended without a release, or a drag took it over.
    virtual void PointerCancel() {}
    // A receiver that follows the pointer however far it moves (a slider); no drag takes
    // the press from it.
    virtual bool HoldsPointer() const { return false; }

    // Drags and the wheel go to the innermost object under the point with a widget that
    // TakesDrags (a scroll view), once the press has moved far enough to be no tap; a wheel
    // turn that moves nothing there goes on to the next such object outward.
    virtual bool TakesDrags() const { return false; }
    virtual void DragBegin(Vector2 /*point*/) {}
    virtual void DragMove(Vector2 /*point*/) {}
    virtual void DragEnd(Vector2 /*point*/) {}
    // Wheel notches: positive turns away from the user and shows what lies further up.
    // Returns true when the widget moved.
    virtual bool Wheel(float /*notches*/) { return false; }

    // The widgets of an object, lowest DrawLayer first and otherwise in the order they were
    // added, into `out` (emptied first). The renderer uses only the enabled ones; each
    // widget answers the pointer for itself.
    static void On(const GameObject& object, std::vector<Widget*>& out);
    // Arrange on every enabled widget of the loaded scenes, parents first.
    static void ArrangeAll(Runtime& runtime);

protected:
    Widget() = default;
    Widget(const Widget& other) = default;
};

} // namespace Quietwick::Engine
