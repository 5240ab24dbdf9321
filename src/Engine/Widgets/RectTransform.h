#pragma once

#include "Engine/Graphics/Canvas.h"
#include "Engine/Platform/Geometry.h"
#include "Engine/Scene/GameObject.h"

#include <cstdint>

namespace Quietwick::Engine {

// A layout rectangle placed within its parent's: two anchors (normalised 0..1 points of the
// parent, lower-left and upper-right) and two pixel offsets from them. The defaults fill
// the parent. Revision() counts the writes, so a renderer (or a test) sees when the layout
// was touched.
class RectTransform : public ComponentOf<RectTransform> {
public:
    Vector2 AnchorMin() const { return _anchorMin; }
    Vector2 AnchorMax() const { return _anchorMax; }
    Vector2 OffsetMin() const { return _offsetMin; }
    Vector2 OffsetMax() const { return _offsetMax; }
    void SetAnchorMin(Vector2 anchor);
    void SetAnchorMax(Vector2 anchor);
    void SetOffsetMin(Vector2 offset);
    void SetOffsetMax(Vector2 offset);
    // All four at once, written only if one differs: layouts place their children every
    // frame, and an unchanged place must not count as a write.
    void Place(Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin, Vector2 offsetMax);
    std::uint64_t Revision() const { return _revision; }

    // This rectangle inside a parent rectangle.
    RectF Resolve(const RectF& parent) const;
    // The rectangle of object in screen pixels: each ancestor with a RectTransform places
    // the next inside it, starting from the whole screen.
    static RectF ScreenRect(const GameObject& object, const RectF& screen);
    // The reference canvas every root rectangle is placed in: that of the device's screen
    // (Canvas::ForScreen).
    static RectF CanvasRect(const Runtime& runtime);
    // That canvas fitted into a target of the size: the one placement the renderer draws
    // with, pointer input reads taps by and a backend mirrors controls with.
    static CanvasFit CanvasFitFor(const Runtime& runtime, int targetWidth, int targetHeight);

private:
    Vector2 _anchorMin{0.0f, 0.0f};
    Vector2 _anchorMax{1.0f, 1.0f};
    Vector2 _offsetMin{0.0f, 0.0f};
    Vector2 _offsetMax{0.0f, 0.0f};
    std::uint64_t _revision{0};
};

} // namespace Quietwick::Engine
