#pragma once

#include "Engine/Canvas.h"
#include "Engine/Text/Image.h"

#include <cstdint>

namespace Quietwick::Engine {

class Runtime;

// Draws a runtime's scenes into a CPU image, the same way in a window and headless. Objects
// draw in tree order (a child over its parent, a later sibling over an earlier one), each
// placed by its RectTransform in the 1080 x 1920 reference canvas, which is scaled uniformly
// to the target and centred with bars on the sides left over. Per object: its Image (a panel
// colour or a picture, tinted by its Button's look), its Slider (track, fill, handle), then
// its Label. RectMask clips descendants to the rectangle.
class SoftwareRenderer {
public:
    static constexpr Color Bars{0, 0, 0, 255}; // the letter-box bars and the canvas beneath everything

    // Draws into target at its size.
    static void Render(Runtime& runtime, ImageRgba8& target);
    static ImageRgba8 Render(Runtime& runtime, int width, int height);

    // A digest of everything the drawing depends on: equal digests draw equal pictures, so a
    // backend redraws only when it changes. Cheap compared with drawing.
    static std::uint64_t Digest(Runtime& runtime, int width, int height);
};

} // namespace Quietwick::Engine
