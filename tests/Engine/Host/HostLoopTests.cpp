/*
 * Drives HostLoop one Step at a time and checks which frames it runs, what it shows of them and
 * how a run ends. A fixture scene is drawn into a recording target, so a test can change one
 * widget and read back the box that was presented. The order of calls is to construct the loop,
 * load the script if there is one, call Begin, then Step until the status is no longer Running.
 * Most timing rests on the host's stepped clock; the last test uses a steady one, as it is about
 * real waiting.
 */
#include "Engine/Host/HostLoop.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "TemporaryDirectory.h"
#include "WidgetScene.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

using namespace Quietwick::Engine;

namespace {

// A surface that remembers what it was shown.
struct RecordingTarget final : IFrameTarget {
    int width{108};
    int height{192};
    bool lost{false};
    bool available{true};
    std::vector<PixelBox> shown;

    // Returning false means there is no surface this time; the size and the lost flag are then
    // left untouched, so a pending loss is still reported at the next successful call.
    bool TryBeginFrame(int& w, int& h, bool& contentsLost) override {
        if (!available)
            return false;
        w = width;
        h = height;
        contentsLost = lost;
        // A loss is reported once. If the flag stayed set, each later frame would count as lost
        // and be shown whole.
        lost = false;
        return true;
    }
    void Present(const ImageRgba8& frame, const PixelBox& changed) override {
        // The frame has to match the size handed out by TryBeginFrame, whatever part of it
        // changed.
        EXPECT_EQ(frame.width, width);
        EXPECT_EQ(frame.height, height);
        shown.push_back(changed);
    }
};

// A backdrop and a small square over its lower-left corner.
struct HostLoopTest : Testing::WidgetScene {
    RecordingTarget target;
    Image* square{nullptr};

    HostLoopTest() {
        // The device gets the target's size, so the boxes the loop reports can be compared with
        // the target's own width and height.
        host.Device().SetScreen(target.width, target.height);
        GameObject& back = Make("Back");
        Place(back, 0, 0, Canvas::ReferenceWidth, Canvas::ReferenceHeight);
        back.AddComponent<Image>().SetColor({10, 20, 30, 255});
        GameObject& box = Make("Square", &back);
        Place(box, 0, 0, 100, 100);
        square = &box.AddComponent<Image>();
        square->SetColor({200, 0, 0, 255});
    }
    PixelBox Whole() const { return {0, 0, target.width, target.height}; }
};

} // namespace

TEST_F(HostLoopTest, ShowsTheWholeFrameFirstThenOnlyWhatChanged) {
    HostLoop loop(host.Engine(), host.Platform().Clock());
    loop.Begin(&target, true);
    ASSERT_EQ(loop.Step(), HostLoop::Status::Running);
    ASSERT_EQ(target.shown, std::vector<PixelBox>{Whole()});

    ASSERT_EQ(loop.Step(), HostLoop::Status::Running);
    EXPECT_EQ(target.shown.size(), 1u) << "an unchanged frame is not shown";

    square->SetColor({0, 200, 0, 255});
    loop.Step();
    ASSERT_EQ(target.shown.size(), 2u);
    const PixelBox changed = target.shown.back();
    EXPECT_FALSE(changed.Empty());
    EXPECT_EQ(changed.left, 0);
    // Canvas positions start at the lower left while pixel rows count downwards, so a square
    // placed at 0, 0 ends at pixel row 192, the bottom edge of the target.
    EXPECT_EQ(changed.bottom, target.height);
    EXPECT_LT(changed.right, target.width / 2) << "only the square's corner";
    EXPECT_GT(changed.top, target.height / 2);

    target.lost = true; // a resized surface
    loop.Step();
    loop.Redraw(); // an exposed window
    loop.Step();
    // The loss and the Redraw each bring one whole frame, although no widget changed in either
    // step.
    EXPECT_EQ(target.shown, (std::vector<PixelBox>{Whole(), changed, Whole(), Whole()}));

    target.available = false;
    loop.Step();
    target.available = true;
    loop.Step();
    EXPECT_EQ(target.shown.size(), 4u) << "nothing changed while the surface was away";
}

