#pragma once

#include "Engine/Audio/AudioClip.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Scene/Routine.h"
#include "Engine/Widgets/Label.h"

#include <string_view>

namespace Quietwick::UI {

class PrototypeAudioController;

// Reveals a label's text character by character on the label's own object and starts the
// line's voice on the audio controller. With a voice clip the reveal is spread over the
// time the line plays; otherwise it runs at the text speed of the settings. The characters
// shown follow the time elapsed, several a frame when the speed asks for more than the
// frame rate. With reduced motion (the reader's settings) every line shows whole at once and
// its voice still plays.
class TypewriterText : public Engine::ComponentOf<TypewriterText> {
public:
    // Reveal speed; every Play overwrites it before its reveal starts.
    float charactersPerSecond{38.0f};

    TypewriterText() = default;
    // A copy carries the speed only: its label, reveal and voice are its own.
    TypewriterText(const TypewriterText& other)
        : ComponentOf(other), charactersPerSecond(other.charactersPerSecond) {}

    void Play(std::string_view content);
    // An empty clip is no voice line.
    void Play(std::string_view content, const Engine::AudioClip& voiceClip,
              PrototypeAudioController* dialogueAudio);
    // An empty speaker selects the narrator's voice. The first character is visible when
    // this returns; a reveal in progress is abandoned and its voice stopped.
    void Play(std::string_view content, std::string_view speaker, const Engine::AudioClip& voiceClip,
              PrototypeAudioController* dialogueAudio);
    // Shows the whole text at once and stops the voice line. Does nothing without a label.
    void Complete();
    // Shows the rest of the text at once and lets the voice line play on (a line where auto
    // or skip stopped, whose choices are ready at once).
    void CompleteKeepingVoice();
    bool IsPlaying() const { return _isPlaying; }

    // A line shown whole at once with no voice (a line skipped through): the reveal in
    // progress and its voice stop.
    void Show(std::string_view content);
    // Applies changed settings to the line on screen: with reduced motion the rest of the
    // reveal shows at once while the voice plays on; a reveal not paced by a voice goes on
    // at the new text speed from where it stands.
    void ApplySettings();

protected:
    void Awake() override;

private:
    Engine::Routine RevealRoutine();

    Engine::Ref<Engine::Label> _text;
    Engine::RoutineHandle _routine;
    Engine::Ref<PrototypeAudioController> _dialogueAudio;
    bool _isPlaying{false};
    bool _voicePaced{false};
    // The reveal counts characters from `_revealBase` shown at realtime `_revealStart`.
    double _revealStart{0.0};
    int _revealBase{1};
};

} // namespace Quietwick::UI
