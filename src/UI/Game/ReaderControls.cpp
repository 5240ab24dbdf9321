/*
 * Decides when a line should move on by itself. LineShown restarts the timing for each new line,
 * and Due is then asked with the same clock; both switch the mode off when the line may not be
 * passed.
 */
#include "UI/Game/ReaderControls.h"

#include "Systems/ReaderTiming.h"

namespace Quietwick::UI {

namespace {

bool Stops(ReaderControls::Mode mode, const ReaderLine& line) {
    switch (mode) {
    case ReaderControls::Mode::Auto:
        return !line.canContinue;
    case ReaderControls::Mode::Skip:
        return !line.canContinue || !line.read; // a line not read before is never skipped
    case ReaderControls::Mode::Off:
        break;
    }
    return false;
}

} // namespace

void ReaderControls::SetMode(Mode mode, double now) {
    _mode = mode;
    _shownAt = now;
    _idleSince = -1.0;
}

bool ReaderControls::LineShown(const ReaderLine& line, double now) {
    _shownAt = now;
    _idleSince = -1.0;
    if (Stops(_mode, line)) {
        _mode = Mode::Off;
    }
    return _mode == Mode::Skip;
}

bool ReaderControls::Due(const ReaderLine& line, double now) {
    if (Stops(_mode, line)) {
        _mode = Mode::Off;
    }
    switch (_mode) {
    case Mode::Skip:
        return now - _shownAt >= Systems::ReaderTiming::SkipLineInterval;
    case Mode::Auto: {
        const double readBy =
            _shownAt + Systems::ReaderTiming::AutoReadingSeconds(line.characters, line.textSpeed);
        if (line.voicePlaying && line.waitsForVoice) {
            // The idle time starts over, so the pause is counted from the end of the voice.
            _idleSince = -1.0;
            return false;
        }
        if (line.revealing) {
            _idleSince = -1.0;
            return !line.waitsForVoice && now >= readBy; // read: finish the line now
        }
        if (_idleSince < 0.0) {
            _idleSince = now;
        }
        // The later of the two times counts: idle since 5, readBy 7 and a pause of 1 make it due
        // at 8.
        return now >= std::max(_idleSince, readBy) + Systems::ReaderTiming::AutoPause(line.textSpeed);
    }
    case Mode::Off:
        break;
    }
    return false;
}

} // namespace Quietwick::UI
