#include "Engine/Graphics/Canvas.h"

#include <algorithm>

namespace Quietwick::Engine {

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
