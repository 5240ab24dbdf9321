#pragma once

namespace Quietwick::Engine {

// A point or size in single precision; layout units are pixels unless noted.
struct Vector2 {
    float x{0.0f};
    float y{0.0f};

    friend bool operator==(const Vector2&, const Vector2&) = default;
};

// An axis-aligned rectangle, origin at its lower-left corner, y pointing up.
struct RectF {
    float x{0.0f};
    float y{0.0f};
    float width{0.0f};
    float height{0.0f};

    friend bool operator==(const RectF&, const RectF&) = default;
};

} // namespace Quietwick::Engine
