/*
 * Tests AnyButtonClickable, which says whether the player could tap some button right now, against
 * two references: answers written out by hand, and a slow search that gathers the buttons of the
 * engine's scenes and asks each one. Fixed cases try the reasons why a button does not count, a
 * scene load covers a button that outlives its scene, and random trees mix those reasons. Each
 * tree is destroyed before the next is built, since a leftover button would change later answers.
 */
#include "Engine/Host/ClickableButtons.h"
#include "Engine/Widgets/Button.h"
#include "WidgetScene.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace Quietwick::Engine;

namespace {

struct ClickableButtonsTest : Testing::WidgetScene {
    // What the walk stands in for: every button of every scene, collected, then asked.
    bool Collected() {
        for (const Scene* scene : host.Engine().Scenes())
            for (std::size_t i = 0; i < scene->RootCount(); ++i)
                for (const Button* button : scene->Root(i).GetComponentsInChildren<Button>())
                    if (button->IsClickable())
                        return true;
        return false;
    }
};

} // namespace

TEST_F(ClickableButtonsTest, OnlyAButtonThePlayerCouldTapNowCounts) {
    struct Case {
        const char* what;
        std::function<void(ClickableButtonsTest&, GameObject& root)> arrange;
        bool clickable;
    };
    const Case cases[] = {
        {"no button", [](auto& t, GameObject& root) { t.Make("Plain", &root); }, false},
        {"a button deep down",
         [](auto& t, GameObject& root) {
             GameObject& a = t.Make("A", &root);
             // The inner Make runs first, so the chain is root, A, C, B and the button sits three
             // levels below the root. The word template is needed because t has a deduced type
             // here.
             t.Make("B", &t.Make("C", &a)).template AddComponent<Button>();
         },
         true},
        {"not interactable",
         [](auto& t, GameObject& root) {
             t.Make("B", &root).template AddComponent<Button>().SetInteractable(false);
         },
         false},
        {"under an inactive parent",
         [](auto& t, GameObject& root) {
             GameObject& hidden = t.Make("Hidden", &root);
             t.Make("B", &hidden).template AddComponent<Button>();
             hidden.SetActive(false);
         },
         false},
        {"its component disabled",
         [](auto& t, GameObject& root) {
             t.Make("B", &root).template AddComponent<Button>().SetEnabled(false);
         },
         false},
        {"destroyed",
         [](auto& t, GameObject& root) {
             GameObject& gone = t.Make("B", &root);
             gone.AddComponent<Button>();
             // No frame is stepped between this and the check, so a destroyed button must stop
             // counting at once.
             gone.Destroy();
         },
         false},
        {"a dead one before a live one",
         [](auto& t, GameObject& root) {
             t.Make("Off", &root).template AddComponent<Button>().SetInteractable(false);
             t.Make("On", &root).template AddComponent<Button>();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& root = Make("Case");
        c.arrange(*this, root);
        EXPECT_EQ(AnyButtonClickable(host.Engine()), c.clickable);
        EXPECT_EQ(Collected(), c.clickable);
        root.Destroy();
    }
}

TEST_F(ClickableButtonsTest, ButtonsThatSurviveALoadCountAndTheUnloadedSceneDoesNot) {
    GameObject& kept = Make("Kept");
    Button& survivor = kept.AddComponent<Button>();
    host.Engine().SurviveSceneLoads(kept);
    Make("Local").AddComponent<Button>();
    host.Engine().RegisterScene("Next", [](Scene&) {});
    ASSERT_NE(host.Engine().LoadSceneAsync("Next"), nullptr);
    host.StepFrame();
    // Confirms that one frame completed the load; otherwise Local's button could still be there
    // and make the next check pass without the survivor.
    ASSERT_EQ(host.Engine().ActiveScene().Name(), "Next");
    EXPECT_TRUE(AnyButtonClickable(host.Engine())) << "the survivor";
    survivor.SetInteractable(false);
    EXPECT_FALSE(AnyButtonClickable(host.Engine())) << "the unloaded scene's button is gone";
}

// Random trees of buttons, each object or button switched off by chance: the walk answers as
// the collecting walk does.
TEST_F(ClickableButtonsTest, AgreesWithCollectingEveryButtonOnRandomTrees) {
    // The fixed seed repeats the same trees from run to run, but the distributions may give other
    // values with another standard library, so the counts at the end need wide limits.
    std::mt19937 random(20270103);
    std::bernoulli_distribution often(0.8);
    std::bernoulli_distribution rarely(0.1);
    int agreedClickable = 0;
    for (int tree = 0; tree < 200; ++tree) {
        GameObject& root = Make("Tree");
        std::vector<GameObject*> objects{&root};
        for (int i = 0; i < 30; ++i) {
            // Any earlier object can be the parent: the first node can only hang from the root,
            // the thirtieth from any of 30 objects, which gives deep and broad trees.
            GameObject& object = Make("Node", objects[random() % objects.size()]);
            objects.push_back(&object);
            // On average 3 of the 30 nodes get a button, few enough that trees without a clickable
            // one come up too.
            if (rarely(random)) {
                Button& button = object.AddComponent<Button>();
                button.SetInteractable(often(random));
                button.SetEnabled(often(random));
            }
            object.SetActive(often(random));
        }
        const bool clickable = AnyButtonClickable(host.Engine());
        EXPECT_EQ(clickable, Collected()) << "tree " << tree;
        agreedClickable += clickable ? 1 : 0;
        root.Destroy();
    }
    // Both answers came up, so the agreement says something.
    EXPECT_GT(agreedClickable, 20);
    EXPECT_LT(agreedClickable, 180);
}
