/*
 * Hands `_modes` the line on screen and the realtime clock, then carries out its answers on the
 * dialogue box and the reader bar. Show and SetPace keep what the node and the settings give in
 * `_line`; Line() adds what the box reports at the moment it is asked. Bind has to come first,
 * because Now and the preference loads go straight through `_engine`.
 */
#include "UI/Game/ReaderDriver.h"

#include "Engine/Scene/Runtime.h"
#include "Systems/ReaderSettings.h"
#include "UI/Game/TypewriterText.h"

namespace Quietwick::UI {

void ReaderDriver::Bind(Engine::Runtime& engine, Engine::Ref<DialogueBox> dialogue,
                        Engine::Ref<ReaderBar> bar) {
    _engine = &engine;
    _dialogue = dialogue;
    _bar = bar;
}

double ReaderDriver::Now() const {
    return _engine->RealtimeSinceStartup();
}

void ReaderDriver::Open() {
    _modes.Open(Systems::ReaderSettingsService::Load(_engine->Preferences()), Now());
}

void ReaderDriver::SetPace(std::int32_t textSpeed, bool waitsForVoice) {
    _line.textSpeed = textSpeed;
    _line.waitsForVoice = waitsForVoice;
}

DialogueBox::Reveal ReaderDriver::Show(bool canContinue, bool offersChoices, bool read, bool underTitleCard) {
    _line.canContinue = canContinue;
    _line.offersChoices = offersChoices;
    _line.read = read;
    return _modes.Show(
        Systems::ReaderLine{.canContinue = canContinue, .offersChoices = offersChoices, .read = read},
        underTitleCard, Now());
}

// An unbound box counts as not revealing. The return is true for every outcome but Free, so the
// caller acts on the tap only when nothing here used it.
bool ReaderDriver::TapTaken(bool open) {
    const Systems::ReaderModes::Tap tap = _modes.TakeTap(_dialogue && _dialogue->Revealing(), Now());
    if (tap == Systems::ReaderModes::Tap::FinishesReveal) {
        _dialogue->FinishReveal(open);
    }
    return tap != Systems::ReaderModes::Tap::Free;
}

void ReaderDriver::Toggle(Mode mode, bool open, bool closed) {
    _modes.Toggle(mode, Now());
    // Loaded anew and saved whole, so a setting that Store leaves alone keeps the value it has
    // now, not the one it had at Open.
    Systems::ReaderSettingsData stored = Systems::ReaderSettingsService::Load(_engine->Preferences());
    _modes.Store(stored);
    Systems::ReaderSettingsService::Save(stored, _engine->Preferences());
    Refresh(open, closed);
}

bool ReaderDriver::CompleteReveal() {
    if (!_dialogue || !_dialogue->Revealing()) {
        return false;
    }
    _dialogue->typewriter->Complete();
    return true;
}

void ReaderDriver::Refresh(bool open, bool closed) {
    if (_dialogue) {
        _dialogue->RefreshMarker(open);
    }
    RefreshBar(open, closed);
}

void ReaderDriver::RefreshBar(bool open, bool closed) {
    if (_bar) {
        _bar->Refresh(open, closed, Line(), _modes);
    }
}

Systems::ReaderLine ReaderDriver::Line() const {
    // The live values go into a copy; `_line` itself keeps only what the node and the settings
    // gave.
    Systems::ReaderLine line = _line;
    line.revealing = _dialogue && _dialogue->Revealing();
    line.held = _dialogue && _dialogue->Held();
    line.voicePlaying = _dialogue && _dialogue->VoicePlaying();
    line.characters = _dialogue ? _dialogue->Characters() : 0;
    return line;
}

} // namespace Quietwick::UI
