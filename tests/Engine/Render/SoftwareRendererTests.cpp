/*
 * Draws small widget scenes in software and checks single pixels, the fit of the canvas to a
 * screen, the digest of a drawing and the cache that redraws parts of a frame. Scenes are placed
 * in canvas units with y counted upwards, while screenshots are read in pixels with y counted
 * downwards, so most expected rows are measured from the other end. Many tests take one picture,
 * change a widget and take another. The cache test uses a full screenshot as its reference.
 */
#include "Engine/Render/SoftwareRenderer.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectMask.h"
#include "Engine/Widgets/Slider.h"
#include "WidgetScene.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::WidgetScene;

namespace {

constexpr Color Black{0, 0, 0, 255};
constexpr Color Red{255, 0, 0, 255};
constexpr Color Green{0, 255, 0, 255};
constexpr Color Blue{0, 0, 255, 255};

struct SoftwareRendererTest : WidgetScene {
    GameObject& Panel(const char* name, GameObject* parent, float x, float y, float w, float h, Color color) {
        GameObject& object = Make(name, parent);
        Place(object, x, y, w, h);
        object.AddComponent<Image>().SetColor(color);
        return object;
    }
    // Blending at full coverage into a new, transparent image stores the two colours unchanged.
    static Picture TwoByOne() { // red on the left, blue on the right
        auto pixels = std::make_shared<ImageRgba8>(2, 1);
        pixels->Blend(0, 0, Red, 255);
        pixels->Blend(1, 0, Blue, 255);
        return Picture{"two", 2, 1, pixels};
    }
};

} // namespace

