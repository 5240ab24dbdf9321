/*
 * Drives the reader screen's auto and skip modes through the first night and checks where each one
 * moves on, where it stops and what it leaves stored. Two clocks are involved: host frames move
 * the typewriter and the pauses, while a voice ends only when the mixer is rendered. Tests on auto
 * therefore advance both, and skip needs frames alone because it does not wait for voices. Launch
 * starts the game anew, while stored settings, the save and the set of read lines carry over
 * between launches in one test.
 */
#include "Core/GameStateMarkers.h"
#include "ReaderTestSupport.h"
#include "Systems/ChapterReplayService.h"
#include "Systems/ReaderSettings.h"
#include "Systems/ReaderTiming.h"
#include "UI/Theme.h"

using namespace Quietwick;
using Launch::GameLaunchMode;
using Mode = UI::ReaderDriver::Mode;

namespace {

struct ReaderModesTest : UI::Testing::ReaderScreenTest {
    // The object and its ButtonLook are used unchecked, so the path must name a button that exists
    // on the current screen.
    bool Selected(const char* path) const {
        return host->Engine().Find(path)->GetComponent<UI::Theme::ButtonLook>()->Selected();
    }
    // Frames with the sound going on at the same pace, so that voices end.
    void StepWithSound(double seconds) {
        for (double passed = 0; passed < seconds;
             passed += Engine::Headless::HeadlessHost::DefaultFrameSeconds) {
            // 22050 / 30 = 735 frames of sound per step. Rendering comes before StepFrame, so a
            // voice that ends in this step is already silent when the frame looks at it.
            mixer.Render(UI::PrototypeAudioController::SampleRate / 30);
            host->StepFrame();
        }
    }
};

} // namespace

TEST_F(ReaderModesTest, AutoGoesOnOnceEachLineIsCompleteAndSilentAndStopsAtAChoice) {
    Launch(GameLaunchMode::NewGame);
    ASSERT_TRUE(host->Press(Paths::AutoButton));
    EXPECT_TRUE(Selected(Paths::AutoButton));
    EXPECT_EQ(Systems::ReaderSettingsService::Load(host->Preferences()).autoAdvance, true)
        << "the switch is stored as the mode a night opens with";

    // The first line has a voice: nothing moves while it plays, however long.
    host->StepSeconds(4.0);
    ASSERT_FALSE(Typewriter().IsPlaying());
    // Four seconds of frames finished the typewriter, but nothing was rendered, so the voice has
    // not moved and must hold the line back.
    ASSERT_TRUE(Voice().IsPlaying());
    EXPECT_EQ(Node(), "N01_start");
    // Ends the voice without passing any frame time, so the whole auto pause still lies ahead.
    mixer.Render(20000);
    // The two steps bracket the pause: 0.1 s short of it the line must still be there, and 0.1 s
    // past it the next one must have come.
    host->StepSeconds(Systems::ReaderTiming::AutoPause(1) - 0.1);
    EXPECT_EQ(Node(), "N01_start");
    host->StepSeconds(0.2);
    EXPECT_EQ(Node(), "N01_shelf");
    StepWithSound(8.0);
    EXPECT_EQ(Node(), "N01_guest") << "on through the next two lines";
    EXPECT_EQ(Screen().ReaderMode(), Mode::Off) << "stopped at the choice";
    EXPECT_FALSE(Selected(Paths::AutoButton));
    EXPECT_FALSE(host->IsClickable(Paths::AutoButton)) << "not offered where it could not go on";
    host->StepSeconds(10.0);
    EXPECT_EQ(Node(), "N01_guest");
    EXPECT_TRUE(Systems::ReaderSettingsService::Load(host->Preferences()).autoAdvance)
        << "a mode that stopped by itself leaves the stored choice";
}

