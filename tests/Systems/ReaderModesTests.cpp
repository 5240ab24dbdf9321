#include "Systems/ReaderModes.h"
#include "Systems/ReaderTiming.h"

#include <gtest/gtest.h>

using namespace Quietwick;
using Mode = Systems::ReaderModes::Mode;
using Systems::LineReveal;
using Systems::ReaderLine;
using Tap = Systems::ReaderModes::Tap;

namespace {

ReaderLine Line(bool canContinue, bool read, std::size_t characters = 10) {
    ReaderLine line;
    line.canContinue = canContinue;
    line.read = read;
    line.characters = characters;
    return line;
}

} // namespace

// Auto goes on once the line had the time to be read at the reader's pace (from when it
// showed) and is complete, its voice over when the reader waits for it, after a short pause.
TEST(ReaderModes, AutoFollowsTheReadersPaceAndTheLinesLength) {
    using Systems::ReaderTiming::AutoPause;
    using Systems::ReaderTiming::AutoReadingSeconds;
    const struct {
        std::size_t characters;
        std::int32_t textSpeed;
        double reading;
    } paces[] = {{0, 1, 1.0}, {5, 1, 1.0}, {30, 0, 6.0}, {30, 1, 4.0}, {33, 2, 3.0}};
    for (const auto& c : paces) {
        SCOPED_TRACE(testing::Message() << c.characters << " characters at speed " << c.textSpeed);
        EXPECT_DOUBLE_EQ(AutoReadingSeconds(c.characters, c.textSpeed), c.reading);
        Systems::ReaderModes controls;
        controls.SetMode(Mode::Auto, 0.0);
        ReaderLine line = Line(true, false, c.characters);
        line.textSpeed = c.textSpeed;
        controls.LineShown(line, 0.0);
        // A line that is there at once, silent: it is given its reading time, then the pause.
        EXPECT_FALSE(controls.Due(line, 0.1));
        EXPECT_FALSE(controls.Due(line, c.reading + AutoPause(c.textSpeed) - 0.01));
        EXPECT_TRUE(controls.Due(line, c.reading + AutoPause(c.textSpeed)));
    }
    EXPECT_GT(AutoPause(0), AutoPause(1));
    EXPECT_GT(AutoPause(1), AutoPause(2));
    EXPECT_LT(AutoPause(0), 1.0) << "no long wait after a line that took its time";

    // A voice longer than the reading time: auto waits for it, then only the pause.
    Systems::ReaderModes controls;
    controls.SetMode(Mode::Auto, 0.0);
    ReaderLine line = Line(true, false, 30);
    controls.LineShown(line, 0.0);
    line.revealing = line.voicePlaying = true;
    EXPECT_FALSE(controls.Due(line, 6.0)) << "still revealing with its voice";
    line.revealing = false;
    EXPECT_FALSE(controls.Due(line, 7.0)) << "the voice still plays";
    line.voicePlaying = false;
    EXPECT_FALSE(controls.Due(line, 8.0));
    EXPECT_FALSE(controls.Due(line, 8.0 + AutoPause(1) - 0.01));
    EXPECT_TRUE(controls.Due(line, 8.0 + AutoPause(1)));

    // Not waiting for the voice, a read line is due to be finished however long its voice.
    controls.LineShown(line, 10.0);
    line.revealing = line.voicePlaying = true;
    line.waitsForVoice = false;
    EXPECT_FALSE(controls.Due(line, 13.9));
    EXPECT_TRUE(controls.Due(line, 14.0)) << "the screen finishes it";
    line.revealing = line.voicePlaying = false;
    EXPECT_FALSE(controls.Due(line, 14.1));
    EXPECT_TRUE(controls.Due(line, 14.1 + AutoPause(1)));
}

// The night's first line waits under the title card with nothing of it shown: auto must not
// take it for a line already read, and gives it its reading time from when it appears.
TEST(ReaderModes, AutoWaitsForALineHeldUnderTheTitleCard) {
    using Systems::ReaderTiming::AutoPause;
    using Systems::ReaderTiming::AutoReadingSeconds;
    Systems::ReaderModes controls;
    controls.SetMode(Mode::Auto, 0.0);
    ReaderLine line = Line(true, false, 0); // held: the typewriter shows nothing yet
    EXPECT_EQ(controls.Show(line, true, 0.0), LineReveal::HoldForTitle);
    line.held = true;
    for (const double now : {0.5, 1.6, 3.0, 3.19}) {
        EXPECT_FALSE(controls.Due(line, now)) << "under the card at " << now;
    }
    line.held = false; // the card is gone at 3.2 s and the line appears
    line.characters = 30;
    line.revealing = true;
    EXPECT_FALSE(controls.Due(line, 3.2));
    line.revealing = false;
    EXPECT_FALSE(controls.Due(line, 3.3)) << "complete, but not yet read";
    const double readBy = 3.2 + AutoReadingSeconds(30, line.textSpeed);
    EXPECT_FALSE(controls.Due(line, readBy + AutoPause(line.textSpeed) - 0.01));
    EXPECT_TRUE(controls.Due(line, readBy + AutoPause(line.textSpeed)));
}

