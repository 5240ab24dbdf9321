#pragma once

#include "Engine/Text/GlyphSource.h"

#include <map>

namespace Quietwick::Engine::Testing {

// A stand-in face with round metrics: a Han character (glyph index = code point) is one
// em wide, anything else half an em; every glyph but the space is a solid box of its advance
// from the ascender to the baseline.
class FixedGlyphs final : public IGlyphSource {
public:
    LineMetrics Line(int pixelSize) override {
        ++lineQueries;
        const float s = static_cast<float>(pixelSize);
        return {s * 0.8f, s * 0.2f, s};
    }
    std::uint32_t GlyphIndex(char32_t c) override { return static_cast<std::uint32_t>(c); }
    const GlyphBitmap& Glyph(std::uint32_t index, int pixelSize) override {
        auto& glyph = _cache[{index, pixelSize}];
        if (glyph.advance == 0) {
            ++renders;
            const bool wide = index >= 0x2E80;
            glyph.advance = static_cast<float>(wide ? pixelSize : pixelSize / 2);
            if (index != ' ') {
                glyph.width = static_cast<int>(glyph.advance);
                glyph.height = pixelSize * 4 / 5;
                glyph.top = glyph.height;
                glyph.coverage.assign(static_cast<std::size_t>(glyph.width * glyph.height), 255);
            }
        }
        return glyph;
    }

    int renders{0};
    int lineQueries{0}; // asked once per line and layout

private:
    std::map<std::pair<std::uint32_t, int>, GlyphBitmap> _cache;
};

} // namespace Quietwick::Engine::Testing