// Where auto stops at a choice, the line is there whole (its voice plays on) and the first
// tap on a choice picks it.
TEST_F(ReaderModesTest, WhereAutoStopsAtAChoiceTheChoicesAreReadyAtOnce) {
    Launch(GameLaunchMode::NewGame);
    Next();
    // Lets the debounce time run out so that the second Next counts as a tap of its own.
    PassDebounce();
    Next();
    ASSERT_EQ(Node(), "N01_door");
    ASSERT_TRUE(host->Press(Paths::AutoButton));
    // Leaves the loop on the very frame the choice line appears, so the checks below see it before
    // any further time passes. The 600-frame limit keeps a stuck mode from hanging the test, and
    // the ASSERT after the loop reports it.
    for (int frame = 0; frame < 600 && Text(Paths::Speaker) != "林晴"; ++frame) {
        mixer.Render(UI::PrototypeAudioController::SampleRate / 30);
        host->StepFrame();
    }
    ASSERT_EQ(Text(Paths::Speaker), "林晴");
    EXPECT_EQ(Screen().ReaderMode(), Mode::Off);
    EXPECT_FALSE(Typewriter().IsPlaying());
    // The visible text equals the full text only when the reveal is complete, so no tap is needed
    // to finish it.
    EXPECT_EQ(host->LabelVisibleText(Paths::Dialogue), host->LabelText(Paths::Dialogue));
    host->StepFrame();
    const std::string leave = std::string(Paths::Choices) + "/Choice_leave";
    EXPECT_FALSE(host->Engine().Find(leave)->GetComponent<UI::Theme::ButtonLook>()->Waiting());
    ASSERT_TRUE(host->Press(leave));
    EXPECT_EQ(Node(), "N01_after") << "the first tap picks";
}

// Skip, too, leaves the choice it stops at ready for the first tap.
TEST_F(ReaderModesTest, WhereSkipStopsAtAChoiceTheChoicesAreReadyAtOnce) {
    // Both runs walk to N01_door. With nothing read, the skip button cannot be pressed, so the
    // first run exists to fill the read set.
    for (int run = 0; run < 2; ++run) { // the second run has the lines read
        Launch(GameLaunchMode::NewGame);
        Next();
        PassDebounce();
        Next();
        PassDebounce();
    }
    ASSERT_EQ(Node(), "N01_door");
    ASSERT_TRUE(host->Press(Paths::SkipButton));
    for (int frame = 0; frame < 60 && Text(Paths::Speaker) != "林晴"; ++frame) {
        host->StepFrame();
    }
    ASSERT_EQ(Text(Paths::Speaker), "林晴");
    EXPECT_EQ(Screen().ReaderMode(), Mode::Off);
    EXPECT_FALSE(Typewriter().IsPlaying());
    host->StepFrame();
    ASSERT_TRUE(host->Press(std::string(Paths::Choices) + "/Choice_leave"));
    EXPECT_EQ(Node(), "N01_after") << "the first tap picks";
}

TEST_F(ReaderModesTest, AnyTapTurnsAutoAndSkipOffAndDoesNothingElse) {
    Launch(GameLaunchMode::NewGame);
    Next();
    ASSERT_EQ(Node(), "N01_shelf");
    // Continue would normally move to the next line, so staying on N01_shelf shows that the tap
    // was spent on ending the mode.
    const struct {
        const char* what;
        const char* toggle;
        const char* tap;
    } cases[] = {
        {"auto, a tap on the screen", Paths::AutoButton, Paths::TapArea},
        {"auto, continue", Paths::AutoButton, Paths::ContinueButton},
        {"auto, pause", Paths::AutoButton, Paths::PauseButton},
        {"skip, a tap on the screen", Paths::SkipButton, Paths::TapArea},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launch(GameLaunchMode::Continue); // a new start: the shelf line is read by now
        ASSERT_EQ(Node(), "N01_shelf");
        ASSERT_TRUE(host->Press(c.toggle));
        EXPECT_NE(Screen().ReaderMode(), Mode::Off);
        ASSERT_TRUE(host->Press(c.tap));
        host->StepFrame();
        EXPECT_EQ(Screen().ReaderMode(), Mode::Off);
        EXPECT_EQ(Node(), "N01_shelf");
        // Long enough for a mode that was still running to move on from this line.
        host->StepSeconds(5.0);
        EXPECT_EQ(Node(), "N01_shelf") << "stays off";
    }
    // Focus loss stops it as well.
    ASSERT_TRUE(host->Press(Paths::AutoButton));
    host->SendFocus(false);
    EXPECT_EQ(Screen().ReaderMode(), Mode::Off);
}

