#pragma once

#include <cstdint>
#include <vector>

namespace Quietwick::Engine {

// A straight (not premultiplied) 8-bit RGBA colour.
struct Color {
    std::uint8_t r{255};
    std::uint8_t g{255};
    std::uint8_t b{255};
    std::uint8_t a{255};

    friend bool operator==(const Color&, const Color&) = default;
};

// A CPU image, rows top to bottom, four bytes (R, G, B, A) a pixel, straight alpha.
struct ImageRgba8 {
    int width{0};
    int height{0};
    std::vector<std::uint8_t> pixels; // width * height * 4 bytes

    ImageRgba8() = default;
    ImageRgba8(int w, int h, Color fill = {0, 0, 0, 0});

    Color At(int x, int y) const;
    // Composites `color` scaled by `coverage` (0..255) over the pixel ("source over").
    void Blend(int x, int y, Color color, std::uint8_t coverage);
};

} // namespace Quietwick::Engine
