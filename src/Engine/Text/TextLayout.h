#pragma once

#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Text/GlyphSource.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

enum class HorizontalAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };
enum class TextWrapping { Wrap, NoWrap };

// How a label lays out its text inside its rectangle (pixels).
struct TextLayoutSettings {
    float width{0};
    float height{0};
    float fontSize{36}; // pixels; inline <size=N> overrides it per character
    Color color;        // inline <color=#RRGGBB> overrides it per character
    HorizontalAlignment horizontal{HorizontalAlignment::Left};
    VerticalAlignment vertical{VerticalAlignment::Top};
    TextWrapping wrapping{TextWrapping::Wrap};
    float lineSpacing{1.0f}; // multiplies the face's own line height
    bool richText{true};     // false: angle brackets are plain text
    float sizeScale{1.0f};   // multiplies every size (base and inline) when drawing at a scale
    // The width of a space as a fraction of its character's size; 0 keeps the face's own.
    // Half an em lines up columns set with spaces after Chinese labels.
    float spaceWidth{0.0f};

    friend bool operator==(const TextLayoutSettings&, const TextLayoutSettings&) = default;
};

// One drawn character. Spaces and line breaks count as characters but draw nothing.
struct LaidOutGlyph {
    int characterIndex{0}; // position in the text after markup removal
    std::uint32_t glyphIndex{0};
    int pixelSize{0};
    float x{0}; // pen position on the baseline, relative to the rectangle's top-left
    float y{0};
    Color color;
};

struct LaidOutLine {
    int firstCharacter{0};
    int characterCount{0}; // including the spaces and the line break that end it
    float width{0};        // without trailing spaces
    float baseline{0};     // from the rectangle's top
};

// The result of laying out a label's text; independent of how many characters are visible.
struct TextLayout {
    std::vector<LaidOutGlyph> glyphs;
    std::vector<LaidOutLine> lines;
    int characterCount{0}; // characters after markup removal, one per code point
    float contentWidth{0};
    float contentHeight{0};
};

// Lays out `markup` (UTF-8 with inline tags) glyph by glyph: greedy wrapping at the line
// breaker's opportunities, a character-level break for a word wider than the line, and
// trailing spaces hanging past the edge. Text taller than the rectangle overflows it.
TextLayout LayOutText(std::string_view markup, const TextLayoutSettings& settings, IGlyphSource& glyphs);

// Composites the first `visibleCharacters` characters of a layout into `target`, with the
// rectangle's top-left at (originX, originY). Pixels outside the image are skipped.
void RenderText(const TextLayout& layout, int visibleCharacters, IGlyphSource& glyphs, ImageRgba8& target,
                int originX, int originY);

} // namespace Quietwick::Engine
