/*
 * Checks the safe-area component against a headless device: the panel's anchors have to become the
 * safe area as fractions of the screen, with both offsets at zero. Build sets up the device and
 * the panel, a test then changes the device and steps frames, and ExpectAnchors compares the
 * result. A device change is picked up during a stepped frame, so a check made before StepFrame
 * still sees the old fit. The rectangle's revision tells whether the layout was written at all,
 * even with equal values.
 */
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "UI/SafeAreaFitter.h"

#include <gtest/gtest.h>

using namespace Quietwick;
using Engine::RectF;
using Engine::RectTransform;
using Engine::Vector2;
using Engine::Headless::HeadlessHost;

namespace {

struct SafeAreaFitterTest : testing::Test {
    HeadlessHost host;
    Engine::GameObject* root = nullptr;
    RectTransform* rect = nullptr;

    // A full-screen canvas with a fitted panel; the device is set before the panel wakes.
    void Build(int width, int height, RectF safeArea) {
        host.Device().SetScreen(width, height, safeArea);
        root = &host.Engine().CreateObject("Canvas");
        auto& panel = root->CreateChild("Safe");
        // The components are added while the panel is inactive, so the fitter first wakes with the
        // rectangle and its offsets in place.
        panel.SetActive(false);
        rect = &panel.AddComponent<RectTransform>();
        // Offsets other than zero, so that the zeros ExpectAnchors asks for prove that the fitter
        // cleared them.
        rect->SetOffsetMin({5, 5});
        rect->SetOffsetMax({-5, -5});
        panel.AddComponent<UI::SafeAreaFitter>();
        panel.SetActive(true);
    }
    void ExpectAnchors(Vector2 min, Vector2 max) {
        EXPECT_FLOAT_EQ(rect->AnchorMin().x, min.x);
        EXPECT_FLOAT_EQ(rect->AnchorMin().y, min.y);
        EXPECT_FLOAT_EQ(rect->AnchorMax().x, max.x);
        EXPECT_FLOAT_EQ(rect->AnchorMax().y, max.y);
        EXPECT_EQ(rect->OffsetMin(), (Vector2{0, 0}));
        EXPECT_EQ(rect->OffsetMax(), (Vector2{0, 0}));
    }
};

} // namespace

TEST_F(SafeAreaFitterTest, FitsWhenEnabled) {
    struct Case {
        const char* what;
        int width, height;
        RectF safeArea;
        Vector2 min, max;
    };
    // An anchor is an edge divided by the screen size. In the second row the lower edge gives 48 /
    // 2400 = 0.02 and the upper one (48 + 2280) / 2400 = 0.97.
    const Case cases[] = {
        {"whole screen", 1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {1, 1}},
        {"notch and gesture bar", 1080, 2400, {0, 48, 1080, 2280}, {0, 0.02f}, {1, 0.97f}},
        {"landscape with side cut-outs", 2400, 1080, {96, 0, 2208, 1080}, {0.04f, 0}, {0.96f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(c.width, c.height, c.safeArea);
        ExpectAnchors(c.min, c.max);
        const RectF screen{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
        // The way back: the anchors laid out over the whole screen must give the safe area in
        // pixels again.
        const RectF onScreen = RectTransform::ScreenRect(rect->Object(), screen);
        EXPECT_FLOAT_EQ(onScreen.x, c.safeArea.x);
        EXPECT_FLOAT_EQ(onScreen.width, c.safeArea.width);
        EXPECT_FLOAT_EQ(onScreen.y, c.safeArea.y);
        EXPECT_FLOAT_EQ(onScreen.height, c.safeArea.height);
        // Build makes a new canvas for the next case and overwrites root, so the old one has to go
        // while it can still be reached.
        root->Destroy();
    }
}

TEST_F(SafeAreaFitterTest, RefitsOnTheNextFrameAfterARotation) {
    Build(1080, 2400, {0, 48, 1080, 2280});
    host.StepFrame();
    host.Device().SetScreen(2400, 1080, {96, 0, 2208, 1080});
    ExpectAnchors({0, 0.02f}, {1, 0.97f});
    host.StepFrame();
    ExpectAnchors({0.04f, 0}, {0.96f, 1});
}

TEST_F(SafeAreaFitterTest, WritesTheLayoutOnlyWhenSomethingChanged) {
    Build(1080, 2400, {0, 48, 1080, 2280});
    const auto revision = rect->Revision();
    host.StepFrames(3);
    EXPECT_EQ(rect->Revision(), revision);

    // Only the screen size changes: still a change.
    host.Device().SetScreen(1080, 2401, {0, 48, 1080, 2280});
    // 48 / 2401 is no longer 0.02, so comparing the safe area alone would leave a stale fit.
    host.StepFrame();
    EXPECT_GT(rect->Revision(), revision);
}

TEST_F(SafeAreaFitterTest, ReenablingRefitsEvenWithoutAChange) {
    Build(1080, 2400, {0, 48, 1080, 2280});
    host.StepFrame();
    rect->SetAnchorMin({0.5f, 0.5f}); // someone else moved it
    auto* fitter = rect->Object().GetComponent<UI::SafeAreaFitter>();
    host.StepFrame();
    EXPECT_EQ(rect->AnchorMin(), (Vector2{0.5f, 0.5f})) << "nothing changed on the device";
    // No frame is stepped after this, so the refit has to happen inside SetEnabled(true).
    fitter->SetEnabled(false);
    fitter->SetEnabled(true);
    ExpectAnchors({0, 0.02f}, {1, 0.97f});
}

TEST_F(SafeAreaFitterTest, AZeroSizedScreenKeepsTheLastFit) {
    Build(1080, 2400, {0, 48, 1080, 2280});
    host.StepFrame();
    // Either side at zero, both, or a negative one: dividing by such a size would give useless
    // anchors.
    for (const auto& [w, h] :
         {std::pair{0, 0}, std::pair{1080, 0}, std::pair{0, 2400}, std::pair{-1, 2400}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        host.Device().SetScreen(w, h, {0, 0, 0, 0});
        host.StepFrame();
        ExpectAnchors({0, 0.02f}, {1, 0.97f});
    }
    // Back to the same screen: the stored values were not touched, so nothing is rewritten.
    const auto revision = rect->Revision();
    host.Device().SetScreen(1080, 2400, {0, 48, 1080, 2280});
    host.StepFrame();
    EXPECT_EQ(rect->Revision(), revision);
}

TEST_F(SafeAreaFitterTest, WithoutARectangleNothingHappens) {
    auto& bare = host.Engine().CreateObject("Bare");
    bare.AddComponent<UI::SafeAreaFitter>();
    host.StepFrames(2);
    EXPECT_EQ(bare.GetComponent<RectTransform>(), nullptr);
}