TEST(Canvas, GrowsWithTheScreenAndFitsUniformlyWithBarsOnlyWhereTheShapesDiffer) {
    struct Case {
        const char* what;
        int screenWidth, screenHeight; // the canvas is that of this screen
        int width, height;             // drawn into a target of this size
        float canvasHeight;
        float scale;
        float offsetX;
        float offsetY;
    };
    const Case cases[] = {
        {"9:16 screen", 1080, 1920, 1080, 1920, 1920, 1, 0, 0},
        {"9:16 at half size", 540, 960, 540, 960, 1920, 0.5f, 0, 0},
        {"9:20 phone, full bleed", 1080, 2400, 1080, 2400, 2400, 1, 0, 0},
        {"9:20 phone at a third", 360, 800, 360, 800, 2400, 1.0f / 3.0f, 0, 0},
        {"wider than 9:16: bars at the sides", 1000, 960, 1000, 960, 1920, 0.5f, 230, 0},
        {"another target's shape: bars above and below", 1080, 1920, 540, 1200, 1920, 0.5f, 0, 120},
        {"no screen yet: the shortest canvas", 0, 0, 540, 960, 1920, 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The canvas is 1080 wide and grows in height with the screen, but not below 1920. For 360
        // x 800 it is 1080 * 800 / 360 = 2400 high; for 1000 x 960 that would give about 1037, so
        // it stays at 1920.
        const RectF canvas = Canvas::ForScreen(c.screenWidth, c.screenHeight);
        EXPECT_FLOAT_EQ(canvas.width, 1080);
        EXPECT_FLOAT_EQ(canvas.height, c.canvasHeight);
        // The smaller of the two ratios is the scale and the rest is split into equal bars. For
        // 1000 x 960 the ratios are 0.93 and 0.5, the drawing is 540 wide, and (1000 - 540) / 2 =
        // 230 is left on each side.
        const CanvasFit fit = Canvas::Fit(canvas, c.width, c.height);
        EXPECT_FLOAT_EQ(fit.scale, c.scale);
        EXPECT_FLOAT_EQ(fit.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(fit.offsetY, c.offsetY);
        // The rectangle reaches from y 200 to 600, so its pixel top comes from 600, its upper
        // edge.
        const PixelRect rect = fit.ToPixels({100, 200, 300, 400}); // y up in, y down out
        EXPECT_FLOAT_EQ(rect.left, c.offsetX + 100 * c.scale);
        EXPECT_FLOAT_EQ(rect.top, c.offsetY + (c.canvasHeight - 600) * c.scale);
        // The lower left corner in pixels maps back to the rectangle's origin, (100, 200), within
        // rounding.
        const Vector2 back = fit.ToReference(rect.left, rect.bottom);
        EXPECT_NEAR(back.x, 100, 1e-3);
        EXPECT_NEAR(back.y, 200, 1e-3);
    }
    EXPECT_EQ(Canvas::Fit(1080, 2400).offsetY, 0) << "a screen's own canvas fills it";
}

TEST_F(SoftwareRendererTest, ATallScreenIsFilledToItsEdges) {
    // The canvas comes from the device's screen, so this must be set before the picture is taken.
    // At a third of the size, each 100 unit strip is about 33 pixels high.
    host.Device().SetScreen(360, 800);
    Panel("Top", nullptr, 0, 2300, 1080, 100, Red);   // the top 100 of a 2400-tall canvas
    Panel("Bottom", nullptr, 0, 0, 1080, 100, Green); // and the bottom 100
    const ImageRgba8 shot = host.Screenshot();
    ASSERT_EQ(shot.width, 360);
    ASSERT_EQ(shot.height, 800);
    EXPECT_EQ(shot.At(180, 0), Red) << "no bar above";
    EXPECT_EQ(shot.At(180, 799), Green) << "no bar below";
    EXPECT_EQ(shot.At(180, 400), Black);
}

TEST_F(SoftwareRendererTest, PlacesByAnchorsInTreeOrderWithBars) {
    GameObject& back = Make("Back");
    back.AddComponent<RectTransform>(); // fills the canvas
    back.AddComponent<Image>().SetColor(Red);
    GameObject& bar = Make("Bar", &back); // a strip across the top tenth, 40 in from the sides
    RectTransform& rect = bar.AddComponent<RectTransform>();
    // The anchors span the full width and the top tenth of the parent, and the offsets then move
    // the sides inwards. The strip covers x 40 to 1040 and y 1728 to 1920 on the canvas.
    rect.SetAnchorMin({0, 0.9f});
    rect.SetAnchorMax({1, 1});
    rect.SetOffsetMin({40, 0});
    rect.SetOffsetMax({-40, 0});
    bar.AddComponent<Image>().SetColor(Green);
    Panel("Later", &back, 0, 0, 540, 960, Blue); // lower-left quarter, over its earlier sibling
    // This panel comes last and would paint everything black if inactive objects were drawn.
    Panel("Hidden", &back, 0, 0, 1080, 1920, Black).SetActive(false);

    const ImageRgba8 shot = host.Screenshot(1000, 960); // scale 0.5, bars 230 wide each side
    struct Probe {
        int x;
        int y;
        Color color;
    };
    // A canvas x becomes 230 + x / 2. The strip therefore runs from column 250 to 750, and the
    // blue panel's corner lies at column 500, row 480, with a probe just inside and one just
    // outside it.
    const Probe probes[] = {
        {100, 480, Black}, {900, 480, Black}, // the bars
        {240, 10, Red},    {260, 10, Green},  // the strip is inset by 40 reference pixels = 20
        {740, 10, Green},  {760, 10, Red},    {500, 100, Red},
        {240, 950, Blue},  {499, 481, Blue},  {501, 479, Red},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(shot.At(p.x, p.y), p.color);
    }
}

TEST_F(SoftwareRendererTest, MasksClipTheirDescendants) {
    GameObject& viewport = Panel("Viewport", nullptr, 0, 0, 500, 500, Red);
    viewport.AddComponent<RectMask>();
    // The content is twice as wide and high as the viewport, so without the mask the two outer
    // probes would be green instead of black.
    Panel("Content", &viewport, 0, 0, 1000, 1000, Green);
    const ImageRgba8 shot = host.Screenshot();
    EXPECT_EQ(shot.At(499, 1920 - 499), Green);
    EXPECT_EQ(shot.At(501, 1920 - 10), Black);
    EXPECT_EQ(shot.At(10, 1920 - 501), Black);
}

TEST_F(SoftwareRendererTest, PicturesStretchOrKeepTheirAspectAndAreTinted) {
    GameObject& portrait = Panel("Portrait", nullptr, 0, 1520, 400, 400, Color{255, 255, 255, 255});
    Image& image = *portrait.GetComponent<Image>();
    image.SetPicture(TwoByOne());
    ImageRgba8 shot = host.Screenshot();
    EXPECT_EQ(shot.At(50, 10), Red);
    EXPECT_EQ(shot.At(350, 390), Blue) << "stretched over the whole square";
    // The picture is twice as wide as high, so in the 400 x 400 square it keeps the width and
    // leaves 100 empty rows above and below.
    image.SetPreserveAspect(true); // 400 x 200, centred: rows 100..299
    image.SetColor({255, 255, 255, 255});
    shot = host.Screenshot();
    EXPECT_EQ(shot.At(50, 50), Black);
    EXPECT_EQ(shot.At(50, 150), Red);
    EXPECT_EQ(shot.At(350, 250), Blue);
    EXPECT_EQ(shot.At(350, 350), Black);
    image.SetColor({255, 255, 255, 0});
    EXPECT_EQ(host.Screenshot().At(50, 150), Black) << "a transparent tint draws nothing";
}

TEST_F(SoftwareRendererTest, ButtonsTintTheirImageByState) {
    GameObject& object = Panel("Go", nullptr, 0, 1820, 100, 100, Color{200, 100, 50, 255});
    Button& button = object.AddComponent<Button>();
    // The colours are for the normal, pressed and disabled states, and each multiplies the image's
    // own colour. Pressed turns 200 into 200 * 128 / 255, about 100; disabled keeps the red and
    // removes green and blue.
    button.SetColors({{255, 255, 255, 255}, {128, 128, 128, 255}, {255, 0, 0, 255}});
    EXPECT_EQ(host.Screenshot().At(50, 50), (Color{200, 100, 50, 255}));
    button.SetHeld(true);
    EXPECT_EQ(host.Screenshot().At(50, 50), (Color{100, 50, 25, 255}));
    // The button is still held here, so this shows which of the two states takes precedence.
    button.SetInteractable(false);
    EXPECT_EQ(host.Screenshot().At(50, 50), (Color{200, 0, 0, 255})) << "disabled wins over pressed";
}

TEST_F(SoftwareRendererTest, SliderHandleFollowsTheValue) {
    GameObject& object = Make("Volume");
    // The handle's centre stays its radius away from both ends: it moves from x 145 at value 0 to
    // x 855 at value 1. Halfway, at x 500, the bar changes from the track colour to the fill
    // colour.
    Place(object, 100, 1720, 800, 100); // rows 100..199, the handle radius 45
    Slider& slider = object.AddComponent<Slider>();
    const SliderColors colors = slider.Colors();
    ImageRgba8 shot = host.Screenshot();
    EXPECT_EQ(shot.At(145, 150), colors.handle) << "at the left end";
    EXPECT_EQ(shot.At(500, 150), colors.track);
    slider.SetValue(1.0f);
    shot = host.Screenshot();
    EXPECT_EQ(shot.At(855, 150), colors.handle);
    EXPECT_EQ(shot.At(500, 150), colors.fill);
    // Row 120 is 30 pixels above the centre line, a distance the handle's radius of 45 would cover
    // but the bar does not.
    EXPECT_EQ(shot.At(500, 120), Black) << "the track is thinner than the handle";
}

TEST_F(SoftwareRendererTest, DigestChangesExactlyWhenTheDrawingWould) {
    GameObject& object = Panel("Text", nullptr, 0, 0, 500, 500, Red);
    Label& label = object.AddComponent<Label>();
    label.SetText("夜班");
    const auto first = SoftwareRenderer::Digest(host.Engine(), 540, 960);
    // Running frames alone must not alter the digest, or an unchanged scene would look changed.
    host.StepFrames(3);
    EXPECT_EQ(SoftwareRenderer::Digest(host.Engine(), 540, 960), first) << "nothing changed";
    // The target's size is part of the digest, even for the same scene.
    EXPECT_NE(SoftwareRenderer::Digest(host.Engine(), 600, 960), first);
    label.SetMaxVisibleCharacters(1);
    // The later digests are compared with this one, in which a single character of the label is
    // visible.
    const auto revealed = SoftwareRenderer::Digest(host.Engine(), 540, 960);
    EXPECT_NE(revealed, first);
    object.GetComponent<Image>()->SetColor(Green);
    EXPECT_NE(SoftwareRenderer::Digest(host.Engine(), 540, 960), revealed);
    object.SetActive(false);
    EXPECT_NE(SoftwareRenderer::Digest(host.Engine(), 540, 960), revealed);
}

TEST_F(SoftwareRendererTest, FrameCacheRedrawsOnlyWhatChangedAndMatchesAFullDrawing) {
    GameObject& back = Panel("Back", nullptr, 0, 0, 1080, 1920, Color{20, 30, 40, 255});
    GameObject& box = Panel("Box", &back, 100, 100, 400, 400, Color{200, 100, 50, 200});
    GameObject& text = Make("Text", &back);
    Place(text, 0, 1720, 500, 100); // text taller than its rectangle overflows below it
    Label& label = text.AddComponent<Label>();
    label.SetFontSize(100);
    label.SetText("一二三四五六七八九十");
    // The text starts hidden, so the first steps change only how much of it is revealed.
    label.SetMaxVisibleCharacters(0);
    FrameCache cache;
    // The first update has no earlier frame to build on and reports everything as damaged; the
    // second finds no difference and returns an empty box.
    EXPECT_EQ(cache.Update(host.Engine(), 540, 960), (PixelBox{0, 0, 540, 960}))
        << "the first frame is whole";
    EXPECT_TRUE(cache.Update(host.Engine(), 540, 960).Empty()) << "nothing changed";

    struct Step {
        const char* what;
        std::function<void()> change;
        // Whether the damage must stay below half of the frame. The reordering step leaves this
        // unchecked.
        bool partial{true};
    };
    const Step steps[] = {
        {"reveal", [&] { label.SetMaxVisibleCharacters(3); }},
        {"reveal onto the overflowing line", [&] { label.SetMaxVisibleCharacters(8); }},
        {"move",
         [&] {
             box.GetComponent<RectTransform>()->SetOffsetMin({300, 150});
         }},
        {"hide", [&] { box.SetActive(false); }},
        {"add", [&] { Panel("New", &back, 900, 1700, 100, 100, Red); }},
        {"recolour", [&] { label.SetColor(Green); }},
        {"show again", [&] { box.SetActive(true); }},
        {"reorder: the box now over the text", [&] { box.SetParent(nullptr); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The steps build on each other: each starts from the scene and the cached frame that the
        // one before it left.
        step.change();
        const PixelBox damage = cache.Update(host.Engine(), 540, 960);
        EXPECT_FALSE(damage.Empty());
        if (step.partial) {
            EXPECT_LT((damage.right - damage.left) * (damage.bottom - damage.top), 540 * 960 / 2)
                << "only a part";
        }
        // The patched frame must equal a complete drawing in every pixel. A moved or hidden object
        // that left its old place undamaged would fail here, and so would the translucent box if
        // it were blended a second time over its own earlier pixels.
        EXPECT_EQ(cache.Frame().pixels, host.Screenshot(540, 960).pixels);
    }
}

TEST_F(SoftwareRendererTest, TranslucentPanelsBlendOverWhatIsBelowThem) {
    // Source over an opaque pixel, channel by channel: (source * a + below * (255 - a) + 127) / 255.
    const Color below{10, 200, 255, 255};
    GameObject& back = Panel("Back", nullptr, 0, 0, 1080, 1920, below);
    const Color colors[] = {
        {255, 0, 128, 1}, {255, 0, 128, 64}, {0, 255, 37, 128}, {200, 90, 255, 200}, {255, 255, 255, 254}};
    // The veils are stacked upwards from the bottom without overlapping, so each one blends with
    // the backdrop alone.
    for (std::size_t i = 0; i < std::size(colors); ++i) {
        Panel(("Veil" + std::to_string(i)).c_str(), &back, 0, static_cast<float>(i) * 200, 1080, 200,
              colors[i]);
    }
    const ImageRgba8 shot = host.Screenshot(108, 192); // each veil 20 pixels high
    // Adding 127 before the division rounds to the nearest value. For the first veil's red this is
    // (255 * 1 + 10 * 254 + 127) / 255 = 2922 / 255, which gives 11.
    auto over = [](std::uint8_t source, std::uint8_t under, unsigned a) {
        return static_cast<std::uint8_t>((source * a + under * (255 - a) + 127) / 255);
    };
    for (std::size_t i = 0; i < std::size(colors); ++i) {
        const Color c = colors[i];
        SCOPED_TRACE(int(c.a));
        const Color expected{over(c.r, below.r, c.a), over(c.g, below.g, c.a), over(c.b, below.b, c.a), 255};
        // This is a row near the middle of the veil, counted from the bottom: row 181 for the
        // first veil, which covers rows 172 to 191, and 101 for the last.
        const int y = 191 - static_cast<int>(i) * 20 - 10;
        // The probes are the two edge columns and one in the middle, so a row whose ends are
        // blended differently would be noticed.
        for (int x : {0, 53, 107})
            EXPECT_EQ(shot.At(x, y), expected);
    }
}
