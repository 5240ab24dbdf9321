/*
 * Measures whether each button style can be told apart and read in its normal, pressed, locked and
 * selected states. Every style gets a fresh button on one shared canvas, is taken through the
 * states in turn, and has its colours compared by contrast ratio. The normal colours are recorded
 * first, because the later states are judged against them.
 */
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "UI/Theme.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace Quietwick;
using Engine::Color;
using Engine::Headless::HeadlessHost;
using UI::Theme::ButtonLook;
using UI::Theme::ButtonStyle;
namespace Palette = UI::Theme::Palette;

namespace {

// Contrast ratio of two colours (relative luminance, sRGB).
double Contrast(Color a, Color b) {
    // Undoes the sRGB curve: the weights below apply to linear light, not to the stored byte
    // values.
    auto channel = [](std::uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&](Color c) {
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    // The 0.05 keeps the ratio finite against black: white on black gives 1.05 / 0.05 = 21, and
    // equal colours give 1.
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    // Larger over smaller, so the order of the arguments does not matter and the result is at
    // least 1.
    return std::max(x, y) / std::min(x, y);
}

} // namespace

TEST(Theme, ButtonsShowNormalPressedDisabledAndSelectedApart) {
    HeadlessHost host;
    Engine::GameObject& canvas = host.Engine().CreateObject("Canvas");
    UI::Theme::Fill(canvas);
    for (const ButtonStyle style :
         {ButtonStyle::Primary, ButtonStyle::Secondary, ButtonStyle::Choice, ButtonStyle::Tab}) {
        SCOPED_TRACE(static_cast<int>(style));
        Engine::Button& button = UI::Theme::MakeButton(canvas, "Button", "选项", style);
        // A fixed place and size, so that the pixel sampled at (500, 1900) belongs to the button
        // for every style.
        UI::Theme::Place(button.Object(), {0, 0}, {0, 0}, {0, 0}, {540, 132});
        auto& look = *button.Object().GetComponent<ButtonLook>();
        auto& label = *button.Object().GetComponentInChildren<Engine::Label>();
        auto& face = *button.Object().GetComponent<Engine::Image>();

        host.StepFrame();
        const Color normalFace = face.Color();
        const Color normalLabel = label.Color();
        EXPECT_GE(Contrast(normalFace, normalLabel), 7.0) << "a live label reads at once";
        const Color drawnNormal = host.Screenshot().At(500, 1900);

        button.SetHeld(true);
        // Pressing is judged on the drawn picture, not on the image's colour property.
        EXPECT_NE(host.Screenshot().At(500, 1900), drawnNormal) << "pressed looks pressed";
        button.SetHeld(false);

        button.SetInteractable(false);
        host.StepFrame();
        EXPECT_NE(face.Color(), normalFace);
        EXPECT_EQ(label.Color(), Palette::TextOff) << "a locked button's label is dimmed too";
        EXPECT_LT(Contrast(face.Color(), label.Color()), Contrast(normalFace, normalLabel))
            << "it reads as off";
        // Together with the check before it, this holds the locked label in a band: at least 4.5,
        // but below the contrast of the live one.
        EXPECT_GE(Contrast(face.Color(), label.Color()), 4.5) << "and still reads";
        EXPECT_GE(Contrast(face.Color(), Palette::Surface), 1.2) << "its face shows on a card";
        EXPECT_GE(Contrast(face.Color(), Palette::Night), 1.4) << "and on the backdrop";
        EXPECT_GT(Contrast(normalLabel, label.Color()), 2.0) << "locked and live labels differ plainly";

        look.SetSelected(true); // shows even when it can no longer be pressed (a taken upgrade)
        EXPECT_NE(face.Color(), Palette::Sunken);
        EXPECT_GE(Contrast(face.Color(), label.Color()), 4.5);
        // Both states are undone, so the normal face must come back with nothing left over from
        // locking or selecting.
        button.SetInteractable(true);
        look.SetSelected(false);
        host.StepFrame();
        EXPECT_EQ(face.Color(), normalFace);
        // Each style uses the same name and place, so the old button has to go before the next one
        // is made.
        button.Object().Destroy();
    }
}
