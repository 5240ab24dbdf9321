/*
 * Maps between the y-up reference canvas and y-down target pixels. ForScreen picks a canvas height
 * from the screen's aspect, Fit derives one uniform scale and the centring offsets for a target,
 * and the resulting CanvasFit converts rectangles to pixels and pixel positions back. PixelBox
 * then holds such rectangles as whole pixels for clipping.
 */
#include "Engine/Graphics/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Quietwick::Engine {

// Boxes that do not overlap give left >= right or top >= bottom, which Empty() reports; the edges
// are not normalised.
PixelBox PixelBox::Intersect(const PixelBox& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

PixelBox PixelBox::Snap(const PixelRect& rect) {
    // The clamp keeps the rounded value within int. Rectangles that share an edge snap it to the
    // same pixel.
    auto round = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6f, 1.0e6f))); };
    return {round(rect.left), round(rect.top), round(rect.right), round(rect.bottom)};
}

PixelRect CanvasFit::ToPixels(const RectF& reference) const {
    const float left = offsetX + reference.x * scale;
    const float right = offsetX + (reference.x + reference.width) * scale;
    // Flips y: at scale 0.5 with no offsets on a 1920 canvas, y 0 and height 100 give top 910 and
    // bottom 960.
    const float top = offsetY + (canvasHeight - (reference.y + reference.height)) * scale;
    const float bottom = offsetY + (canvasHeight - reference.y) * scale;
    return {left, top, right, bottom};
}

Vector2 CanvasFit::ToReference(float pixelX, float pixelY) const {
    return {(pixelX - offsetX) / scale, canvasHeight - (pixelY - offsetY) / scale};
}

RectF Canvas::ForScreen(int screenWidth, int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0)
        return ReferenceRect();
    // A 720 x 1600 screen gives 2400; a 1000 x 1000 one gives 1080, which is raised to 1920 below.
    const float height = ReferenceWidth * static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
    return {0.0f, 0.0f, ReferenceWidth, std::max(height, ReferenceHeight)};
}

CanvasFit Canvas::Fit(const RectF& canvas, int targetWidth, int targetHeight) {
    CanvasFit fit;
    fit.targetWidth = std::max(targetWidth, 1);
    fit.targetHeight = std::max(targetHeight, 1);
    fit.canvasHeight = canvas.height > 0.0f ? canvas.height : ReferenceHeight;
    const float canvasWidth = canvas.width > 0.0f ? canvas.width : ReferenceWidth;
    const float w = static_cast<float>(fit.targetWidth);
    const float h = static_cast<float>(fit.targetHeight);
    // The smaller ratio wins so that both sides fit: 1080 x 1920 in a 1920 x 1080 target gives
    // scale 0.5625, offsetX 656.25 and offsetY 0.
    fit.scale = std::min(w / canvasWidth, h / fit.canvasHeight);
    fit.offsetX = (w - canvasWidth * fit.scale) / 2.0f;
    fit.offsetY = (h - fit.canvasHeight * fit.scale) / 2.0f;
    // The canvas of the target's own screen fills it; rounding must not leave a sliver.
    if (std::abs(fit.offsetX) < 0.5f)
        fit.offsetX = 0.0f;
    if (std::abs(fit.offsetY) < 0.5f)
        fit.offsetY = 0.0f;
    return fit;
}

} // namespace Quietwick::Engine
