/*
 * Checks the order in which the runtime calls component hooks, and how objects, scenes, copies and
 * buttons behave around those calls. Recorder components append a line per hook to a journal the
 * test owns, and the tests compare it with an exact sequence, so a missing, extra or misplaced
 * call fails. Tests often clear the journal just before the action under test, which keeps setup
 * hooks out of the comparison. Frames, key presses and app events come from the headless host when
 * a test asks for them, so nothing depends on real time.
 */
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quietwick::Engine;
using Quietwick::Engine::Headless::HeadlessHost;

namespace {

using Journal = std::vector<std::string>;

// Writes "tag:Hook" for every hook the runtime calls.
class Recorder : public ComponentOf<Recorder> {
public:
    Recorder(Journal* journal, std::string tag, int order = 0)
        : _journal(journal), _tag(std::move(tag)), _order(order) {}
    // Lower values run first, and components with equal values run in the order they were added.
    int ExecutionOrder() const override { return _order; }
    Ref<Label> label; // a binding, for the copy tests

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationFocus(bool focused) override { Note(focused ? "Focus" : "Blur"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // Lets a copy point label at the copied Label when the target lies inside the copied tree; a
    // target outside it is left as it was.
    void RemapReferences(const ReferenceMap& map) override { map.Remap(label); }

private:
    void Note(const char* hook) { _journal->push_back(_tag + ":" + hook); }
    Journal* _journal;
    std::string _tag;
    int _order;
};

// Keeps the lines that end with hook, in their original order, whatever their tag: "Update" picks
// both "a:Update" and "b:Update". The match is on the suffix alone, so an empty hook would keep
// every line.
Journal Only(const Journal& journal, std::string_view hook) {
    Journal out;
    for (const auto& line : journal) {
        if (line.ends_with(hook)) {
            out.push_back(line);
        }
    }
    return out;
}

struct RuntimeTest : testing::Test {
    Journal journal; // outlives the host, whose shutdown still writes to it
    HeadlessHost host;
};

} // namespace

TEST_F(RuntimeTest, SceneContentWakesAfterItsBuilderInExecutionOrder) {
    host.Engine().RegisterScene("Main", [&](Scene& scene) {
        auto& root = scene.CreateObject("Root");
        root.AddComponent<Recorder>(&journal, "late", 0);
        auto& child = root.CreateChild("Child");
        // The child's -1000 puts it ahead of its parent's 0, so execution order outranks both the
        // hierarchy and the order of creation.
        child.AddComponent<Recorder>(&journal, "early", -1000);
        auto& hidden = root.CreateChild("Hidden");
        hidden.SetActive(false);
        hidden.AddComponent<Recorder>(&journal, "hidden");
        journal.push_back("built");
    });
    ASSERT_TRUE(host.Start("Main"));
    // Nothing wakes while the builder runs, so "built" comes first. Each component then gets Awake
    // and OnEnable as a pair before the next one wakes, and the hidden one gets neither.
    EXPECT_EQ(journal, (Journal{"built", "early:Awake", "early:OnEnable", "late:Awake", "late:OnEnable"}));

    journal.clear();
    host.StepFrames(2);
    // Both Start calls come before the first Update of the frame, and the second frame has no
    // Start.
    EXPECT_EQ(journal, (Journal{"early:Start", "late:Start", "early:Update", "late:Update", "early:Update",
                                "late:Update"}));

    journal.clear();
    // The first activation brings the delayed Awake and OnEnable, and Start follows in the next
    // frame. The hidden component shares order 0 with "late" but was added after it, so it updates
    // last.
    host.Engine().Find("Root/Hidden")->SetActive(true);
    host.StepFrame();
    EXPECT_EQ(journal, (Journal{"hidden:Awake", "hidden:OnEnable", "hidden:Start", "early:Update",
                                "late:Update", "hidden:Update"}));
}

TEST_F(RuntimeTest, ComponentsAddedLaterKeepTheExecutionOrder) {
    auto& first = host.Engine().CreateObject("First").AddComponent<Recorder>(&journal, "first");
    host.Engine().CreateObject("Second").AddComponent<Recorder>(&journal, "second", 5);
    host.StepFrame();
    host.Engine().CreateObject("Early").AddComponent<Recorder>(&journal, "early", -5);
    host.Engine().CreateObject("Last").AddComponent<Recorder>(&journal, "last", 5);
    journal.clear();
    host.StepFrame();
    // The orders are -5, 0, 5 and 5. "last" ties with "second" and goes behind it because it was
    // added later.
    EXPECT_EQ(Only(journal, "Update"),
              (Journal{"early:Update", "first:Update", "second:Update", "last:Update"}));

    first.Object().Destroy();
    EXPECT_FALSE(Ref<Recorder>(first)) << "a reference taken after the destroy is empty too";
    journal.clear();
    host.StepFrames(2);
    EXPECT_EQ(Only(journal, "Update"), (Journal{"early:Update", "second:Update", "last:Update",
                                                "early:Update", "second:Update", "last:Update"}));
}

TEST_F(RuntimeTest, AppEventsReachActiveComponentsOnly) {
    auto& a = host.Engine().CreateObject("A");
    a.AddComponent<Recorder>(&journal, "a");
    auto& b = host.Engine().CreateObject("B");
    b.AddComponent<Recorder>(&journal, "b");
    b.SetActive(false);
    // Cleared after the deactivation so that b's OnDisable does not count. No frame is stepped
    // below, so the app events have to reach the components as they are sent.
    journal.clear();
    host.SendBackground(true);
    host.SendFocus(false);
    host.SendBackground(false);
    host.SendFocus(true);
    EXPECT_EQ(journal, (Journal{"a:Pause", "a:Blur", "a:Resume", "a:Focus"}));
}

TEST_F(RuntimeTest, AddComponentOnALiveObjectWakesAtOnce) {
    auto& object = host.Engine().CreateObject("Runtime");
    // No scene builder is running here, so the object is live and both hooks run before
    // AddComponent returns.
    object.AddComponent<Recorder>(&journal, "x");
    EXPECT_EQ(journal, (Journal{"x:Awake", "x:OnEnable"}));
    auto& inactive = host.Engine().CreateObject("Inactive");
    inactive.SetActive(false);
    inactive.AddComponent<Recorder>(&journal, "y");
    EXPECT_EQ(journal.size(), 2u) << "Awake waits for the first activation";
}

TEST_F(RuntimeTest, DestroyTakesChildrenAndEmptiesRefs) {
    auto& parent = host.Engine().CreateObject("Parent");
    parent.AddComponent<Recorder>(&journal, "parent");
    auto& child = parent.CreateChild("Child");
    auto& label = child.AddComponent<Label>();
    child.AddComponent<Recorder>(&journal, "child");
    auto& asleep = parent.CreateChild("Asleep");
    asleep.SetActive(false);
    asleep.AddComponent<Recorder>(&journal, "asleep");
    Ref<Label> ref(label);
    Ref<GameObject> childRef(child);
    journal.clear();

    // The parent is disabled and destroyed before the child. The refs below are checked before
    // another frame is stepped, so they have to be empty as soon as Destroy returns.
    parent.Destroy();
    EXPECT_EQ(journal,
              (Journal{"parent:OnDisable", "parent:OnDestroy", "child:OnDisable", "child:OnDestroy"}))
        << "a component whose Awake never ran gets no OnDestroy";
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(host.Engine().Find("Parent"), nullptr);
    // A further frame shows that the update pass no longer reaches the destroyed components.
    host.StepFrame();
    EXPECT_EQ(Only(journal, "Update"), Journal{});
}

TEST_F(RuntimeTest, DeactivatingAParentDisablesTheSubtree) {
    auto& parent = host.Engine().CreateObject("Parent");
    auto& child = parent.CreateChild("Child");
    child.AddComponent<Recorder>(&journal, "child");
    journal.clear();
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    // The child keeps its own active flag while the parent is off, so turning the parent back on
    // is enough to enable it again. Awake does not run a second time.
    EXPECT_TRUE(child.ActiveSelf());
    parent.SetActive(true);
    EXPECT_EQ(journal, (Journal{"child:OnDisable", "child:OnEnable"}));
}

TEST_F(RuntimeTest, ScenesLoadOnALaterFrameAndKeepSurvivors) {
    host.Engine().RegisterScene("First", [&](Scene& scene) {
        scene.CreateObject("FirstRoot").AddComponent<Recorder>(&journal, "first");
    });
    host.Engine().RegisterScene("Second", [&](Scene& scene) {
        scene.CreateObject("SecondRoot").AddComponent<Recorder>(&journal, "second");
    });
    ASSERT_TRUE(host.Start("First"));
    auto& keeper = host.Engine().CreateObject("Keeper");
    keeper.CreateChild("Part");
    keeper.AddComponent<Recorder>(&journal, "keeper");
    host.Engine().SurviveSceneLoads(*keeper.FindChild("Part")); // marking a child keeps its root
    // Uses up the Start calls of "first" and "keeper", so the journal checked after the load holds
    // just the new scene's Start.
    host.StepFrame();
    EXPECT_EQ(host.Engine().ActiveScene().Name(), "First");

    // An unknown name gives null and leaves nothing pending, so callers have to check the result
    // before using it.
    EXPECT_EQ(host.Engine().LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_FALSE(host.Engine().IsLoadingScene());
    const auto load = host.Engine().LoadSceneAsync("Second");
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->IsDone());
    EXPECT_EQ(host.Engine().ActiveScene().Name(), "First");
    EXPECT_TRUE(host.Engine().IsLoadingScene("Second"));
    EXPECT_FALSE(host.Engine().IsLoadingScene("First")) << "only what is pending counts";

    journal.clear();
    host.StepFrame();
    EXPECT_TRUE(load->IsDone());
    EXPECT_FALSE(host.Engine().IsLoadingScene("Second"));
    EXPECT_EQ(host.Engine().ActiveScene().Name(), "Second");
    EXPECT_EQ(host.Engine().Find("FirstRoot"), nullptr);
    EXPECT_NE(host.Engine().Find("SecondRoot"), nullptr);
    EXPECT_NE(host.Engine().Find("Keeper/Part"), nullptr);
    // The swap comes before the frame's updates: the old scene is torn down, the new one wakes and
    // starts, and then the updates run. The keeper gets no disable or second Awake, and it updates
    // first because it was added before "second".
    EXPECT_EQ(journal, (Journal{"first:OnDisable", "first:OnDestroy", "second:Awake", "second:OnEnable",
                                "second:Start", "keeper:Update", "second:Update"}));
}

TEST_F(RuntimeTest, ABuilderMayMarkItsObjectsToSurvive) {
    host.Engine().RegisterScene("First", [&](Scene& scene) {
        auto& music = scene.CreateObject("Music");
        music.AddComponent<Recorder>(&journal, "music");
        // The mark is made while the builder is still running, before the object's components have
        // woken, and it has to hold for the later load.
        scene.Engine().SurviveSceneLoads(music);
    });
    host.Engine().RegisterScene("Second", [](Scene&) {});
    ASSERT_TRUE(host.Start("First"));
    EXPECT_EQ(journal, (Journal{"music:Awake", "music:OnEnable"})) << "it wakes with the scene";
    host.Engine().LoadSceneAsync("Second");
    host.StepFrames(2);
    EXPECT_NE(host.Engine().Find("Music"), nullptr);
    EXPECT_EQ(Only(journal, "OnDestroy"), Journal{});
}

TEST_F(RuntimeTest, StartFailsForAnUnknownSceneAndRunsHooksFirst) {
    host.Engine().RegisterScene("Main", [&](Scene&) { journal.push_back("scene"); });
    host.Engine().AddStartupHook(
        [&](Runtime& engine) { journal.push_back("hook:" + engine.ActiveScene().Name()); });
    // A failed start runs neither the hook nor a builder, and it leaves the host able to start
    // with a known scene afterwards.
    EXPECT_FALSE(host.Start("Missing"));
    EXPECT_TRUE(journal.empty());
    ASSERT_TRUE(host.Start("Main"));
    EXPECT_EQ(journal, (Journal{"hook:", "scene"}));
    EXPECT_FALSE(host.Start("Main")) << "starts once";
}

TEST_F(RuntimeTest, TemplateCopyIsDeepWithHandlersAndRemappedBindings) {
    int templateClicks = 0;
    auto& root = host.Engine().CreateObject("Root");
    auto& container = root.CreateChild("Container");
    auto& tmpl = root.CreateChild("Template");
    // The template stays inactive throughout, so its own recorder never wakes and the journal
    // shows just what the copy does.
    tmpl.SetActive(false);
    auto& button = tmpl.AddComponent<Button>();
    button.AddClickHandler([&] { ++templateClicks; });
    auto& caption = tmpl.CreateChild("Caption").AddComponent<Label>();
    caption.SetText("template");
    auto& outside = root.CreateChild("Outside").AddComponent<Label>();
    auto& recorder = tmpl.AddComponent<Recorder>(&journal, "copy");
    recorder.label = caption;
    journal.clear();

    GameObject& copy = host.Engine().Instantiate(tmpl, &container);
    EXPECT_TRUE(journal.empty()) << "a hidden template gives a hidden copy";
    // Press finds its button by path, so the copy needs a name of its own before the calls below
    // can reach it.
    copy.SetName("Choice_a");
    copy.SetActive(true);
    EXPECT_EQ(journal, (Journal{"copy:Awake", "copy:OnEnable"}));
    ASSERT_EQ(copy.Parent(), &container);

    auto* copiedCaption = copy.GetComponentInChildren<Label>();
    ASSERT_NE(copiedCaption, nullptr);
    EXPECT_NE(copiedCaption, &caption);
    EXPECT_EQ(copiedCaption->Text(), "template");
    EXPECT_EQ(copy.GetComponent<Recorder>()->label.Get(), copiedCaption)
        << "a binding inside the tree follows it";

    auto* copiedButton = copy.GetComponent<Button>();
    EXPECT_EQ(copiedButton->ClickHandlerCount(), 1u);
    // The copied handler captured the same counter by reference, so a click on the copy raises
    // templateClicks.
    EXPECT_TRUE(host.Press("Root/Container/Choice_a"));
    EXPECT_EQ(templateClicks, 1) << "copied handlers come along";

    int choiceClicks = 0;
    // Each button has its own handler list: clearing the copy's list stops templateClicks at 1 and
    // leaves the template's handler in place.
    copiedButton->RemoveAllClickHandlers();
    copiedButton->AddClickHandler([&] { ++choiceClicks; });
    EXPECT_TRUE(host.Press("Root/Container/Choice_a"));
    EXPECT_EQ(templateClicks, 1);
    EXPECT_EQ(choiceClicks, 1);
    EXPECT_EQ(button.ClickHandlerCount(), 1u) << "the template keeps its own";

    // A binding that points outside the copied tree keeps its target.
    recorder.label = outside;
    GameObject& second = host.Engine().Instantiate(tmpl, &container);
    EXPECT_EQ(second.GetComponent<Recorder>()->label.Get(), &outside);
}

TEST_F(RuntimeTest, AComponentThatCannotBeCopiedIsLeftOutOfCopies) {
    struct Unique : ComponentOf<Unique> {
    protected:
        // Instantiate takes a null clone as a sign to leave this component out; it logs a warning
        // and still copies the object's other components.
        std::unique_ptr<Component> Clone() const override { return nullptr; }
    };
    auto& original = host.Engine().CreateObject("Original");
    original.AddComponent<Unique>();
    original.AddComponent<Label>().SetText("kept");
    GameObject& copy = host.Engine().Instantiate(original, nullptr);
    EXPECT_EQ(copy.GetComponent<Unique>(), nullptr);
    ASSERT_NE(copy.GetComponent<Label>(), nullptr);
    EXPECT_EQ(copy.GetComponent<Label>()->Text(), "kept");
    EXPECT_TRUE(host.Logged(LogLevel::Warning, "a component of Original cannot be copied"));
}

TEST_F(RuntimeTest, PressRespectsClickableState) {
    int clicks = 0;
    auto& panel = host.Engine().CreateObject("Panel");
    auto& button = panel.CreateChild("Ok").AddComponent<Button>();
    const auto id = button.AddClickHandler([&] { ++clicks; });
    struct Case {
        const char* what;
        bool interactable, panelActive, enabled, expected;
    };
    // After the all-true case, each case turns off a single condition, so a failure points to the
    // condition that was ignored.
    const Case cases[] = {
        {"clickable", true, true, true, true},
        {"not interactable", false, true, true, false},
        {"parent hidden", true, false, true, false},
        {"disabled", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All three states are set on every pass, so nothing carries over from the case before.
        // IsClickable and Press have to agree in each one.
        button.SetInteractable(c.interactable);
        panel.SetActive(c.panelActive);
        button.SetEnabled(c.enabled);
        clicks = 0;
        EXPECT_EQ(host.IsClickable("Panel/Ok"), c.expected);
        EXPECT_EQ(host.Press("Panel/Ok"), c.expected);
        EXPECT_EQ(clicks, c.expected ? 1 : 0);
    }
    EXPECT_FALSE(host.Press("Panel/Missing"));
    EXPECT_FALSE(host.Press("Panel")) << "no button there";
    // An id works once: the second removal finds nothing and returns false.
    EXPECT_TRUE(button.RemoveClickHandler(id));
    EXPECT_FALSE(button.RemoveClickHandler(id));
}

TEST_F(RuntimeTest, AHandlerMayDestroyItsOwnButton) {
    auto& holder = host.Engine().CreateObject("Holder");
    auto& button = holder.AddComponent<Button>();
    int after = 0;
    // This handler destroys the button in the middle of its own click. The handler after it must
    // still run, so the click cannot depend on the button staying alive.
    button.AddClickHandler([&] { holder.Destroy(); });
    button.AddClickHandler([&] { ++after; });
    EXPECT_TRUE(host.Press("Holder"));
    EXPECT_EQ(after, 1);
    // The destroyed object can no longer be found by its path, so the press fails even before
    // another frame is stepped.
    EXPECT_FALSE(host.Press("Holder"));
    host.StepFrame();
}

TEST_F(RuntimeTest, ExceptionsInHooksAreLoggedAndTheFrameGoesOn) {
    struct Thrower : ComponentOf<Thrower> {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // Bad is created ahead of Good, and its throw must cost neither Good's update nor the rest of
    // the frame. The log line names the hook, the object and the exception's text.
    host.Engine().CreateObject("Bad").AddComponent<Thrower>();
    host.Engine().CreateObject("Good").AddComponent<Recorder>(&journal, "good");
    host.StepFrame();
    EXPECT_TRUE(host.Logged(LogLevel::Error, "exception in Update of Bad: boom"));
    EXPECT_EQ(Only(journal, "Update"), Journal{"good:Update"});
}

TEST_F(RuntimeTest, BackKeyBelongsToTheNextFrameOnly) {
    std::vector<bool> seen;
    struct Watcher : ComponentOf<Watcher> {
        // A local class cannot use the function's own variables, so the vector is handed in by
        // pointer. It is gone before the fixture's host, so no frame may be stepped after the test
        // body ends.
        std::vector<bool>* seen = nullptr;
        void Update() override { seen->push_back(Engine().BackKeyPressed()); }
    };
    host.Engine().CreateObject("W").AddComponent<Watcher>().seen = &seen;
    host.StepFrame();
    host.PressBackKey();
    host.StepFrames(2);
    // The key is pressed between the first and second frames, so the second sees it and the third
    // does not.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

TEST_F(RuntimeTest, ShutdownDestroysEverythingIncludingSurvivors) {
    Journal local;
    {
        HeadlessHost other;
        auto& keeper = other.Engine().CreateObject("Keeper");
        keeper.AddComponent<Recorder>(&local, "keeper");
        other.Engine().SurviveSceneLoads(keeper);
        other.Engine().CreateObject("Plain").AddComponent<Recorder>(&local, "plain");
    }
    // The keeper was created first but is destroyed last, so shutdown takes ordinary objects
    // before survivors.
    EXPECT_EQ(Only(local, "OnDestroy"), (Journal{"plain:OnDestroy", "keeper:OnDestroy"}));
}
