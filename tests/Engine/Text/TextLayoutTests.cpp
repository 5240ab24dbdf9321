#include "Engine/Text/TextLayout.h"
#include "FixedGlyphs.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::FixedGlyphs;

namespace {

TextLayoutSettings Box(float width, float height = 400, float size = 10) {
    TextLayoutSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fontSize = size;
    return settings;
}

// The characters of each line, tags removed, as a UTF-32 string per line.
std::vector<std::u32string> Lines(const TextLayout& layout, std::u32string_view plain) {
    std::vector<std::u32string> lines;
    for (const LaidOutLine& line : layout.lines)
        lines.emplace_back(plain.substr(static_cast<std::size_t>(line.firstCharacter),
                                        static_cast<std::size_t>(line.characterCount)));
    return lines;
}

} // namespace

TEST(TextLayout, WrapsAtOpportunitiesWithinTheWidth) {
    struct Case {
        const char* text;
        const char32_t* plain;
        float width;
        std::vector<std::u32string> lines;
    };
    const Case cases[] = {
        // Five Han characters of 10 px fit in 50 px; the sixth wraps.
        {"一二三四五六七", U"一二三四五六七", 50, {U"一二三四五", U"六七"}},
        // 。 cannot start a line, so the character before it moves down with it.
        {"一二三四五。六", U"一二三四五。六", 50, {U"一二三四", U"五。六"}},
        // 「 cannot end a line.
        {"一二三四「五」", U"一二三四「五」", 50, {U"一二三四", U"「五」"}},
        // …… stays with the character before it (an ellipsis is half an em here).
        {"一二三四嗯……", U"一二三四嗯……", 55, {U"一二三四", U"嗯……"}},
        // Latin words stay whole and the space at the edge hangs.
        {"ab cd efgh", U"ab cd efgh", 30, {U"ab cd ", U"efgh"}},
        // A word wider than the line is cut where it must be.
        {"abcdefghij", U"abcdefghij", 30, {U"abcdef", U"ghij"}},
        // Hard breaks always end a line, also an empty one.
        {"一\n\n二", U"一\n\n二", 100, {U"一\n", U"\n", U"二"}},
        {"一\n", U"一\n", 100, {U"一\n", U""}},
        // Tags are not laid out; sizes are.
        {"<size=20>一二</size>三四", U"一二三四", 45, {U"一二", U"三四"}},
        {"", U"", 50, {}},
    };
    FixedGlyphs glyphs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLayout layout = LayOutText(c.text, Box(c.width), glyphs);
        EXPECT_EQ(Lines(layout, c.plain), c.lines);
        EXPECT_EQ(layout.characterCount, static_cast<int>(std::u32string_view(c.plain).size()));
    }
}

TEST(TextLayout, NoWrapKeepsOneLinePerHardBreak) {
    FixedGlyphs glyphs;
    TextLayoutSettings settings = Box(10);
    settings.wrapping = TextWrapping::NoWrap;
    const TextLayout layout = LayOutText("一二三四\n五", settings, glyphs);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].width, 40);
    EXPECT_EQ(layout.contentWidth, 40);
}

TEST(TextLayout, AlignmentPlacesLinesInTheRectangle) {
    struct Case {
        HorizontalAlignment horizontal;
        VerticalAlignment vertical;
        float firstX;
        float firstBaseline;
    };
    // Two lines of 10 px in a 100 x 100 box: "一二三" (30 px) over "四" (10 px). The ink of a
    // line box of 10 px has its baseline 8 px below the box's top.
    const Case cases[] = {
        {HorizontalAlignment::Left, VerticalAlignment::Top, 0, 8},
        {HorizontalAlignment::Center, VerticalAlignment::Middle, 35, 48},
        {HorizontalAlignment::Right, VerticalAlignment::Bottom, 70, 88},
    };
    FixedGlyphs glyphs;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.horizontal));
        TextLayoutSettings settings = Box(100, 100);
        settings.horizontal = c.horizontal;
        settings.vertical = c.vertical;
        const TextLayout layout = LayOutText("一二三\n四", settings, glyphs);
        ASSERT_EQ(layout.glyphs.size(), 4u);
        EXPECT_EQ(layout.glyphs[0].x, c.firstX);
        EXPECT_EQ(layout.glyphs[0].y, c.firstBaseline);
        EXPECT_EQ(layout.glyphs[3].y, c.firstBaseline + 10);
        EXPECT_EQ(layout.glyphs[3].characterIndex, 4) << "the line feed is character 3";
    }
}

