/*
 * Builds a small tree of objects and checks that screen rectangles are worked out from the parent
 * down, also through an object without a rectangle.
 */
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Widgets/RectTransform.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;

TEST(RectTransform, NestedRectanglesResolveWithinTheirParents) {
    Headless::HeadlessHost host;
    auto& canvas = host.Engine().CreateObject("Canvas");
    canvas.AddComponent<RectTransform>(); // fills the screen
    auto& box = canvas.CreateChild("Box");
    auto& boxRect = box.AddComponent<RectTransform>();
    boxRect.SetAnchorMin({0.0f, 0.0f});
    boxRect.SetAnchorMax({1.0f, 0.25f}); // the bottom quarter
    boxRect.SetOffsetMin({40.0f, 40.0f});
    boxRect.SetOffsetMax({-40.0f, 0.0f});
    auto& plain = box.CreateChild("Plain"); // no rectangle: takes its parent's
    auto& button = plain.CreateChild("Button");
    auto& buttonRect = button.AddComponent<RectTransform>();
    buttonRect.SetAnchorMin({0.5f, 0.5f});
    buttonRect.SetAnchorMax({0.5f, 0.5f});
    buttonRect.SetOffsetMin({-100.0f, -30.0f});
    buttonRect.SetOffsetMax({100.0f, 30.0f});

    const RectF screen{0, 0, 1080, 1920};
    // Left 0 + 40, right 1080 - 40 = 1040, bottom 0 + 40, top 1920 / 4 = 480: 1000 wide and 440
    // high.
    EXPECT_EQ(RectTransform::ScreenRect(box, screen), (RectF{40, 40, 1000, 440}));
    EXPECT_EQ(RectTransform::ScreenRect(plain, screen), (RectF{40, 40, 1000, 440}));
    // The box's centre is (540, 260); the offsets put the corner at (440, 230).
    EXPECT_EQ(RectTransform::ScreenRect(button, screen), (RectF{440, 230, 200, 60}));
    // One step for each of the four setter calls.
    EXPECT_EQ(boxRect.Revision(), 4u);
}
