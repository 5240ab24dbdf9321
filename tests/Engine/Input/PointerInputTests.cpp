/*
 * Tests which object a tap reaches and how a button follows the pointer. The fixture builds
 * buttons that write their names to a shared list when clicked. Hit asks for the receiver at a
 * point without clicking, while the press test sends Down, Move, Up and Cancel through a pointer
 * and watches the held state and the list.
 */
#include "Engine/Input/PointerInput.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectMask.h"
#include "WidgetScene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::WidgetScene;

namespace {

struct PointerInputTest : WidgetScene {
    std::vector<std::string> clicks;
    Button& MakeButton(const char* name, GameObject* parent, float x, float y, float w, float h) {
        GameObject& object = Make(name, parent);
        Place(object, x, y, w, h);
        object.AddComponent<Image>();
        Button& button = object.AddComponent<Button>();
        // The handler keeps the pointer and not a copy of the text, so the name must outlive the
        // button; the tests pass string literals.
        button.AddClickHandler([this, name] { clicks.push_back(name); });
        return button;
    }
    std::string Hit(Vector2 point) {
        GameObject* object = PointerInput::HitTest(host.Engine(), point);
        return object != nullptr ? object->Name() : "-";
    }
};

} // namespace

TEST_F(PointerInputTest, TheTopmostReceiverTakesTheTap) {
    GameObject& root = Make("Root");
    MakeButton("Under", &root, 0, 0, 1080, 1920);
    Button& over = MakeButton("Over", &root, 100, 100, 200, 200);
    GameObject& caption = Make("Caption", &over.Object()); // a label on a button passes taps up
    Place(caption, 0, 0, 200, 200);
    caption.AddComponent<Label>().SetText("好");
    GameObject& panel = Make("Panel", &root); // a panel over part of both
    Place(panel, 250, 0, 400, 400);
    panel.AddComponent<Image>();
    struct Case {
        Vector2 point;
        const char* hit;
    };
    // Over spans 100 to 300 both ways and the panel starts at x 250, so (150, 150) reaches Over
    // through its caption, while (270, 150) and (299.9, 299.9) lie under the panel. The panel has
    // an image but no button: it stops the tap and no receiver is found.
    const Case cases[] = {
        {{150, 150}, "Over"},    {{50, 50}, "Under"},   {{270, 150}, "-"}, // the panel blocks
        {{299.9f, 299.9f}, "-"}, {{700, 700}, "Under"}, {{-1, 5}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        EXPECT_EQ(Hit(c.point), c.hit);
    }
    // An image that does not block lets the tap on to what is drawn below it.
    panel.GetComponent<Image>()->SetBlocksTaps(false);
    EXPECT_EQ(Hit({270, 150}), "Over");
    over.SetInteractable(false);
    EXPECT_EQ(Hit({150, 150}), "-") << "a disabled button on top swallows the tap";
    over.Object().SetActive(false);
    EXPECT_EQ(Hit({150, 150}), "Under") << "an inactive one does not";
}

TEST_F(PointerInputTest, AButtonClicksOnReleaseOverItAndShowsItsPressedLook) {
    Button& button = MakeButton("Go", nullptr, 100, 100, 200, 200);
    PointerInput pointer;
    pointer.Down(host.Engine(), {150, 150});
    EXPECT_TRUE(button.Held());
    EXPECT_EQ(button.LookColor(), button.Colors().pressed);
    // Leaving the button ends the held look before the release, and releasing outside it gives no
    // click.
    pointer.Move(host.Engine(), {600, 600});
    EXPECT_FALSE(button.Held()) << "dragged off";
    pointer.Up(host.Engine(), {600, 600});
    EXPECT_TRUE(clicks.empty()) << "released elsewhere: no click";
    EXPECT_TRUE(pointer.Tap(host.Engine(), {150, 150}));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Go"}));
    EXPECT_FALSE(button.Held());
    pointer.Down(host.Engine(), {150, 150});
    // Cancel ends the press without a release, so the count stays at the one click from Tap.
    pointer.Cancel();
    EXPECT_FALSE(button.Held());
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(PointerInputTest, MasksClipTaps) {
    GameObject& viewport = Make("Viewport");
    Place(viewport, 0, 0, 500, 500);
    viewport.AddComponent<RectMask>();
    // The row spans y 400 to 700 and the mask ends at 500: 450 is inside both, and 600 is on the
    // row but clipped.
    MakeButton("Row", &viewport, 0, 400, 500, 300); // reaches past the mask's top
    EXPECT_EQ(Hit({100, 450}), "Row");
    EXPECT_EQ(Hit({100, 600}), "-");
}
