#pragma once

#include <cstdint>
#include <vector>

namespace Quietwick::Engine {

// Vertical metrics of a face at one pixel size, in pixels.
struct LineMetrics {
    float ascender{0};  // baseline to the top of the tallest glyphs
    float descender{0}; // baseline to the bottom, positive downwards
    float height{0};    // distance between two baselines
};

// A rendered glyph: 8-bit coverage, placed relative to the pen on the baseline.
struct GlyphBitmap {
    int left{0}; // pen to the bitmap's left edge
    int top{0};  // baseline up to the bitmap's top row
    int width{0};
    int height{0};
    float advance{0};                   // pixels the pen moves after this glyph
    std::vector<std::uint8_t> coverage; // width * height bytes
};

// Where layout and rendering take their glyphs from: a font face, or a fixed-metric stand-in.
class IGlyphSource {
public:
    virtual ~IGlyphSource() = default;

    virtual LineMetrics Line(int pixelSize) = 0;
    // The face's glyph for a character; 0 when the face has none (it draws its .notdef box).
    virtual std::uint32_t GlyphIndex(char32_t character) = 0;
    // Rendered once per glyph and size, then served from a cache. The reference stays valid
    // as long as the source lives.
    virtual const GlyphBitmap& Glyph(std::uint32_t glyphIndex, int pixelSize) = 0;
};

} // namespace Quietwick::Engine
