/*
 * Shows that a widget type defined here takes part in drawing, tinting, digests and pointer input
 * purely through the virtual methods it overrides. A press sets a flag on the widget, drawing and
 * the digest read that flag, and the release clears it and counts a click. The test watches each
 * stage through screenshots and digests.
 */
#include "Engine/Input/PointerInput.h"
#include "Engine/Render/SoftwareRenderer.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Widget.h"
#include "WidgetScene.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::WidgetScene;

namespace {

constexpr Color Black{0, 0, 0, 255};
constexpr Color White{255, 255, 255, 255};
constexpr Color Red{255, 0, 0, 255};

// A widget the renderer and the pointer have never heard of: a square that lights up in
// its middle while pressed, clicks on release, and halves the brightness of its object's
// panel.
class Lamp : public ComponentOf<Lamp, Widget> {
public:
    int clicks{0};
    bool lit{false};

    int DrawLayer() const override { return 5; }
    void Draw(Painter& painter, const PixelRect& rect) const override {
        // A quarter of the width is left free on each side, so a 400-pixel square lights from 100
        // to 300 and its edge keeps showing the panel.
        if (lit) {
            const float w = rect.Width() / 4;
            painter.Fill({rect.left + w, rect.top + w, rect.right - w, rect.bottom - w}, Red);
        }
    }
    // The digest has to change whenever the look does, so the flag that decides what is drawn goes
    // into it.
    void Describe(DrawDigest& digest, const PixelRect&, PixelRect&, float) const override { digest.Add(lit); }
    Color Tint() const override { return {128, 128, 128, 255}; }
    bool StopsTaps() const override { return true; }
    bool TakesPointer() const override { return true; }
    bool AcceptsPointer() const override { return true; }
    bool PointerDown(Vector2) override {
        lit = true;
        return false;
    }
    bool PointerUp(Vector2, bool over) override {
        lit = false;
        // A release away from the widget puts the light out but is no click.
        clicks += over ? 1 : 0;
        return over;
    }
};

} // namespace

TEST_F(WidgetScene, ANewWidgetDrawsTintsAndTakesTapsWithoutTheRendererKnowingIt) {
    GameObject& object = Make("Lamp");
    Place(object, 0, 1520, 400, 400); // the top-left 400 x 400 pixels of the shot
    object.AddComponent<Image>().SetColor(White);
    Lamp& lamp = object.AddComponent<Lamp>();

    ImageRgba8 shot = host.Screenshot();
    EXPECT_EQ(shot.At(200, 200), (Color{128, 128, 128, 255})) << "its tint reaches the panel";
    EXPECT_EQ(shot.At(500, 200), Black);

    // Pointer y 1720 is screenshot row 1920 - 1720 = 200, the same spot as the pixel checks.
    EXPECT_EQ(PointerInput::HitTest(host.Engine(), {200, 1720}), &object);
    PointerInput pointer;
    pointer.Down(host.Engine(), {200, 1720});
    // Taken while the lamp is lit, to be compared with the digest after the release.
    const auto pressed = SoftwareRenderer::Digest(host.Engine(), 540, 960);
    shot = host.Screenshot();
    // The red is at full strength: the tint darkens the panel but not what the lamp draws itself.
    EXPECT_EQ(shot.At(200, 200), Red) << "drawn over the panel, by its own layer";
    EXPECT_EQ(shot.At(50, 200), (Color{128, 128, 128, 255}));
    pointer.Up(host.Engine(), {200, 1720});
    EXPECT_EQ(lamp.clicks, 1);
    EXPECT_NE(SoftwareRenderer::Digest(host.Engine(), 540, 960), pressed) << "its look is in the digest";
    EXPECT_TRUE(host.IsClickable("Lamp"));

    lamp.SetEnabled(false);
    EXPECT_EQ(host.Screenshot().At(200, 200), White) << "a disabled widget draws and tints nothing";
}
