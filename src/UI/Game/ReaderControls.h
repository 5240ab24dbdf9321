#pragma once

#include <cstddef>
#include <cstdint>

namespace Quietwick::UI {

// What auto and skip need to know of the line on screen.
struct ReaderLine {
    bool revealing{false};    // the typewriter is still showing it
    bool voicePlaying{false}; // its voice line (or any on the dialogue channel)
    bool canContinue{false};  // no choice offered and not the night's last node
    bool read{false};         // seen on this device before this showing
    std::size_t characters{0};
    std::int32_t textSpeed{1}; // the settings' text speed, which sets auto's reading pace
    bool waitsForVoice{true};  // auto lets the voice finish before it goes on
};

// The two reading modes of the game screen and when each moves the story on. Auto gives a
// line the time to read it at the reader's pace (from when it shows), waits until it is
// complete and, as the reader chose, its voice has stopped, then a short pause; where the
// reading time runs out first with the voice not waited for, the line is due to be
// completed at once (the screen finishes it) and goes on after the pause. Skip goes through lines read
// before, about ten a second, each shown whole with no voice. Either stops (turns off) where it must not go
// on: auto at a choice or the night's last node, skip also at a line not read before. The screen turns them
// off on a tap, an opened panel and focus loss. Times are realtime seconds.
class ReaderControls {
public:
    enum class Mode { Off, Auto, Skip };

    Mode CurrentMode() const { return _mode; }
    bool IsAuto() const { return _mode == Mode::Auto; }
    bool IsSkip() const { return _mode == Mode::Skip; }
    // Switching one mode on switches the other off.
    void SetMode(Mode mode, double now);
    void Stop() { _mode = Mode::Off; }

    // A line was shown at `now`. Returns whether skip goes through it: the screen then shows
    // it whole and starts no voice.
    bool LineShown(const ReaderLine& line, double now);
    // Every frame: whether the story goes on now. Turns the mode off where the line stops it.
    bool Due(const ReaderLine& line, double now);

private:
    Mode _mode{Mode::Off};
    double _shownAt{0.0};
    double _idleSince{-1.0}; // when the line was last seen complete and silent; -1: not yet
};

} // namespace Quietwick::UI