TEST_F(HostLoopTest, ASteppedClockMovesOneFrameLengthPerStep) {
    HostLoop loop(host.Engine(), host.Platform().Clock());
    loop.Begin(&target, true);
    struct Case {
        int rate;
        double frameSeconds;
    };
    // A rate of -1 gives the default of 30 frames a second, 60 is taken as it is, and 1000 is held
    // to 240, so a step is then 1/240 of a second.
    for (const Case c : {Case{-1, 1.0 / 30}, Case{60, 1.0 / 60}, Case{1000, 1.0 / 240}}) {
        SCOPED_TRACE(c.rate);
        host.Device().SetTargetFrameRate(c.rate);
        const double before = host.Platform().RealtimeSeconds();
        const auto frames = host.Engine().FrameCount();
        // A stepped clock has nothing to wait for: the time moves because a step is taken, so the
        // next frame is due at once.
        EXPECT_EQ(loop.SecondsUntilNextFrame(), 0.0);
        ASSERT_EQ(loop.Step(), HostLoop::Status::Running);
        EXPECT_EQ(host.Engine().FrameCount(), frames + 1);
        EXPECT_DOUBLE_EQ(host.Platform().RealtimeSeconds() - before, c.frameSeconds);
    }
    host.Device().Quit();
    EXPECT_EQ(loop.Step(), HostLoop::Status::Finished);
}

TEST_F(HostLoopTest, WithNothingToShowPlayOrWriteTheRunEndsAfterOneFrame) {
    HostLoop loop(host.Engine(), host.Platform().Clock());
    loop.Begin(nullptr, false);
    EXPECT_EQ(loop.Step(), HostLoop::Status::Finished);
    // The one frame still runs: the loop finds out that it is done in the same step, not before
    // it.
    EXPECT_EQ(host.Engine().FrameCount(), 1u);
}

TEST_F(HostLoopTest, AScriptRunsThenTheScreenshotIsWrittenOrItsFailureReported) {
    const Quietwick::TestSupport::TemporaryDirectory root;
    const std::filesystem::path dir(root.Path());
    const std::string script = (dir / "input.txt").string();
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the loop reads it. Its second line names an object that does not exist, which
    // shows only when the line runs, not when the script is loaded.
    std::ofstream(script) << "wait 2\nslider Missing 1\n";
    HostLoopOptions options{script, (dir / "shot.png").string()};
    {
        HostLoop loop(host.Engine(), host.Platform().Clock(), options);
        std::string error;
        ASSERT_TRUE(loop.TryLoadScript(error)) << error;
        loop.Begin(nullptr, false);
        HostLoop::Status status = HostLoop::Status::Running;
        // The limit of 10 steps turns a run that does not end into a failed check instead of a
        // hang.
        for (int i = 0; i < 10 && status == HostLoop::Status::Running; ++i)
            status = loop.Step();
        EXPECT_EQ(status, HostLoop::Status::Failed);
        EXPECT_NE(loop.Error().find("line 2"), std::string::npos) << loop.Error();
        EXPECT_FALSE(std::filesystem::exists(options.screenshotPath));
    }
    std::ofstream(script, std::ios::trunc) << "wait 2\n";
    {
        HostLoop loop(host.Engine(), host.Platform().Clock(), options);
        std::string error;
        ASSERT_TRUE(loop.TryLoadScript(error)) << error;
        loop.Begin(nullptr, false);
        // The engine is the one the failed run already used, so its frames are counted from here
        // and not from zero.
        const auto frames = host.Engine().FrameCount();
        HostLoop::Status status = HostLoop::Status::Running;
        while (status == HostLoop::Status::Running && host.Engine().FrameCount() < frames + 10)
            status = loop.Step();
        EXPECT_EQ(status, HostLoop::Status::Finished);
        EXPECT_EQ(host.Engine().FrameCount(), frames + 4) << "two waited, one to finish, one captured";
        EXPECT_TRUE(std::filesystem::exists(options.screenshotPath));
    }
}

