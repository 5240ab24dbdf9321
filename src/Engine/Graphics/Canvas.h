#pragma once

#include "Engine/Platform/Geometry.h"

namespace Quietwick::Engine {

// A rectangle in target pixels: origin at the top-left corner, y pointing down.
struct PixelRect {
    float left{0.0f};
    float top{0.0f};
    float right{0.0f};
    float bottom{0.0f};

    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// How the portrait reference canvas sits in a target of some size: scaled uniformly to fit,
// centred, with bars on the two sides that are left over.
struct CanvasFit {
    float scale{1.0f};
    float offsetX{0.0f}; // left edge of the canvas in target pixels
    float offsetY{0.0f}; // top edge of the canvas in target pixels
    int targetWidth{0};
    int targetHeight{0};

    // A reference rectangle (lower-left origin, y up) in target pixels.
    PixelRect ToPixels(const RectF& reference) const;
    // A target pixel position as a reference point; outside the canvas for the bars.
    Vector2 ToReference(float pixelX, float pixelY) const;
};

// Every RectTransform value is in pixels of this 1080 x 1920 portrait canvas.
struct Canvas {
    static constexpr float ReferenceWidth = 1080.0f;
    static constexpr float ReferenceHeight = 1920.0f;

    static RectF ReferenceRect() { return {0.0f, 0.0f, ReferenceWidth, ReferenceHeight}; }
    static CanvasFit Fit(int targetWidth, int targetHeight);
};

} // namespace Quietwick::Engine