TEST_F(ReaderModesTest, SkipGoesThroughReadLinesOnlyAndStopsAtTheFirstUnreadOneAfterARestart) {
    Launch(GameLaunchMode::NewGame);
    EXPECT_FALSE(host->IsClickable(Paths::SkipButton)) << "nothing read yet";
    Next();
    ASSERT_EQ(Node(), "N01_shelf");
    // The menu button is reached through the pause that the back key opens.
    host->PressBackKey();
    host->StepFrame();
    ASSERT_TRUE(host->Press(Paths::MenuButton)); // the read set is written with the checkpoint
    ASSERT_TRUE(std::filesystem::exists(data / Systems::ReadNodeStore::FileName));

    // A new start and a new run: the two lines read in the last one are still read.
    Launch(GameLaunchMode::NewGame);
    ASSERT_TRUE(host->Press(Paths::SkipButton));
    EXPECT_TRUE(Selected(Paths::SkipButton));
    const double start = host->Engine().RealtimeSinceStartup();
    bool voiced = false;
    // Runs until skip turns itself off, for at most 60 frames. The voice is watched on N01_shelf
    // alone, because the opening line's voice had started with the launch, before skip was
    // pressed.
    for (int frame = 0; frame < 60 && Screen().ReaderMode() == Mode::Skip; ++frame) {
        host->StepFrame();
        voiced = voiced || (Node() == "N01_shelf" && Voice().IsPlaying());
    }
    EXPECT_FALSE(voiced) << "a skipped line's voice is not started";
    const auto& heard = host->Platform().HeadlessDeviceState().Announcements();
    // The two entries are the opening line and the line skip stopped at. Announcing the skipped
    // N01_shelf would have made a third.
    ASSERT_EQ(heard.size(), 2u) << "nor is it read out to a screen reader";
    EXPECT_EQ(heard.back(), "夜班记录：门铃响了。");
    EXPECT_EQ(Node(), "N01_door") << "stopped at the first line not read before";
    EXPECT_EQ(Screen().ReaderMode(), Mode::Off);
    EXPECT_LT(host->Engine().RealtimeSinceStartup() - start, 0.5) << "about ten lines a second";
    EXPECT_TRUE(Typewriter().IsPlaying()) << "the unread line is revealed as ever";
    EXPECT_FALSE(host->IsClickable(Paths::SkipButton));

    // A chapter replay prepares the save alone: what was read stays read.
    Core::GameState state = Saved();
    state.flags.AddUnique(Core::GameStateMarkers::GameCompleteFlag);
    std::string error;
    // Prepare rewrites the state in place, and that state is then saved over the checkpoint.
    // Continue below therefore opens at N01_start instead of the line the last run had reached.
    ASSERT_TRUE(Systems::ChapterReplayService::Prepare(&state, 1, error)) << error;
    ASSERT_TRUE(Systems::SaveService(data / Systems::SaveService::DirectoryName, Engine::DiskFileSystem())
                    .Save(&state)
                    .Success());
    Launch(GameLaunchMode::Continue);
    ASSERT_EQ(Node(), "N01_start");
    ASSERT_TRUE(host->Press(Paths::SkipButton));
    // At about ten lines a second three lines take roughly 0.3 s, so one second leaves room to
    // overshoot if skip did not stop at the choice.
    host->StepSeconds(1.0);
    EXPECT_EQ(Node(), "N01_guest") << "through the three lines read before, to the choice";
}