TEST_F(HostLoopTest, TheFrameLogTimesEachScenesFirstAndFirstInteractiveFrames) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quietwick-frame-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    host.Engine().RegisterScene("Counter", [](Scene& scene) {
        GameObject& back = scene.CreateObject("Back");
        Place(back, 0, 0, Canvas::ReferenceWidth, Canvas::ReferenceHeight);
        back.AddComponent<Image>().SetColor({30, 20, 10, 255});
        GameObject& till = back.CreateChild("Till");
        Place(till, 100, 100, 300, 200);
        till.AddComponent<Image>();
        till.AddComponent<Button>();
    });
    // Made under Back so that the script's path Back/Go finds it. It also gives Main a button to
    // tap, without which no interactive line for Main would be expected.
    GameObject& go = Make("Go", host.Engine().Find("Back"));
    Place(go, 500, 500, 200, 200);
    go.AddComponent<Image>();
    go.AddComponent<Button>().AddClickHandler([this] { host.Engine().LoadSceneAsync("Counter"); });
    const std::string script = (dir / "input.txt").string();
    // The press starts the load through the click handler; the waits after it leave room for
    // Counter's first frames before the script, and with it the run, ends.
    std::ofstream(script) << "wait 2\npress Back/Go\nwait 3\n";
    HostLoopOptions options{script, ""};
    options.frameLogPath = (dir / "frames.log").string();
    {
        HostLoop loop(host.Engine(), host.Platform().Clock(), options);
        std::string error;
        ASSERT_TRUE(loop.TryLoadScript(error)) << error;
        loop.Begin(&target, false);
        HostLoop::Status status = HostLoop::Status::Running;
        for (int i = 0; i < 20 && status == HostLoop::Status::Running; ++i)
            status = loop.Step();
        EXPECT_EQ(status, HostLoop::Status::Finished) << loop.Error();
    }
    std::ifstream log(options.frameLogPath);
    std::vector<std::string> events;
    long long previous = 0;
    for (std::string line; std::getline(log, line);) {
        // A log line is a time, a space and the event. Cutting at the first space keeps later
        // spaces in the event, so "12 frame Main" gives 12 and "frame Main".
        const long long time = std::stoll(line.substr(0, line.find(' ')));
        EXPECT_GE(time, previous) << "in the order they happened";
        previous = time;
        events.push_back(line.substr(line.find(' ') + 1));
    }
    // Many more frames ran than are listed: a scene gets one line for its first frame and one for
    // its first interactive frame, with the load between the two scenes.
    EXPECT_EQ(events, (std::vector<std::string>{"frame Main", "interactive Main", "load ", "frame Counter",
                                                "interactive Counter"}));
    std::filesystem::remove_all(dir);
}

namespace {

// Waits for one frame after another, as a launcher's first step or a reveal does.
struct FrameWaiter : ComponentOf<FrameWaiter> {
    void Start() override { StartRoutine(Wait()); }
    // It does not finish by itself, so while its object lives there is a frame wait pending after
    // each frame.
    Routine Wait() {
        for (;;)
            co_await NextFrame{};
    }
};

} // namespace

TEST_F(HostLoopTest, FramesThatOnlyALoadOrAFrameWaitNeedRunAtOnceUntilSomethingCanBeTapped) {
    // A steady clock and one frame a second: a paced frame is far off, one due at once is not.
    FrameClock steady(FrameClock::Mode::Steady);
    host.Device().SetTargetFrameRate(1);
    Make("Waiter").AddComponent<FrameWaiter>();
    HostLoop loop(host.Engine(), steady);
    loop.Begin(&target, true);
    const auto frames = host.Engine().FrameCount();
    // With a limit of n, these 3n steps run n + 1 frames: the first one and n at once after it.
    // The other steps find the next frame about a second away and return without running one,
    // which holds as long as the whole loop takes well under a second.
    for (int i = 0; i < 3 * HostLoop::MaxFramesAtOnce; ++i)
        loop.Step();
    EXPECT_EQ(host.Engine().FrameCount(), frames + 1 + HostLoop::MaxFramesAtOnce)
        << "nothing to tap: the waits run back to back, a bounded number in a row";
    EXPECT_GT(loop.SecondsUntilNextFrame(), 0.5);

    // Once a button can be tapped, a frame wait is paced (a reveal is seen frame by frame).
    GameObject& go = Make("Go", host.Engine().Find("Back"));
    Place(go, 500, 500, 200, 200);
    go.AddComponent<Image>();
    go.AddComponent<Button>();
    // A new loop is needed here: the first has used up its run of frames at once, so its long wait
    // would say nothing about the button.
    HostLoop paced(host.Engine(), steady);
    paced.Begin(&target, true);
    paced.Step();
    EXPECT_GT(paced.SecondsUntilNextFrame(), 0.5);

    // A load asked for between frames (a tap) completes at the next frame, whenever it comes:
    // that frame is due at once.
    host.Engine().RegisterScene("Counter", [](Scene&) {});
    host.Engine().LoadSceneAsync("Counter");
    // The same loop was more than half a second from its next frame just before, so the drop to
    // zero comes from the requested load alone.
    EXPECT_EQ(paced.SecondsUntilNextFrame(), 0.0);
    const auto before = host.Engine().FrameCount();
    paced.Step();
    EXPECT_EQ(host.Engine().FrameCount(), before + 1);
    EXPECT_EQ(host.Engine().ActiveScene().Name(), "Counter");
}
