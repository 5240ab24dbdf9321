/*
 * Tests input scripts in two stages: text is parsed into steps, and a player carries the steps out
 * against a running scene. The player fixture holds one button that writes the frame number of
 * each click to a journal, so the journal shows both which steps ran and when. Play alternates
 * between advancing the script and stepping a frame, as the steps are done between frames.
 */
#include "Engine/Input/InputScript.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Slider.h"
#include "WidgetScene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::WidgetScene;
using Kind = InputStep::Kind;

TEST(InputScript, ReadsEveryStepForm) {
    // The text mixes line endings, indentation, a blank line and a last line without a newline.
    // Paths may contain spaces: press takes the rest of the line, and slider takes all but the
    // last word, which is its value.
    const char* text = "# a comment\n"
                       "press Canvas/Menu/New Game\r\n"
                       "\n"
                       "  tap 540 1800.5\n"
                       "slider Canvas/Settings/Master Volume 0.25\n"
                       "back\nbackground\nforeground\nfocus-lost\nfocus-gained\n"
                       "wait 3\nwait 2 frames\nwait 1.5s\nwait 2 seconds\n"
                       "screenshot out/menu.png";
    std::vector<InputStep> steps;
    std::string error;
    ASSERT_TRUE(InputScript::TryParse(text, steps, error)) << error;
    std::vector<Kind> kinds;
    for (const auto& step : steps)
        kinds.push_back(step.kind);
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::Press, Kind::Tap, Kind::Slider, Kind::Back, Kind::Background,
                                 Kind::Foreground, Kind::FocusLost, Kind::FocusGained, Kind::WaitFrames,
                                 Kind::WaitFrames, Kind::WaitSeconds, Kind::WaitSeconds, Kind::Screenshot}));
    EXPECT_EQ(steps[0].path, "Canvas/Menu/New Game");
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[1].point, (Vector2{540, 1800.5f}));
    EXPECT_EQ(steps[2].path, "Canvas/Settings/Master Volume");
    EXPECT_EQ(steps[2].value, 0.25f);
    EXPECT_EQ(steps[8].frames, 3);
    EXPECT_EQ(steps[9].frames, 2);
    EXPECT_EQ(steps[10].seconds, 1.5);
    EXPECT_EQ(steps[11].seconds, 2.0);
    EXPECT_EQ(steps[12].path, "out/menu.png");
}

TEST(InputScript, RefusesMalformedLinesNamingThem) {
    const char* bad[] = {"press",         "tap 1",    "tap a b", "slider Path",
                         "slider Path x", "wait",     "wait -1", "wait 2 hours",
                         "wait nan s",    "back now", "jump",    "screenshot"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::vector<InputStep> steps{InputStep{}};
        std::string error;
        EXPECT_FALSE(InputScript::TryParse(std::string("back\n") + line, steps, error));
        EXPECT_NE(error.find("input line 2"), std::string::npos) << error;
        EXPECT_EQ(steps.size(), 1u) << "the output is left alone";
    }
}

namespace {

struct InputScriptPlayerTest : WidgetScene {
    std::vector<std::string> journal;

    InputScriptPlayerTest() {
        GameObject& go = Make("Go");
        // The button fills the top left corner of the 1080 x 1920 canvas, from y 1720 up to 1920.
        Place(go, 0, 1720, 200, 200);
        go.AddComponent<Image>();
        go.AddComponent<Button>().AddClickHandler([this] { journal.push_back("go@" + Frame()); });
    }
    std::string Frame() { return std::to_string(host.Engine().FrameCount()); }
    InputScriptPlayer::Status Play(InputScriptPlayer& player, int maxFrames) {
        // The first Advance comes before any frame, so steps up to the first wait happen in the
        // current frame. With maxFrames 0 that is all that runs.
        auto status = player.Advance(host.Engine(), host.Pointer(), host.Platform().RealtimeSeconds());
        for (int i = 0; i < maxFrames && status == InputScriptPlayer::Status::Running; ++i) {
            host.StepFrame();
            status = player.Advance(host.Engine(), host.Pointer(), host.Platform().RealtimeSeconds());
        }
        return status;
    }
    InputScriptPlayer Parse(const char* text) {
        std::vector<InputStep> steps;
        std::string error;
        EXPECT_TRUE(InputScript::TryParse(text, steps, error)) << error;
        return InputScriptPlayer(std::move(steps));
    }
};

} // namespace

TEST_F(InputScriptPlayerTest, StepsRunBetweenFramesAndWaitsCountFramesOrTime) {
    host.StepFrame(); // frame 1
    // A tap counts y down from the top of the screen: 100 down is 1820 up on the canvas, inside
    // the button. It therefore adds a second click in frame 3, after the press.
    InputScriptPlayer player = Parse("press Go\nwait 2\npress Go\ntap 100 100\nwait 0.5s\npress Go");
    EXPECT_EQ(Play(player, 100), InputScriptPlayer::Status::Finished);
    // 0.5 s at 30 frames a second is 15 frames after frame 3.
    EXPECT_EQ(journal, (std::vector<std::string>{"go@1", "go@3", "go@3", "go@18"}));
}

TEST_F(InputScriptPlayerTest, AFailedStepStopsTheScriptWithItsLine) {
    // The first press is journalled, the second fails and the third is never reached, which leaves
    // one entry.
    InputScriptPlayer missing = Parse("press Go\npress Nowhere\npress Go");
    EXPECT_EQ(Play(missing, 5), InputScriptPlayer::Status::Failed);
    EXPECT_EQ(missing.Error(), "input line 2: no button at Nowhere");
    EXPECT_EQ(journal.size(), 1u);
    // A press looks the button up by path, so a disabled one is found but refused, with an error
    // different from that for a missing one.
    host.Engine().Find("Go")->GetComponent<Button>()->SetInteractable(false);
    InputScriptPlayer disabled = Parse("press Go");
    EXPECT_EQ(Play(disabled, 5), InputScriptPlayer::Status::Failed);
    EXPECT_EQ(disabled.Error(), "input line 1: the button at Go is not clickable");
    InputScriptPlayer shot = Parse("screenshot x.png");
    EXPECT_EQ(Play(shot, 5), InputScriptPlayer::Status::Failed) << "no writer: the step cannot be done";
}

TEST_F(InputScriptPlayerTest, AppEventsAndSlidersReachTheEngine) {
    GameObject& volume = Make("Volume");
    Place(volume, 0, 0, 500, 50);
    volume.AddComponent<Slider>();
    InputScriptPlayer player = Parse("slider Volume 0.4\nback\nwait 1");
    // One Advance does the slider and back steps and stops at the wait. The slider has its new
    // value at once, while the back key is checked in the frame stepped afterwards.
    Play(player, 0);
    EXPECT_EQ(host.SliderValue("Volume"), 0.4f);
    host.StepFrame();
    EXPECT_TRUE(host.Engine().BackKeyPressed());
}
