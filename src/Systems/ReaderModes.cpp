#include "Systems/ReaderModes.h"

#include "Systems/ReaderTiming.h"

#include <algorithm>
#include <utility>

namespace Quietwick::Systems {

namespace {

bool Stops(ReaderModes::Mode mode, const ReaderLine& line) {
    switch (mode) {
    case ReaderModes::Mode::Auto:
        return !line.canContinue;
    case ReaderModes::Mode::Skip:
        return !line.canContinue || !line.read; // a line not read before is never skipped
    case ReaderModes::Mode::Off:
        break;
    }
    return false;
}

} // namespace

void ReaderModes::SetMode(Mode mode, double now) {
    _mode = mode;
    _shownAt = now;
    _idleSince = -1.0;
}

void ReaderModes::Toggle(Mode mode, double now) {
    SetMode(_mode == mode ? Mode::Off : mode, now);
}

void ReaderModes::Open(const ReaderSettingsData& stored, double now) {
    if (stored.skipRead || stored.autoAdvance) {
        SetMode(stored.skipRead ? Mode::Skip : Mode::Auto, now);
    }
}

// A mode that stopped by itself (at a choice, on a tap) is stored only when the player
// switches again.
void ReaderModes::Store(ReaderSettingsData& stored) const {
    stored.autoAdvance = IsAuto();
    stored.skipRead = IsSkip();
}

bool ReaderModes::LineShown(const ReaderLine& line, double now) {
    _shownAt = now;
    _held = false;
    _idleSince = -1.0;
    if (Stops(_mode, line)) {
        _mode = Mode::Off;
    }
    return _mode == Mode::Skip;
}

LineReveal ReaderModes::Show(const ReaderLine& line, bool underTitleCard, double now) {
    const bool reading = _mode != Mode::Off;
    if (LineShown(line, now)) {
        return LineReveal::Skip;
    }
    // Only the line a title card covers waits for it; any later line (skip, a choice) plays.
    if (underTitleCard) {
        return LineReveal::HoldForTitle;
    }
    // Auto or skip brought the player to a choice: its line shows whole, the choices ready.
    return reading && line.offersChoices ? LineReveal::PlayWhole : LineReveal::Play;
}

bool ReaderModes::Due(const ReaderLine& line, double now) {
    if (Stops(_mode, line)) {
        _mode = Mode::Off;
    }
    switch (_mode) {
    case Mode::Skip:
        return now - _shownAt >= ReaderTiming::SkipLineInterval;
    case Mode::Auto: {
        if (line.held) {
            // Nothing of it is on screen yet: its reading time counts from when it appears.
            _held = true;
            _idleSince = -1.0;
            return false;
        }
        if (std::exchange(_held, false)) {
            _shownAt = now;
        }
        const double readBy = _shownAt + ReaderTiming::AutoReadingSeconds(line.characters, line.textSpeed);
        if (line.voicePlaying && line.waitsForVoice) {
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
        return now >= std::max(_idleSince, readBy) + ReaderTiming::AutoPause(line.textSpeed);
    }
    case Mode::Off:
        break;
    }
    return false;
}

bool ReaderModes::Offers(Mode mode, const ReaderLine& line) const {
    switch (mode) {
    case Mode::Auto:
        return line.canContinue || IsAuto();
    case Mode::Skip:
        return (line.canContinue && line.read) || IsSkip();
    case Mode::Off:
        break;
    }
    return false;
}

ReaderModes::Tap ReaderModes::TakeTap(bool revealing, double now) {
    if (_mode != Mode::Off) {
        _mode = Mode::Off; // the tap that ends auto or skip does nothing else
        return Tap::EndsMode;
    }
    if (!revealing) {
        return Tap::Free;
    }
    _revealFinishedAt = now;
    _tapHeldBack = false;
    return Tap::FinishesReveal;
}

bool ReaderModes::HoldsTapBack(double now) {
    if (_tapHeldBack || now - _revealFinishedAt >= ReaderTiming::RevealDebounceSeconds) {
        return false;
    }
    _tapHeldBack = true;
    return true;
}

} // namespace Quietwick::Systems
