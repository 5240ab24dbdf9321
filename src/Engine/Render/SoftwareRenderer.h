#pragma once

#include "Engine/Graphics/Canvas.h"
#include "Engine/Graphics/ImageRgba8.h"

#include <cstdint>
#include <vector>

namespace Quietwick::Engine {

class Runtime;

// Draws a runtime's scenes into a CPU image, the same way in a window and headless. Objects
// draw in tree order (a child over its parent, a later sibling over an earlier one), each
// placed by its RectTransform in the reference canvas of the device's screen (Canvas.h),
// which is scaled uniformly to the target and centred, with bars on the sides left over when
// the target's shape is not the screen's. Per object its enabled widgets
// draw themselves, in their draw layers (Widget.h); a widget that clips its children (a
// RectMask) clips their drawing to its rectangle.
class SoftwareRenderer {
public:
    static constexpr Color Bars{0, 0, 0, 255}; // the bars, and the canvas beneath everything

    // Draws into target at its size.
    static void Render(Runtime& runtime, ImageRgba8& target);
    static ImageRgba8 Render(Runtime& runtime, int width, int height);
    // Draws only the pixels of `area`, leaving the rest of the target as it was. Layouts are
    // drawn where they stand: call it after Record (as FrameCache does) or Render.
    static void RenderArea(Runtime& runtime, ImageRgba8& target, const PixelBox& area);

    // A digest of everything the drawing depends on: equal digests draw equal pictures, so a
    // backend redraws only when it changes. Cheap compared with drawing.
    static std::uint64_t Digest(Runtime& runtime, int width, int height);

    // One drawn object: what its own drawing depends on (with its place in the order) and
    // the target pixels it may touch.
    struct DrawnObject {
        const void* key;
        std::uint64_t hash;
        PixelRect bounds;
    };
    static std::vector<DrawnObject> Record(Runtime& runtime, int width, int height);
};

// The last frame, brought up to date by redrawing only the pixels of the objects that
// changed, appeared or went away since: a typewriter reveal redraws its label's rectangle.
class FrameCache {
public:
    // Returns the pixels redrawn; empty when the frame did not change.
    PixelBox Update(Runtime& runtime, int width, int height);
    const ImageRgba8& Frame() const { return _frame; }
    // The next Update draws everything (the window's contents were lost).
    void Invalidate() { _valid = false; }

private:
    ImageRgba8 _frame;
    std::vector<SoftwareRenderer::DrawnObject> _objects;
    bool _valid{false};
};

} // namespace Quietwick::Engine
