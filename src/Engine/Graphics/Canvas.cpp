#include "Engine/Graphics/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Quietwick::Engine {

PixelBox PixelBox::Intersect(const PixelBox& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

PixelBox PixelBox::Snap(const PixelRect& rect) {
    auto round = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6f, 1.0e6f))); };
    return {round(rect.left), round(rect.top), round(rect.right), round(rect.bottom)};
}

PixelRect CanvasFit::ToPixels(const RectF& reference) const {
    const float left = offsetX + reference.x * scale;
    const float right = offsetX + (reference.x + reference.width) * scale;
    const float top = offsetY + (Canvas::ReferenceHeight - (reference.y + reference.height)) * scale;
    const float bottom = offsetY + (Canvas::ReferenceHeight - reference.y) * scale;
    return {left, top, right, bottom};
}

Vector2 CanvasFit::ToReference(float pixelX, float pixelY) const {
    return {(pixelX - offsetX) / scale, Canvas::ReferenceHeight - (pixelY - offsetY) / scale};
}

CanvasFit Canvas::Fit(int targetWidth, int targetHeight) {
    CanvasFit fit;
    fit.targetWidth = std::max(targetWidth, 1);
    fit.targetHeight = std::max(targetHeight, 1);
    const float w = static_cast<float>(fit.targetWidth);
    const float h = static_cast<float>(fit.targetHeight);
    fit.scale = std::min(w / ReferenceWidth, h / ReferenceHeight);
    fit.offsetX = (w - ReferenceWidth * fit.scale) / 2.0f;
    fit.offsetY = (h - ReferenceHeight * fit.scale) / 2.0f;
    return fit;
}

} // namespace Quietwick::Engine