TEST(TextLayout, LineHeightFollowsTheTallestSizeAndTheSpacing) {
    FixedGlyphs glyphs;
    TextLayoutSettings settings = Box(1000);
    settings.lineSpacing = 1.5f;
    const TextLayout layout = LayOutText("a<size=20>B</size>\nc", settings, glyphs);
    ASSERT_EQ(layout.lines.size(), 2u);
    // First box 30 px (20 px x 1.5), ink 20 px centred: baseline 5 + 16.
    EXPECT_EQ(layout.lines[0].baseline, 21);
    // Second box 15 px starting at 30: baseline 30 + 2.5 + 8.
    EXPECT_EQ(layout.lines[1].baseline, 40.5f);
    EXPECT_EQ(layout.contentHeight, 45);
    EXPECT_EQ(layout.glyphs[1].pixelSize, 20);
}

TEST(TextLayout, RenderBlendsOnlyVisibleCharactersInTheirColour) {
    FixedGlyphs glyphs;
    TextLayoutSettings settings = Box(100, 20);
    settings.color = Color{255, 0, 0, 255};
    const TextLayout layout = LayOutText("一<color=#0000FF>二</color>三", settings, glyphs);
    ImageRgba8 image(40, 20);
    RenderText(layout, 2, glyphs, image, 0, 0);
    EXPECT_EQ(image.At(5, 5), (Color{255, 0, 0, 255}));
    EXPECT_EQ(image.At(15, 5), (Color{0, 0, 255, 255}));
    EXPECT_EQ(image.At(25, 5), (Color{0, 0, 0, 0})) << "the third character is hidden";
    EXPECT_EQ(image.At(5, 9), (Color{0, 0, 0, 0})) << "below the baseline";

    // Drawing partly outside the image clips instead of writing out of bounds.
    ImageRgba8 small(8, 8);
    RenderText(layout, 3, glyphs, small, -5, -3);
    EXPECT_EQ(small.At(0, 0), (Color{255, 0, 0, 255}));
    EXPECT_EQ(small.At(7, 0), (Color{0, 0, 255, 255}));
}

TEST(TextLayout, NonFiniteSettingsFallBackInsteadOfPoisoningPositions) {
    FixedGlyphs glyphs;
    TextLayoutSettings settings;
    settings.width = NAN;
    settings.height = INFINITY;
    settings.fontSize = 10;
    settings.lineSpacing = -INFINITY;
    settings.horizontal = HorizontalAlignment::Center;
    settings.vertical = VerticalAlignment::Bottom;
    const TextLayout layout = LayOutText("一二", settings, glyphs);
    ASSERT_EQ(layout.glyphs.size(), 2u);
    for (const LaidOutGlyph& glyph : layout.glyphs) {
        EXPECT_TRUE(std::isfinite(glyph.x));
        EXPECT_TRUE(std::isfinite(glyph.y));
    }
    ImageRgba8 image(4, 4);
    RenderText(layout, 2147483647, glyphs, image, 0, 0);

    settings.fontSize = NAN;
    const TextLayout tiny = LayOutText("一<size=20>二</size>", settings, glyphs);
    ASSERT_EQ(tiny.lines.size(), 2u) << "a width of 0 puts each character on a line";
    EXPECT_TRUE(std::isfinite(tiny.contentHeight));
    EXPECT_EQ(tiny.lines[0].width, 1) << "the base size falls back to 1 px";
    EXPECT_EQ(tiny.lines[1].width, 20);
}
