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

// Whole target pixels: [left, right) x [top, bottom).
struct PixelBox {
    int left{0};
    int top{0};
    int right{0};
    int bottom{0};

    bool Empty() const { return left >= right || top >= bottom; }
    PixelBox Intersect(const PixelBox& other) const;
    // The pixels whose centres lie inside rect, rounded to the nearest edges.
    static PixelBox Snap(const PixelRect& rect);
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// How the reference canvas sits in a target of some size: scaled uniformly to fit, centred,
// with bars on the two sides that are left over (none when the target is the screen the
// canvas was made for, unless that screen is wider than 9:16).
struct CanvasFit {
    float scale{1.0f};
    float offsetX{0.0f}; // left edge of the canvas in target pixels
    float offsetY{0.0f}; // top edge of the canvas in target pixels
    float canvasHeight{1920.0f};
    int targetWidth{0};
    int targetHeight{0};

    // A reference rectangle (lower-left origin, y up) in target pixels.
    PixelRect ToPixels(const RectF& reference) const;
    // A target pixel position as a reference point; outside the canvas for the bars.
    Vector2 ToReference(float pixelX, float pixelY) const;
};

// Every RectTransform value is in pixels of a portrait canvas 1080 wide. Its height follows
// the screen's aspect, so that a tall phone is used to its edges: 1920 on a 9:16 screen,
// 2400 on 9:20; a screen wider than 9:16 keeps 1920 and gets bars at the sides.
struct Canvas {
    static constexpr float ReferenceWidth = 1080.0f;
    static constexpr float ReferenceHeight = 1920.0f; // the shortest canvas

    static RectF ReferenceRect() { return {0.0f, 0.0f, ReferenceWidth, ReferenceHeight}; }
    // The canvas of a screen of that size; the shortest one for an empty screen.
    static RectF ForScreen(int screenWidth, int screenHeight);
    // The canvas fitted into a target.
    static CanvasFit Fit(const RectF& canvas, int targetWidth, int targetHeight);
    // The canvas of a screen fitted into that screen.
    static CanvasFit Fit(int screenWidth, int screenHeight) {
        return Fit(ForScreen(screenWidth, screenHeight), screenWidth, screenHeight);
    }
};

} // namespace Quietwick::Engine
