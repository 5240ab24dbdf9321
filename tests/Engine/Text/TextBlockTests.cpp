/*
 * Drives TextBlock with fixed-metric glyphs, so that positions, pixel counts and work counters are
 * exact numbers. Each test sets the box and the text, then changes the visible limit or repeats
 * the same calls, and compares the outcome with the earlier one. The counters in FixedGlyphs tell
 * whether a repeated call laid out or rendered again.
 */
#include "Engine/Text/TextBlock.h"
#include "FixedGlyphs.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::FixedGlyphs;

namespace {

// Han characters are 10 pixels wide at this size, so four fit in 45 pixels and a fifth wraps.
TextLayoutSettings Box() {
    TextLayoutSettings settings;
    settings.width = 45;
    settings.height = 100;
    settings.fontSize = 10;
    return settings;
}

} // namespace

TEST(TextBlock, RevealingCharactersNeverMovesTheLayout) {
    FixedGlyphs glyphs;
    TextBlock block(glyphs);
    block.SetSettings(Box());
    block.SetText("<color=#FF0000>夜班</color>开始了。你听见门铃……");
    block.SetMaxVisibleCharacters(0);
    // A copy, so later calls to Layout cannot change what the loop compares against.
    const TextLayout first = block.Layout();
    const int count = block.CharacterCount();
    EXPECT_EQ(count, 13);
    for (int visible = 1; visible <= count; ++visible) {
        SCOPED_TRACE(visible);
        block.SetMaxVisibleCharacters(visible);
        const TextLayout& now = block.Layout();
        ASSERT_EQ(now.glyphs.size(), first.glyphs.size());
        for (std::size_t i = 0; i < now.glyphs.size(); ++i) {
            EXPECT_EQ(now.glyphs[i].x, first.glyphs[i].x);
            EXPECT_EQ(now.glyphs[i].y, first.glyphs[i].y);
        }
    }
    block.SetMaxVisibleCharacters(TextBlock::ShowAll);
    EXPECT_EQ(block.Layout().lines.size(), first.lines.size());
}

TEST(TextBlock, VisibleLimitHidesInkButKeepsPlaces) {
    FixedGlyphs glyphs;
    TextBlock block(glyphs);
    block.SetSettings(Box());
    block.SetText("一二三四五六");
    // Draws into a fresh image on each call and counts the pixels whose alpha, the fourth byte of
    // each, is not zero.
    auto inked = [&] {
        ImageRgba8 image(45, 30);
        block.Draw(image, 0, 0);
        int pixels = 0;
        for (std::size_t i = 3; i < image.pixels.size(); i += 4)
            pixels += image.pixels[i] != 0;
        return pixels;
    };
    const int perCharacter = 10 * 8;
    EXPECT_EQ(inked(), 6 * perCharacter);
    block.SetMaxVisibleCharacters(5);
    EXPECT_EQ(inked(), 5 * perCharacter);
    block.SetMaxVisibleCharacters(0);
    EXPECT_EQ(inked(), 0);
    // A negative limit is stored as 0.
    block.SetMaxVisibleCharacters(-1);
    EXPECT_EQ(block.MaxVisibleCharacters(), 0);
}

TEST(TextBlock, UnchangedTextIsNotLaidOutOrRenderedAgain) {
    FixedGlyphs glyphs;
    TextBlock block(glyphs);
    block.SetSettings(Box());
    block.SetText("一二三一二三");
    ImageRgba8 image(45, 30);
    block.Draw(image, 0, 0);
    // Six characters, but only three different glyphs at one size.
    EXPECT_EQ(glyphs.renders, 3) << "each glyph is rendered once";
    const std::uint64_t revision = block.Revision();
    const int layouts = glyphs.lineQueries;
    block.SetText("一二三一二三");
    block.SetSettings(Box());
    block.Draw(image, 0, 0);
    EXPECT_EQ(block.Revision(), revision);
    EXPECT_EQ(glyphs.lineQueries, layouts) << "no second layout";
    EXPECT_EQ(glyphs.renders, 3);

    block.SetMaxVisibleCharacters(2);
    EXPECT_NE(block.Revision(), revision) << "a new limit changes the picture";
    TextLayoutSettings wider = Box();
    // Six characters take 60 pixels, so they now fit on one line.
    wider.width = 100;
    block.SetSettings(wider);
    EXPECT_EQ(block.Layout().lines.size(), 1u);
}
