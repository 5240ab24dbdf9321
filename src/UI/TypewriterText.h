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
// time the line plays; otherwise it runs at the text speed of the settings.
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
    bool IsPlaying() const { return _isPlaying; }

protected:
    void Awake() override;

private:
    Engine::Routine RevealRoutine();

    Engine::Ref<Engine::Label> _text;
    Engine::RoutineHandle _routine;
    Engine::Ref<PrototypeAudioController> _dialogueAudio;
    bool _isPlaying{false};
};

} // namespace Quietwick::UI
