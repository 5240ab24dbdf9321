/*
 * Drives a scroll view through a headless host and checks its offset, velocity, clipping,
 * indicator and what it hands on to the widget around it. The fixture builds a list of clickable
 * rows and steps one frame, so its tests start with the content measured and the offset at 0.
 * Wheel turns, drags and taps go in through the pointer; results are read from the view, hit
 * tests, recorded clicks or screenshot pixels. Pointer y grows upward from the bottom of a
 * 1920-tall canvas, while screenshot rows and script points count down from its top.
 */
#include "Engine/Input/InputScript.h"
#include "Engine/Input/PointerInput.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/ScrollView.h"
#include "Engine/Widgets/VerticalLayout.h"
#include "WidgetScene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::WidgetScene;

namespace {

constexpr Color Black{0, 0, 0, 255};
constexpr Color Blue{0, 0, 255, 255};

// A viewport 400 tall (reference y 100..500) over ten rows of 100: the content is 1000 tall.
struct ScrollViewTest : WidgetScene {
    ScrollView* view = nullptr;
    GameObject* content = nullptr;
    std::vector<std::string> clicks;

    ScrollViewTest() {
        GameObject& viewport = Make("View");
        Place(viewport, 0, 100, 1080, 400);
        view = &viewport.AddComponent<ScrollView>();
        content = &viewport.CreateChild("Content");
        content->AddComponent<VerticalLayout>().SetChildHeight(100);
        for (int i = 0; i < 10; ++i) {
            GameObject& row = content->CreateChild("Row" + std::to_string(i));
            row.AddComponent<RectTransform>();
            row.AddComponent<Image>().SetColor(Blue);
            // The index is captured by value because the loop variable is gone by the time a click
            // arrives.
            row.AddComponent<Button>().AddClickHandler(
                [this, i] { clicks.push_back("Row" + std::to_string(i)); });
        }
        view->SetContent(*content);
        // The tests read sizes and hit points straight away, so the rows must be placed and the
        // content measured before the constructor ends.
        host.StepFrame();
    }
    // The name of the object a tap at the point goes to.
    std::string Hit(Vector2 point) {
        GameObject* object = PointerInput::HitTest(host.Engine(), point);
        return object != nullptr ? object->Name() : "-";
    }
};

} // namespace

TEST_F(ScrollViewTest, ContentTallerThanTheViewScrollsByWheelAndDragWithinItsEnds) {
    EXPECT_FLOAT_EQ(view->ContentHeight(), 1000);
    EXPECT_FLOAT_EQ(view->MaxOffset(), 600);
    EXPECT_EQ(Hit({540, 450}), "Row0") << "the top row at the viewport's top";
    EXPECT_TRUE(host.IsActive("View/ScrollIndicator"));

    // A negative turn moves toward the end. The result tells whether something took the turn: it
    // is false outside the view and when the offset cannot move further.
    EXPECT_TRUE(host.Pointer().Wheel(host.Engine(), {540, 300}, -1));
    EXPECT_FLOAT_EQ(view->Offset(), ScrollView::WheelStep);
    EXPECT_FALSE(host.Pointer().Wheel(host.Engine(), {540, 700}, -1)) << "outside the view";
    host.Pointer().Wheel(host.Engine(), {540, 300}, -100);
    EXPECT_FLOAT_EQ(view->Offset(), 600) << "stops at the end";
    // At offset 600 the view shows the content from 600 to 1000 down. The point y 150 is 350 below
    // the viewport's top, so 950 down, which is in Row9.
    EXPECT_EQ(Hit({540, 150}), "Row9") << "the last row at the viewport's bottom";
    EXPECT_FALSE(host.Pointer().Wheel(host.Engine(), {540, 300}, -1)) << "nothing further";
    host.Pointer().Wheel(host.Engine(), {540, 300}, 100);
    EXPECT_FLOAT_EQ(view->Offset(), 0);

    // A drag up by 250 shows what lies 250 further down; a drag never passes the ends.
    PointerInput& pointer = host.Pointer();
    // The press lands 350 down the content, on Row3, so a click would be recorded if the drag did
    // not cancel it.
    pointer.Down(host.Engine(), {540, 150});
    pointer.Move(host.Engine(), {540, 400});
    EXPECT_TRUE(pointer.IsDragging());
    pointer.Up(host.Engine(), {540, 400});
    EXPECT_FLOAT_EQ(view->Offset(), 250);
    EXPECT_TRUE(clicks.empty()) << "a drag over a row does not click it";
    pointer.Down(host.Engine(), {540, 450});
    // The finger falls by 2450 from an offset of 250, which would give -2200; the view stops at 0.
    pointer.Move(host.Engine(), {540, -2000});
    pointer.Up(host.Engine(), {540, -2000});
    EXPECT_FLOAT_EQ(view->Offset(), 0);
}