TEST(ReaderModes, EachModeStopsWhereItMustNotGoOn) {
    const struct {
        const char* what;
        Mode mode;
        ReaderLine line;
        bool stays;
    } cases[] = {
        {"auto through an unread line", Mode::Auto, Line(true, false), true},
        {"auto at a choice or the night's end", Mode::Auto, Line(false, true), false},
        {"skip through a read line", Mode::Skip, Line(true, true), true},
        {"skip at an unread line", Mode::Skip, Line(true, false), false},
        {"skip at a choice", Mode::Skip, Line(false, true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Systems::ReaderModes controls;
        controls.SetMode(c.mode, 0.0);
        EXPECT_EQ(controls.LineShown(c.line, 1.0), c.stays && c.mode == Mode::Skip);
        EXPECT_EQ(controls.CurrentMode(), c.stays ? c.mode : Mode::Off);
        controls.SetMode(c.mode, 0.0);
        controls.Due(c.line, 5.0); // switched on at such a line, it turns off at once
        EXPECT_EQ(controls.CurrentMode(), c.stays ? c.mode : Mode::Off);
    }
    Systems::ReaderModes skip;
    skip.SetMode(Mode::Skip, 0.0);
    skip.LineShown(Line(true, true), 2.0);
    EXPECT_FALSE(skip.Due(Line(true, true), 2.0 + Systems::ReaderTiming::SkipLineInterval - 0.01));
    EXPECT_TRUE(skip.Due(Line(true, true), 2.0 + Systems::ReaderTiming::SkipLineInterval));
    skip.SetMode(Mode::Auto, 3.0);
    EXPECT_FALSE(skip.IsSkip()) << "one mode at a time";
}

// A tap ends a mode that is on and does nothing else; off, it finishes a line that is being
// revealed, and only the one tap after that within the debounce is dropped.
TEST(ReaderModes, ATapEndsAModeElseFinishesTheLineAndTheNextTapSoonAfterIsDroppedOnce) {
    using Systems::ReaderTiming::RevealDebounceSeconds;
    for (const Mode mode : {Mode::Auto, Mode::Skip}) {
        Systems::ReaderModes modes;
        modes.SetMode(mode, 0.0);
        EXPECT_EQ(modes.TakeTap(true, 1.0), Tap::EndsMode);
        EXPECT_EQ(modes.CurrentMode(), Mode::Off);
        EXPECT_FALSE(modes.HoldsTapBack(1.01)) << "ending a mode finishes no line";
        EXPECT_EQ(modes.TakeTap(true, 1.02), Tap::FinishesReveal);
    }

    Systems::ReaderModes modes;
    EXPECT_EQ(modes.TakeTap(false, 0.0), Tap::Free);
    EXPECT_FALSE(modes.HoldsTapBack(0.0)) << "no line was finished yet";
    EXPECT_EQ(modes.TakeTap(true, 5.0), Tap::FinishesReveal);
    EXPECT_TRUE(modes.HoldsTapBack(5.0 + RevealDebounceSeconds - 0.01)) << "the double tap's second";
    EXPECT_FALSE(modes.HoldsTapBack(5.0 + RevealDebounceSeconds - 0.005)) << "a third tap is answered";

    // A tap after the debounce is answered; the next finished line holds one tap back again.
    EXPECT_EQ(modes.TakeTap(true, 10.0), Tap::FinishesReveal);
    EXPECT_FALSE(modes.HoldsTapBack(10.0 + RevealDebounceSeconds));
    EXPECT_EQ(modes.TakeTap(true, 11.0), Tap::FinishesReveal);
    EXPECT_TRUE(modes.HoldsTapBack(11.1));
}

// How a shown line is revealed: skip shows it whole and silent, the title card holds it,
// and a mode that stops at a choice shows the choice's line whole.
TEST(ReaderModes, AShownLineIsSkippedHeldUnderTheTitleCardOrPlayedWholeAtTheChoiceAModeStoppedAt) {
    ReaderLine read;
    read.canContinue = read.read = true;
    ReaderLine unread;
    unread.canContinue = true;
    ReaderLine choice;
    choice.offersChoices = choice.read = true;
    const struct {
        const char* what;
        Mode mode;
        ReaderLine line;
        bool underTitleCard;
        LineReveal reveal;
        Mode after;
    } cases[] = {
        {"a line, no mode", Mode::Off, unread, false, LineReveal::Play, Mode::Off},
        {"a choice, no mode", Mode::Off, choice, false, LineReveal::Play, Mode::Off},
        {"under the title card", Mode::Off, unread, true, LineReveal::HoldForTitle, Mode::Off},
        {"auto through a line", Mode::Auto, unread, false, LineReveal::Play, Mode::Auto},
        {"auto at a choice", Mode::Auto, choice, false, LineReveal::PlayWhole, Mode::Off},
        {"auto under the title card", Mode::Auto, read, true, LineReveal::HoldForTitle, Mode::Auto},
        {"skip through a read line", Mode::Skip, read, false, LineReveal::Skip, Mode::Skip},
        {"skip over the title card", Mode::Skip, read, true, LineReveal::Skip, Mode::Skip},
        {"skip at an unread line", Mode::Skip, unread, false, LineReveal::Play, Mode::Off},
        {"skip at a choice", Mode::Skip, choice, false, LineReveal::PlayWhole, Mode::Off},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Systems::ReaderModes modes;
        modes.SetMode(c.mode, 0.0);
        EXPECT_EQ(modes.Show(c.line, c.underTitleCard, 1.0), c.reveal);
        EXPECT_EQ(modes.CurrentMode(), c.after);
    }
}

// The switches: one mode at a time, off again on a second press; stored as the mode a night
// opens with (skip where both are stored), and a mode that stopped by itself is stored off.
TEST(ReaderModes, TheSwitchesTurnOneModeOnOrOffAndTheStoredModeOpensTheNextNight) {
    Systems::ReaderModes modes;
    modes.Toggle(Mode::Auto, 0.0);
    EXPECT_EQ(modes.CurrentMode(), Mode::Auto);
    modes.Toggle(Mode::Skip, 0.0);
    EXPECT_EQ(modes.CurrentMode(), Mode::Skip);
    modes.Toggle(Mode::Skip, 0.0);
    EXPECT_EQ(modes.CurrentMode(), Mode::Off);

    const struct {
        bool autoAdvance;
        bool skipRead;
        Mode opens;
    } stored[] = {{false, false, Mode::Off},
                  {true, false, Mode::Auto},
                  {false, true, Mode::Skip},
                  {true, true, Mode::Skip}};
    for (const auto& c : stored) {
        SCOPED_TRACE(testing::Message() << "auto " << c.autoAdvance << ", skip " << c.skipRead);
        Systems::ReaderSettingsData data;
        data.autoAdvance = c.autoAdvance;
        data.skipRead = c.skipRead;
        Systems::ReaderModes opened;
        opened.Open(data, 0.0);
        EXPECT_EQ(opened.CurrentMode(), c.opens);
        Systems::ReaderSettingsData again;
        again.extraLargeText = again.reducedMotion = true;
        opened.Store(again);
        EXPECT_EQ(again.autoAdvance, c.opens == Mode::Auto);
        EXPECT_EQ(again.skipRead, c.opens == Mode::Skip);
        EXPECT_TRUE(again.extraLargeText && again.reducedMotion) << "the other settings are kept";
    }

    // Auto opened from the settings waits out the line's reading time from the opening.
    Systems::ReaderSettingsData data;
    data.autoAdvance = true;
    Systems::ReaderModes opened;
    opened.Open(data, 50.0);
    ReaderLine line;
    line.canContinue = true;
    EXPECT_FALSE(opened.Due(line, 50.5));
    EXPECT_TRUE(opened.Due(line, 50.5 + 1.0 + Systems::ReaderTiming::AutoPause(1)));
}

// A switch is offered where its mode could go on from the line, and while it is on.
TEST(ReaderModes, ASwitchIsOfferedWhereItsModeCouldGoOnOrToTurnItOff) {
    const struct {
        const char* what;
        bool canContinue;
        bool read;
        Mode on;
        bool autoOffered;
        bool skipOffered;
    } cases[] = {
        {"an unread line", true, false, Mode::Off, true, false},
        {"a read line", true, true, Mode::Off, true, true},
        {"a choice or the end", false, true, Mode::Off, false, false},
        {"a choice with auto on", false, true, Mode::Auto, true, false},
        {"an unread line with skip on", true, false, Mode::Skip, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Systems::ReaderModes modes;
        modes.SetMode(c.on, 0.0);
        ReaderLine line;
        line.canContinue = c.canContinue;
        line.read = c.read;
        EXPECT_EQ(modes.Offers(Mode::Auto, line), c.autoOffered);
        EXPECT_EQ(modes.Offers(Mode::Skip, line), c.skipOffered);
        EXPECT_FALSE(modes.Offers(Mode::Off, line));
    }
}
