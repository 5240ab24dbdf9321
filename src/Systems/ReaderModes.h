#pragma once

#include "Systems/ReaderSettings.h"

#include <cstddef>
#include <cstdint>

namespace Quietwick::Systems {

// What auto and skip need to know of the line on screen.
struct ReaderLine {
    bool revealing{false};    // the typewriter is still showing it
    bool held{false};         // waiting under the night's title card, not yet shown
    bool voicePlaying{false}; // its voice line (or any on the dialogue channel)
    bool canContinue{false};  // no choice offered and not the night's last node
    bool offersChoices{false};
    bool read{false}; // seen on this device before this showing
    std::size_t characters{0};
    std::int32_t textSpeed{1}; // the settings' text speed, which sets auto's reading pace
    bool waitsForVoice{true};  // auto lets the voice finish before it goes on
};

// How a line that shows is revealed.
enum class LineReveal {
    Skip,         // a line read before, gone through whole and silent
    HoldForTitle, // under the title card: revealed once it is gone
    Play,
    PlayWhole, // shown whole at once, its voice playing on (auto or skip stopped at a choice)
};

// The two reading modes of the game screen, when each moves the story on, and what a tap
// does. Auto gives a line the time to read it at the reader's pace (from when it shows),
// waits until it is complete and, as the reader chose, its voice has stopped, then a short
// pause; where the reading time runs out first with the voice not waited for, the line is
// due to be completed at once (the screen finishes it) and goes on after the pause. Skip
// goes through lines read before, about ten a second, each shown whole with no voice.
// Either stops (turns off) where it must not go on: auto at a choice or the night's last
// node, skip also at a line not read before. The screen turns them off on a tap, an opened
// panel and focus loss. Times are realtime seconds.
class ReaderModes {
public:
    enum class Mode { Off, Auto, Skip };
    // What a tap on continue, a choice or the screen was taken for, before it does its own.
    enum class Tap {
        Free,           // nothing: the tap does what it is for
        EndsMode,       // auto or skip turned off, and nothing else
        FinishesReveal, // the line being revealed is to be completed at once
    };

    Mode CurrentMode() const { return _mode; }
    bool IsAuto() const { return _mode == Mode::Auto; }
    bool IsSkip() const { return _mode == Mode::Skip; }
    // Switching one mode on switches the other off.
    void SetMode(Mode mode, double now);
    // The player's switch: the mode on, or off where it is on already.
    void Toggle(Mode mode, double now);
    void Stop() { _mode = Mode::Off; }
    // A night opens in the mode the player left the last one in, or chose in the settings
    // (skip where both are stored).
    void Open(const ReaderSettingsData& stored, double now);
    // What the player switched on is what the next night opens with.
    void Store(ReaderSettingsData& stored) const;

    // A line was shown at `now`. Returns whether skip goes through it: the screen then shows
    // it whole and starts no voice.
    bool LineShown(const ReaderLine& line, double now);
    // A line was shown at `now`, under the night's title card or not: how it is revealed.
    LineReveal Show(const ReaderLine& line, bool underTitleCard, double now);
    // Every frame: whether the story goes on now. Turns the mode off where the line stops it.
    bool Due(const ReaderLine& line, double now);
    // Whether the mode's switch is offered on this line: where it could go on, or to switch
    // it off when it is on.
    bool Offers(Mode mode, const ReaderLine& line) const;

    // A tap: it ends a mode that is on, else it finishes a line being revealed.
    Tap TakeTap(bool revealing, double now);
    // The second tap of a double tap that finished a line is dropped (true), within
    // ReaderTiming::RevealDebounceSeconds; one tap only, so that a player who taps again on
    // purpose, however soon, is answered.
    bool HoldsTapBack(double now);

private:
    Mode _mode{Mode::Off};
    double _shownAt{0.0};
    double _idleSince{-1.0};          // when the line was last seen complete and silent; -1: not yet
    double _revealFinishedAt{-1.0e9}; // the last tap that finished a line
    bool _tapHeldBack{false};         // the one tap after it was dropped already
    bool _held{false};                // auto last saw the line held under the title card
};

} // namespace Quietwick::Systems