TEST_F(ScrollViewTest, ClippedRowsTakeNoTapsAndScrolledInRowsDo) {
    // Row 4 lies below the viewport, where another button waits.
    GameObject& below = Make("Below");
    Place(below, 0, 0, 1080, 100);
    below.AddComponent<Image>();
    below.AddComponent<Button>().AddClickHandler([this] { clicks.push_back("Below"); });
    ASSERT_TRUE(host.IsClickable("View/Content/Row4"));
    // Row4 spans 400 to 500 down the content, which is y 0..100, exactly the strip that the other
    // button fills.
    EXPECT_EQ(Hit({540, 50}), "Below") << "row 4 is clickable, but clipped away there";

    host.Pointer().Wheel(host.Engine(), {540, 300}, -100);
    EXPECT_TRUE(host.TapAt({540, 150}));
    EXPECT_TRUE(host.TapAt({540, 50}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Row9", "Below"}));
    EXPECT_EQ(Hit({540, 550}), "-") << "row 0, now above the viewport, is not there";
}

TEST_F(ScrollViewTest, AReleaseInMotionRunsOnWithMomentumAndSettles) {
    PointerInput& pointer = host.Pointer();
    pointer.Down(host.Engine(), {540, 150});
    for (int i = 1; i <= 3; ++i) {
        // The view needs time to pass between moves to measure a speed: 40 per frame at 1200 a
        // second makes a frame 1/30 of a second.
        host.StepFrame();
        pointer.Move(host.Engine(), {540, 150.0f + 40.0f * static_cast<float>(i)}); // 1200 a second
    }
    // The release is at the last moved point, so it adds no distance and the offset is 3 * 40 =
    // 120.
    pointer.Up(host.Engine(), {540, 270});
    EXPECT_FLOAT_EQ(view->Offset(), 120);
    EXPECT_GT(view->Velocity(), 500);
    host.StepFrame();
    const float coasting = view->Offset();
    EXPECT_GT(coasting, 120) << "it runs on after the release";
    host.StepSeconds(3);
    // The comparison is exact on purpose: a speed that only became small would keep the offset
    // creeping, and the check after five more frames would fail.
    EXPECT_EQ(view->Velocity(), 0);
    EXPECT_GT(view->Offset(), coasting);
    EXPECT_LE(view->Offset(), view->MaxOffset());
    const float settled = view->Offset();
    host.StepFrames(5);
    EXPECT_EQ(view->Offset(), settled);

    // A finger that stops before lifting leaves nothing to coast on.
    pointer.Down(host.Engine(), {540, 150});
    host.StepFrame();
    pointer.Move(host.Engine(), {540, 100});
    host.StepSeconds(0.5);
    pointer.Up(host.Engine(), {540, 100});
    EXPECT_EQ(view->Velocity(), 0);
}

TEST_F(ScrollViewTest, ContentThatFitsDoesNotScrollAndHidesTheIndicator) {
    // Six rows go, leaving 4 * 100 = 400, exactly the viewport's height: content equal to the view
    // counts as fitting.
    for (int i = 4; i < 10; ++i)
        content->FindChild("Row" + std::to_string(i))->SetActive(false);
    host.StepFrame();
    EXPECT_FLOAT_EQ(view->ContentHeight(), 400);
    EXPECT_FALSE(view->CanScroll());
    EXPECT_FALSE(host.IsActive("View/ScrollIndicator"));
    EXPECT_FALSE(host.Pointer().Wheel(host.Engine(), {540, 300}, -1));
    EXPECT_EQ(view->Offset(), 0);
}

TEST_F(ScrollViewTest, TheIndicatorShowsWhereTheViewStands) {
    const ImageRgba8 top = host.Screenshot();
    const int x = 1080 - 10; // inside the indicator's 8 pixels, 6 from the edge
    // 1920 - 500 = 1420 is the viewport's top row on the screenshot.
    EXPECT_NE(top.At(x, 1420 + 20), Blue) << "the thumb at the top";
    EXPECT_EQ(top.At(x, 1420 + 380), Blue);
    // No frame is stepped before the next screenshot, so the thumb and the rows must already
    // follow the new offset when the picture is taken.
    view->ScrollToEnd();
    const ImageRgba8 end = host.Screenshot();
    EXPECT_EQ(end.At(x, 1420 + 20), Blue);
    EXPECT_NE(end.At(x, 1420 + 380), Blue) << "the thumb at the bottom";
    // At the end the content reaches up to y 1100, so a blue row would show at this pixel if
    // drawing were not clipped.
    EXPECT_EQ(end.At(540, 1420 - 10), Black) << "nothing is drawn above the viewport";
}

TEST_F(WidgetScene, AScrolledLabelIsAsTallAsItsText) {
    GameObject& viewport = Make("View");
    Place(viewport, 0, 0, 1080, 300);
    auto& view = viewport.AddComponent<ScrollView>();
    GameObject& text = viewport.CreateChild("Text");
    Label& label = text.AddComponent<Label>();
    label.SetFontSize(50);
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "第" + std::to_string(i) + "行\n";
    label.SetText(lines);
    view.SetContent(text);
    host.StepFrame();
    EXPECT_GT(view.ContentHeight(), 20 * 50 - 1) << "twenty lines of 50";
    view.ScrollToEnd();
    EXPECT_FLOAT_EQ(view.Offset(), view.ContentHeight() - 300);
    // One line is shorter than the viewport, so the largest offset drops to 0 and the old one has
    // to be pulled in on the next frame.
    label.SetText("一行");
    host.StepFrame();
    EXPECT_EQ(view.Offset(), 0) << "a shorter text pulls the view back within its end";
}

TEST_F(ScrollViewTest, InputScriptsDragAndTurnTheWheel) {
    // Script points are from the canvas's top: the viewport spans y 1420..1820.
    std::vector<InputStep> steps;
    std::string error;
    // In pointer coordinates the drag runs from 1920 - 1800 = 120 up to 1920 - 1500 = 420, which
    // is 300 upward.
    ASSERT_TRUE(InputScript::TryParse("drag 540 1800 540 1500\nwheel 540 1600 -1\n", steps, error)) << error;
    InputScriptPlayer player(std::move(steps));
    EXPECT_EQ(player.Advance(host.Engine(), host.Pointer(), 0), InputScriptPlayer::Status::Finished);
    // This sum holds while WheelStep is at most 300, because the offset stops at 600.
    EXPECT_FLOAT_EQ(view->Offset(), 300 + ScrollView::WheelStep);
    EXPECT_EQ(view->Velocity(), 0) << "a scripted drag leaves no momentum";
    EXPECT_TRUE(clicks.empty());
}

namespace {

// Takes drags and the wheel around a scroll view, and counts what reaches it.
class Outer : public ComponentOf<Outer, Widget> {
public:
    int wheels{0};
    int drags{0};
    bool TakesDrags() const override { return true; }
    void DragBegin(Vector2) override { ++drags; }
    // Returning true marks the turn as taken, so the pointer's Wheel reports true even when the
    // inner view had nothing to scroll.
    bool Wheel(float) override {
        ++wheels;
        return true;
    }
};

} // namespace

TEST_F(WidgetScene, AViewWithNothingFurtherHandsDragsAndTheWheelToWhatHoldsIt) {
    GameObject& box = Make("Box");
    Place(box, 0, 0, 1080, 600);
    auto& outer = box.AddComponent<Outer>();
    GameObject& viewport = box.CreateChild("View");
    viewport.AddComponent<RectTransform>();
    auto& view = viewport.AddComponent<ScrollView>();
    GameObject& text = viewport.CreateChild("Text");
    Label& label = text.AddComponent<Label>();
    label.SetFontSize(50);
    label.SetText("一行");
    view.SetContent(text);
    host.StepFrame();
    ASSERT_FALSE(view.CanScroll());
    EXPECT_TRUE(host.Pointer().Wheel(host.Engine(), {540, 300}, 1));
    EXPECT_EQ(outer.wheels, 1) << "nothing to scroll";
    host.Pointer().Down(host.Engine(), {540, 300});
    host.Pointer().Move(host.Engine(), {540, 400});
    host.Pointer().Up(host.Engine(), {540, 400});
    EXPECT_EQ(outer.drags, 1);

    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "第" + std::to_string(i) + "行\n";
    label.SetText(lines);
    // Thirty lines of 50 come to about 1500 against a box of 600, but the view learns of the new
    // height only with a frame.
    host.StepFrame();
    ASSERT_TRUE(view.CanScroll());
    EXPECT_TRUE(host.Pointer().Wheel(host.Engine(), {540, 300}, -1));
    EXPECT_EQ(outer.wheels, 1) << "the view moved";
    // This turn undoes the one before it. The view still moves, so it keeps the turn for itself.
    host.Pointer().Wheel(host.Engine(), {540, 300}, 1); // back to its top
    EXPECT_EQ(outer.wheels, 1);
    EXPECT_TRUE(host.Pointer().Wheel(host.Engine(), {540, 300}, 1));
    EXPECT_EQ(outer.wheels, 2) << "at its top, the turn goes on outward";
}
