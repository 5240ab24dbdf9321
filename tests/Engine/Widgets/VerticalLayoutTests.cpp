/*
 * Checks where a vertical layout puts its children, by comparing their screen rectangles with
 * numbers worked out by hand. The fixture sets up a padded list and an inactive template; tests
 * copy the template into the list, then step a frame or call Arrange before reading positions.
 * Rectangles are x, y, width, height with y growing upward, so later children have smaller y.
 */
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/VerticalLayout.h"
#include "WidgetScene.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::WidgetScene;

namespace {

struct VerticalLayoutTest : WidgetScene {
    GameObject* list{nullptr};
    GameObject* choice{nullptr}; // an inactive template of fixed size, as a scene keeps it
    VerticalLayout* layout{nullptr};

    VerticalLayoutTest() {
        list = &Make("Choices");
        Place(*list, 100, 200, 800, 1000); // top edge at y = 1200
        layout = &list->AddComponent<VerticalLayout>();
        layout->SetSpacing(10);
        // The order is left, top, right, bottom: the inner area runs from x 100 + 20 to 900 - 40,
        // and from y 1200 - 30 down to 200 + 50.
        layout->SetPadding(20, 30, 40, 50);
        choice = &Make("ChoiceTemplate");
        Place(*choice, 0, 0, 300, 100);
        choice->AddComponent<Button>();
        choice->SetActive(false);
    }
    GameObject& Copy(const char* name) {
        GameObject& copy = host.Engine().Instantiate(*choice, list);
        copy.SetName(name);
        // The copy takes over the template's inactive state, and inactive children are left out of
        // the layout.
        copy.SetActive(true);
        return copy;
    }
    static RectF Rect(const GameObject& object) {
        return RectTransform::ScreenRect(object, {0, 0, 1080, 1920});
    }
};

} // namespace

TEST_F(VerticalLayoutTest, CopiesStackTopToBottomInTheOrderAdded) {
    GameObject& a = Copy("A");
    GameObject& b = Copy("B");
    GameObject& c = Copy("C");
    c.GetComponent<RectTransform>()->SetOffsetMax({300, 60}); // a shorter one
    host.StepFrame();
    // A's bottom is 1170 - 100 = 1070; B's is 1070 - 10 - 100 = 960; C, 60 high, ends at 960 - 10
    // - 60 = 890.
    EXPECT_EQ(Rect(a), (RectF{120, 1070, 300, 100})) << "below the top padding, after the left padding";
    EXPECT_EQ(Rect(b), (RectF{120, 960, 300, 100})) << "one spacing below";
    EXPECT_EQ(Rect(c), (RectF{120, 890, 300, 60}));
    b.SetActive(false);
    host.StepFrame();
    EXPECT_EQ(Rect(c), (RectF{120, 1000, 300, 60})) << "inactive children leave no gap";
    const auto revision = c.GetComponent<RectTransform>()->Revision();
    host.StepFrame();
    EXPECT_EQ(c.GetComponent<RectTransform>()->Revision(), revision) << "a settled layout writes nothing";
}

TEST_F(VerticalLayoutTest, AlignmentFixedHeightAndStretchedChildren) {
    GameObject& a = Copy("A");
    GameObject& wide = Make("Wide", list);
    // Anchored across the full width and 20 either side of the middle, this child takes the inner
    // width of 740 and is 40 high by itself.
    RectTransform& stretch = wide.AddComponent<RectTransform>();
    stretch.SetAnchorMin({0, 0.5f});
    stretch.SetAnchorMax({1, 0.5f});
    stretch.SetOffsetMin({0, -20});
    stretch.SetOffsetMax({0, 20});
    struct Case {
        TextAlignment alignment;
        float childHeight;
        RectF first;
        RectF second;
    };
    // Inner area: x 120..860 (740 wide), y from 1170 down to 250 (920 high).
    const Case cases[] = {
        {TextAlignment::TopLeft, 0, {120, 1070, 300, 100}, {120, 1020, 740, 40}},
        {TextAlignment::Top, 0, {340, 1070, 300, 100}, {120, 1020, 740, 40}},
        {TextAlignment::BottomRight, 0, {560, 300, 300, 100}, {120, 250, 740, 40}},
        {TextAlignment::Center, 50, {340, 715, 300, 50}, {120, 655, 740, 50}},
    };
    // A child height of 0 keeps each child's own height. In the centred case both are 50, so the
    // stack is 50 + 10 + 50 = 110 high and leaves 920 - 110 = 810 free; half of it, 405, goes
    // above, which puts the first child's top at 765.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        layout->SetChildAlignment(c.alignment);
        layout->SetChildHeight(c.childHeight);
        layout->Arrange();
        EXPECT_EQ(Rect(a), c.first);
        EXPECT_EQ(Rect(wide), c.second);
    }
}
