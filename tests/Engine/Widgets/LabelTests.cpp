/*
 * Tests Label through a running headless host, reading results both from the label and from
 * screenshots. TopLeftLabel makes an object with a known rectangle and fixed-metric text, so each
 * test can name the pixels where ink must or must not be. Tests then change text, limit, wrapping,
 * colour or alignment on that label and take the layout or a new screenshot to see the effect.
 */
#include "Engine/Widgets/Label.h"
#include "WidgetScene.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::WidgetScene;

namespace {

struct LabelTest : WidgetScene {
    // A 500 x 200 label at the top-left of the canvas, 100-pixel text: five Han characters
    // a line, the first line's boxes in screenshot rows 0..79, the second's in 100..179.
    Label& TopLeftLabel(std::string_view text) {
        GameObject& object = Make("Text");
        // Rectangles count up from the bottom while screenshot rows count down from the top: 1720
        // + 200 = 1920 is the canvas height, so the label starts at row 0.
        Place(object, 0, 1720, 500, 200);
        Label& label = object.AddComponent<Label>();
        label.SetFontSize(100);
        label.SetText(text);
        return label;
    }
    static bool Inked(const ImageRgba8& shot, int x, int y) {
        return shot.At(x, y) == Color{255, 255, 255, 255};
    }
};

} // namespace

TEST_F(LabelTest, CountsCharactersAfterMarkupAndShowsUpToTheLimit) {
    struct Case {
        const char* text;
        bool rich;
        int limit;
        int count;
        const char* visible;
    };
    // With rich text off the tags count as characters: 9 for the opening tag, 1 for the text and 7
    // for the closing tag make 17, and a limit of 7 stops inside the first tag. A negative limit
    // shows nothing.
    const Case cases[] = {
        {"<color=#FF0000>红</color>色和<size=20>蓝</size>", true, Label::ShowAll, 4, "红色和蓝"},
        {"<color=#FF0000>红</color>色和<size=20>蓝</size>", true, 2, 4, "红色"},
        {"<b>粗</b>", true, Label::ShowAll, 8, "<b>粗</b>"}, // unknown tags stay text
        {"<size=20>小</size>", false, 7, 17, "<size=2"},
        {"夜班", true, -3, 2, ""},
        {"", true, Label::ShowAll, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label& label = TopLeftLabel(c.text);
        label.SetRichText(c.rich);
        label.SetMaxVisibleCharacters(c.limit);
        label.ForceLayout();
        EXPECT_EQ(label.CharacterCount(), c.count);
        EXPECT_EQ(label.VisibleText(), c.visible);
        EXPECT_EQ(host.LabelVisibleText("Text"), c.visible);
        // Each row makes an object with the same name, so the old one goes before the next lookup
        // by name.
        label.Object().Destroy();
    }
}

TEST_F(LabelTest, WrapsInsideItsRectangleAndFollowsTextChanges) {
    Label& label = TopLeftLabel("一二三四五六");
    EXPECT_EQ(label.Layout().lines.size(), 2u) << "five characters fit in 500 pixels";
    label.SetText("一二");
    EXPECT_EQ(label.CharacterCount(), 2) << "the count follows the text without an explicit layout";
    EXPECT_EQ(label.Layout().lines.size(), 1u);
    label.SetText("一二三四五六");
    label.SetWrapping(false);
    EXPECT_EQ(label.Layout().lines.size(), 1u);
}

TEST_F(LabelTest, HiddenCharactersDrawNothingAndShownOnesStayInPlace) {
    Label& label = TopLeftLabel("一二三四五六");
    const ImageRgba8 full = host.Screenshot();
    label.SetMaxVisibleCharacters(3);
    const ImageRgba8 partial = host.Screenshot();
    // Samples the middle of each box on the first line, x = 50, 150 and so on to 450; only the
    // first three keep their ink.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(Inked(full, 100 * k + 50, 40));
        EXPECT_EQ(Inked(partial, 100 * k + 50, 40), k < 3);
    }
    EXPECT_TRUE(Inked(full, 50, 140)) << "the sixth character on the second line";
    EXPECT_FALSE(Inked(partial, 50, 140));
    // Steps of 7 check a grid of points, stopping at x = 300, before the fourth character, which
    // differs between the shots.
    for (int y = 0; y < 100; y += 7) { // the first three characters, every pixel around them
        for (int x = 0; x < 300; x += 7)
            ASSERT_EQ(full.At(x, y), partial.At(x, y)) << x << "," << y << ": shown characters moved";
    }
    label.SetMaxVisibleCharacters(Label::ShowAll);
    EXPECT_EQ(host.Screenshot().pixels, full.pixels);
}

TEST_F(LabelTest, ColourAndAlignmentPlaceTheInk) {
    Label& label = TopLeftLabel("一");
    label.SetColor({255, 0, 0, 255});
    EXPECT_EQ(host.LabelColor("Text"), (Color{255, 0, 0, 255}));
    struct Case {
        TextAlignment alignment;
        int x; // centre of the one box in screenshot pixels
        int y;
    };
    // The box is 100 wide, its ink 80 high in a line box of 100 centred on the baseline.
    const Case cases[] = {{TextAlignment::TopLeft, 50, 40},
                          {TextAlignment::Top, 250, 40},
                          {TextAlignment::BottomRight, 450, 140},
                          {TextAlignment::Center, 250, 90},
                          {TextAlignment::Left, 50, 90}};
    // For the centred case the box starts at x = (500 - 100) / 2 = 200, so its middle is 250. The
    // line box starts at row (200 - 100) / 2 = 50 and its ink is 80 high, so the middle of the ink
    // is row 90.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        label.SetAlignment(c.alignment);
        const ImageRgba8 shot = host.Screenshot();
        EXPECT_EQ(shot.At(c.x, c.y), (Color{255, 0, 0, 255}));
        EXPECT_EQ(shot.At(c.x + 100, c.y), (Color{0, 0, 0, 255})) << "nothing beside it";
    }
}

TEST_F(LabelTest, InlineSizesScaleWithTheCanvas) {
    Label& label = TopLeftLabel("<size=50>一</size>二");
    const ImageRgba8 half = host.Screenshot(540, 960);
    // At half scale the small box is 25 pixels wide and the large one follows at 25..74.
    EXPECT_TRUE(half.At(12, 35) == (Color{255, 255, 255, 255}));
    // Row 35 crosses both characters: they share a baseline at row 40, with the small ink in rows
    // 20 to 39 and the large in rows 0 to 39.
    EXPECT_TRUE(half.At(30, 35) == (Color{255, 255, 255, 255}));
    EXPECT_TRUE(half.At(80, 35) == (Color{0, 0, 0, 255}));
    EXPECT_EQ(label.CharacterCount(), 2);
}
