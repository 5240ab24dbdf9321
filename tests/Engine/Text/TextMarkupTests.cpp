#include "Engine/Text/TextMarkup.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;

namespace {

const CharacterStyle Base{30, Color{255, 255, 255, 255}};

} // namespace

TEST(TextMarkup, TagsAreRemovedAndStyleTheirCharacters) {
    const MarkupText text = TextMarkup::Parse("买<size=48>雨衣</size><color=#FF8800>+5</color>。", Base);
    EXPECT_EQ(text.characters, U"买雨衣+5。");
    ASSERT_EQ(text.styles.size(), 6u);
    EXPECT_EQ(text.styles[0], Base);
    EXPECT_EQ(text.styles[1].size, 48);
    EXPECT_EQ(text.styles[2].size, 48);
    EXPECT_EQ(text.styles[2].color, Base.color);
    EXPECT_EQ(text.styles[3], (CharacterStyle{30, Color{0xFF, 0x88, 0x00, 0xFF}}));
    EXPECT_EQ(text.styles[4].color, (Color{0xFF, 0x88, 0x00, 0xFF}));
    EXPECT_EQ(text.styles[5], Base);
}

TEST(TextMarkup, NestedTagsRestoreTheOuterStyle) {
    const MarkupText text =
        TextMarkup::Parse("<SIZE=20>a<size=40.5>b<Color=#00ff0080>c</color>d</size>e</size>f", Base);
    EXPECT_EQ(text.characters, U"abcdef");
    const float sizes[] = {20, 40.5f, 40.5f, 40.5f, 20, 30};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text.styles[i].size, sizes[i]);
    }
    EXPECT_EQ(text.styles[2].color, (Color{0, 255, 0, 0x80}));
    EXPECT_EQ(text.styles[3].color, Base.color);
}

TEST(TextMarkup, CharacterCounts) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"", 0},
        {"<size=40></size>", 0},
        {"营业额 +5", 6},      // a space counts: the reveal steps over it too
        {"第一行\n第二行", 7}, // so does a line feed
        {"<color=#112233>精神</color>-3", 4},
        {"\U0001F600笑", 2}, // one character outside the BMP counts once
        {"<b>粗</b>", 8},    // unknown tags are text
        {"<size=abc>x", 11}, // malformed values are text
        {"<size=-3>x", 10},
        {"<size=>x", 8},
        {"<color=#12345>x", 15},
        {"<color=red>x", 12},
        {"</size>x", 8}, // closing what was never opened is text
        {"a<b", 3},      // an unterminated bracket is text
        {"\xff", 1},     // an invalid byte is one replacement character
    };
    for (const auto& [markup, count] : cases) {
        SCOPED_TRACE(markup);
        EXPECT_EQ(TextMarkup::Parse(markup, Base).characters.size(), count);
    }
    EXPECT_EQ(TextMarkup::Parse("\xff", Base).characters, U"\uFFFD");
}

TEST(TextMarkup, SizesAreClampedToWhatCanBeRendered) {
    EXPECT_EQ(TextMarkup::Parse("<size=100000>x", Base).styles[0].size, 512);
    EXPECT_EQ(TextMarkup::Parse("<size=0.01>x", Base).styles[0].size, 1);
    EXPECT_EQ(TextMarkup::Parse("x", CharacterStyle{0, {}}).styles[0].size, 1);
}

TEST(TextMarkup, PlainTextDropsTheTagsAndKeepsEverythingElse) {
    EXPECT_EQ(TextMarkup::PlainText("买<size=48>雨衣</size><color=#FF8800>+5</color>。"), "买雨衣+5。");
    EXPECT_EQ(TextMarkup::PlainText("a<b>c</size>d😀"), "a<b>c</size>d😀"); // not tags: kept as written
    EXPECT_EQ(TextMarkup::PlainText(""), "");
}
