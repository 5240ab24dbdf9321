/*
 * Turns marked-up text into positioned glyphs and blends them into an image. LayOutText parses the
 * markup, measures each character, cuts the text into lines, stacks them and finally aligns them
 * in the rectangle. Characters, styles, measurements and break opportunities are parallel arrays
 * that share one index. RenderText works from the finished layout and fetches the bitmaps again,
 * so it needs a glyph source that gives the stored glyph indices the same meaning.
 */
#include "Engine/Text/TextLayout.h"

#include "Engine/Text/LineBreaker.h"
#include "Engine/Text/TextMarkup.h"

#include <algorithm>
#include <cmath>

namespace Quietwick::Engine {

namespace {

// Characters with no ink and no width of their own.
bool IsInvisibleControl(char32_t c) {
    // The tab is included here, so a caller that wants to give it a width has to except it.
    return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x200B || c == 0x2028 || c == 0x2029 || c == 0x2060 ||
           c == 0xFEFF;
}

// Spaces that may hang past the right edge at the end of a line.
bool IsHangingSpace(char32_t c) {
    return c == ' ' || c == '\t';
}

// Settings come from scenes and markup; keep every figure finite so positions stay finite.
float FiniteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

// Glyphs farther away than this are never on any picture; skipping them keeps the pixel
// arithmetic inside int.
constexpr float FarAway = 1.0e6f;

// One entry per character. Invisible controls keep a zero advance but still get a pixel size,
// because the line height is taken from every character of the line.
struct Measured {
    std::uint32_t glyphIndex{0};
    int pixelSize{0};
    float advance{0};
    bool draws{false};
};

// Half-open range of character indices; begin equals end for the empty line after a final line
// break.
struct LineRange {
    int begin;
    int end;
};

} // namespace

TextLayout LayOutText(std::string_view markup, const TextLayoutSettings& requested, IGlyphSource& glyphs) {
    TextLayoutSettings settings = requested;
    // Non-finite values are replaced before clamping because std::clamp hands NaN through
    // unchanged.
    settings.width = std::clamp(FiniteOr(settings.width, 0), -FarAway, FarAway);
    settings.height = std::clamp(FiniteOr(settings.height, 0), -FarAway, FarAway);
    settings.fontSize = std::clamp(FiniteOr(settings.fontSize, 1), 1.0f, 512.0f);
    settings.lineSpacing = std::clamp(FiniteOr(settings.lineSpacing, 1), 0.0f, 100.0f);
    settings.sizeScale = std::clamp(FiniteOr(settings.sizeScale, 1), 0.01f, 100.0f);
    const MarkupText text =
        TextMarkup::Parse(markup, CharacterStyle{settings.fontSize, settings.color}, settings.richText);
    const int n = static_cast<int>(text.characters.size());
    TextLayout layout;
    layout.characterCount = n;

    std::vector<Measured> measured(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char32_t c = text.characters[static_cast<std::size_t>(i)];
        Measured& m = measured[static_cast<std::size_t>(i)];
        // Rounded after scaling: a size of 15 at scale 1.5 gives 22.5 and becomes 23. The lower
        // bound keeps tiny scales from asking for a glyph of size 0.
        m.pixelSize = std::max(1, static_cast<int>(std::lround(text.styles[static_cast<std::size_t>(i)].size *
                                                               settings.sizeScale)));
        if (IsInvisibleControl(c) && c != '\t')
            continue;
        m.glyphIndex = glyphs.GlyphIndex(c == '\t' ? U' ' : c);
        const GlyphBitmap& bitmap = glyphs.Glyph(m.glyphIndex, m.pixelSize);
        const float space = settings.spaceWidth > 0.0f ? settings.spaceWidth * static_cast<float>(m.pixelSize)
                                                       : bitmap.advance;
        // A tab is four spaces wide and does not snap to columns. With a spaceWidth of 0.5 at 36
        // pixels, a space takes 18 pixels and a tab 72.
        m.advance = c == '\t' ? 4.0f * space : (c == ' ' ? space : bitmap.advance);
        m.draws = !IsHangingSpace(c) && bitmap.width > 0 && bitmap.height > 0;
    }

    // Greedy wrapping: a line ends at the last opportunity before the character that
    // would cross the edge.
    const std::vector<LineBreak> breaks = LineBreaker::Opportunities(text.characters);
    const bool wrap = settings.wrapping == TextWrapping::Wrap;
    std::vector<LineRange> ranges;
    int start = 0;
    // An opportunity counts only when it lies beyond the start of the current line, so -1 stands
    // for none.
    int lastOpportunity = -1;
    float x = 0;
    auto widthOf = [&](int begin, int end) {
        float width = 0;
        for (int k = begin; k < end; ++k)
            width += measured[static_cast<std::size_t>(k)].advance;
        return width;
    };
    for (int i = 0; i < n; ++i) {
        const char32_t c = text.characters[static_cast<std::size_t>(i)];
        if (i > start && breaks[static_cast<std::size_t>(i)] == LineBreak::Mandatory) {
            ranges.push_back({start, i});
            start = i;
            lastOpportunity = -1;
            x = 0;
        } else if (i > start && breaks[static_cast<std::size_t>(i)] == LineBreak::Allowed) {
            lastOpportunity = i;
        }
        const float advance = measured[static_cast<std::size_t>(i)].advance;
        // With a width of 100, advances of 30 and an opportunity at index 2, the character at
        // index 3 would reach 120. The line ends at 2, the character already placed behind it
        // carries over 30, and the new one fits at 60. Without an opportunity the cut falls right
        // before the current character. The loop may run twice, as the carried part can still be
        // too wide; a character alone on its line stays there, however wide, which ends the loop.
        while (wrap && !IsHangingSpace(c) && i > start && x + advance > settings.width) {
            const int end = lastOpportunity > start ? lastOpportunity : i;
            ranges.push_back({start, end});
            start = end;
            lastOpportunity = -1;
            x = widthOf(start, i);
        }
        x += advance;
    }
    const bool endsWithHardBreak = n > 0 && breaks.size() == static_cast<std::size_t>(n) &&
                                   (text.characters.back() == '\n' || text.characters.back() == '\r' ||
                                    text.characters.back() == 0x2028 || text.characters.back() == 0x2029);
    // An empty text produces no range, hence no lines and a content height of 0.
    if (start < n)
        ranges.push_back({start, n});
    if (endsWithHardBreak)
        ranges.push_back({n, n});

    // Lines stack by the tallest size on each; the ink of a line is centred in its box.
    const int baseSize = std::max(
        1, static_cast<int>(std::lround(std::clamp(settings.fontSize, 1.0f, 512.0f) * settings.sizeScale)));
    float top = 0;
    for (const LineRange& range : ranges) {
        LineMetrics metrics{};
        bool any = false;
        for (int k = range.begin; k < range.end; ++k) {
            const LineMetrics m = glyphs.Line(measured[static_cast<std::size_t>(k)].pixelSize);
            metrics.ascender = std::max(metrics.ascender, m.ascender);
            metrics.descender = std::max(metrics.descender, m.descender);
            metrics.height = std::max(metrics.height, m.height);
            any = true;
        }
        // An empty line has no character to take a size from and uses the label's base size.
        if (!any)
            metrics = glyphs.Line(baseSize);
        const float boxHeight = metrics.height * settings.lineSpacing;
        LaidOutLine line;
        line.firstCharacter = range.begin;
        line.characterCount = range.end - range.begin;
        int inkEnd = range.end;
        // Line breaks are trimmed together with the spaces, so neither shifts a centred or
        // right-aligned line.
        while (inkEnd > range.begin &&
               (IsHangingSpace(text.characters[static_cast<std::size_t>(inkEnd - 1)]) ||
                IsInvisibleControl(text.characters[static_cast<std::size_t>(inkEnd - 1)])))
            --inkEnd;
        line.width = widthOf(range.begin, inkEnd);
        // With an ascender of 30, a descender of 8, a height of 40 and a spacing of 1.5, the box
        // is 60 high, 11 pixels stay free above the ink, and the baseline lies 41 below the top.
        line.baseline = top + (boxHeight - (metrics.ascender + metrics.descender)) / 2 + metrics.ascender;
        layout.lines.push_back(line);
        layout.contentWidth = std::max(layout.contentWidth, line.width);
        top += boxHeight;
    }
    layout.contentHeight = top;

    // Alignment needs the total height, so it waits until all lines are stacked. Text taller than
    // the rectangle gets a negative offset: 140 in 100 moves up by 20 when centred.
    float offsetY = 0;
    if (settings.vertical == VerticalAlignment::Middle)
        offsetY = (settings.height - layout.contentHeight) / 2;
    else if (settings.vertical == VerticalAlignment::Bottom)
        offsetY = settings.height - layout.contentHeight;
    for (LaidOutLine& line : layout.lines) {
        line.baseline += offsetY;
        float pen = 0;
        if (settings.horizontal == HorizontalAlignment::Center)
            pen = (settings.width - line.width) / 2;
        else if (settings.horizontal == HorizontalAlignment::Right)
            pen = settings.width - line.width;
        // Glyphs are stored in rising character order, which RenderText depends on to stop at the
        // first hidden one.
        for (int k = line.firstCharacter; k < line.firstCharacter + line.characterCount; ++k) {
            const Measured& m = measured[static_cast<std::size_t>(k)];
            if (m.draws) {
                layout.glyphs.push_back(LaidOutGlyph{k, m.glyphIndex, m.pixelSize, pen, line.baseline,
                                                     text.styles[static_cast<std::size_t>(k)].color});
            }
            pen += m.advance;
        }
    }
    return layout;
}

void RenderText(const TextLayout& layout, int visibleCharacters, IGlyphSource& glyphs, ImageRgba8& target,
                int originX, int originY) {
    for (const LaidOutGlyph& glyph : layout.glyphs) {
        if (glyph.characterIndex >= visibleCharacters)
            break;
        // Written as a negated comparison so that NaN is skipped as well.
        if (!(std::abs(glyph.x) < FarAway && std::abs(glyph.y) < FarAway))
            continue;
        const GlyphBitmap& bitmap = glyphs.Glyph(glyph.glyphIndex, glyph.pixelSize);
        const int left = originX + static_cast<int>(std::lround(glyph.x)) + bitmap.left;
        const int top = originY + static_cast<int>(std::lround(glyph.y)) - bitmap.top;
        // Clips the bitmap to the image once instead of testing each pixel. With left at -3, a
        // bitmap 10 wide and an image 5 wide, columns 3 to 7 are drawn. A bitmap entirely outside
        // gives an empty range.
        const int firstRow = std::max(0, -top);
        const int lastRow = std::min(bitmap.height, target.height - top);
        const int firstColumn = std::max(0, -left);
        const int lastColumn = std::min(bitmap.width, target.width - left);
        for (int row = firstRow; row < lastRow; ++row) {
            const std::uint8_t* coverage = &bitmap.coverage[static_cast<std::size_t>(row) * bitmap.width];
            for (int column = firstColumn; column < lastColumn; ++column) {
                if (coverage[column] != 0)
                    target.Blend(left + column, top + row, glyph.color, coverage[column]);
            }
        }
    }
}

} // namespace Quietwick::Engine
