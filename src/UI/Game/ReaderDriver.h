#pragma once

#include "Engine/Scene/Ref.h"
#include "Systems/ReaderModes.h"
#include "UI/Game/DialogueBox.h"
#include "UI/Game/NightViews.h"

#include <cstdint>

namespace Quietwick::Engine {
class Runtime;
}

namespace Quietwick::UI {

// Auto, skip and the taps that finish a line on the game screen: the modes' decisions
// (Systems::ReaderModes) on the line the dialogue box shows, drawn on the reader bar and the
// line's marker. The screen says what each line offers and when a panel covers it; the
// switches store the mode the next night opens with. Unbound views are skipped.
class ReaderDriver {
public:
    using Mode = Systems::ReaderModes::Mode;

    void Bind(Engine::Runtime& engine, Engine::Ref<DialogueBox> dialogue, Engine::Ref<ReaderBar> bar);
    Mode CurrentMode() const { return _modes.CurrentMode(); }
    void Stop() { _modes.Stop(); }
    // The night opens in the stored mode.
    void Open();
    // The settings' text speed (auto's pace) and whether auto waits for the voice.
    void SetPace(std::int32_t textSpeed, bool waitsForVoice);
    // A node shown (`canContinue`: no choice and not the night's last): how its line shows.
    DialogueBox::Reveal Show(bool canContinue, bool offersChoices, bool read, bool underTitleCard);
    // A tap on continue, a choice or the screen: ends auto or skip, else completes a reveal
    // (then the next tap within a moment is dropped); true when it did one of those. open:
    // whether the screen still shows the night.
    bool TapTaken(bool open);
    bool HoldsTapBack() { return _modes.HoldsTapBack(Now()); }
    // The player's switch, stored as the mode the next night opens with.
    void Toggle(Mode mode, bool open, bool closed);
    // Every frame the line shows uncovered: whether the story goes on now.
    bool Due() { return _modes.Due(Line(), Now()); }
    // Auto's step on a line still appearing: completed (true), and nothing held back.
    bool CompleteReveal();
    void Refresh(bool open, bool closed);
    void RefreshBar(bool open, bool closed);

private:
    Systems::ReaderLine Line() const;
    double Now() const;

    Engine::Runtime* _engine{nullptr};
    Engine::Ref<DialogueBox> _dialogue;
    Engine::Ref<ReaderBar> _bar;
    Systems::ReaderModes _modes;
    Systems::ReaderLine _line; // what the node on screen offers; the rest is read each frame
};

} // namespace Quietwick::UI
