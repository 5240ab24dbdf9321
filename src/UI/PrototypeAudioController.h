#pragma once

#include "Engine/Audio/AudioClip.h"
#include "Engine/Scene/GameObject.h"
#include "UI/AudioChannel.h"

#include <string_view>

namespace Quietwick::UI {

// The game screen's sounds: a synthesized store hum looped from creation, three synthesized
// chimes played as overlapping one-shots, and the dialogue voice channel (a child object
// "Dialogue Voice Channel" with its own low-pass filter) tuned per speaker and text speed.
//
// Sources play on the platform's mixer, each on its bus (the hum on the ambience bus, the
// chimes on the effects bus, the voice on the voice bus), whose volumes are the settings';
// on a platform without a mixer every playback is a no-op, while the clips are still
// synthesized.
class PrototypeAudioController : public Engine::ComponentOf<PrototypeAudioController> {
public:
    static constexpr int SampleRate = 22050;
    static constexpr const char* DialogueVoiceChannelName = "Dialogue Voice Channel";

    void PlayDoorBell() { Play(_doorBell); }
    void PlayConfirm() { Play(_confirm); }
    void PlaySettlement() { Play(_settlement); }

    // Stops the current line, tunes the channel to the speaker's profile and the speed
    // multiplier, and plays clip (an empty clip plays nothing). Returns the playback rate,
    // 0.55 .. 1.65; 1 without a voice channel.
    float PlayDialogueVoice(const Engine::AudioClip& clip, std::string_view speaker, float speedMultiplier);
    // The narrator at speed 1.
    void PlayDialogueVoice(const Engine::AudioClip& clip);
    // Silences the channel, releases its clip and resets the rate to 1.
    void StopDialogueVoice();
    bool IsDialogueVoicePlaying() const;
    // Sets the channels to the stored volumes now, the line that is playing included.
    void ApplyVolumes();

    // The synthesized clips and the channels, for inspection; channels are null when absent.
    const Engine::AudioClip& DoorBellClip() const { return _doorBell; }
    const Engine::AudioClip& ConfirmClip() const { return _confirm; }
    const Engine::AudioClip& SettlementClip() const { return _settlement; }
    const Engine::AudioClip& AmbienceClip() const { return _ambience; }
    const AudioChannel* AmbienceChannel() const { return _ambienceSource.Get(); }
    const AudioChannel* FeedbackChannel() const { return _feedbackSource.Get(); }
    const AudioChannel* DialogueVoiceChannel() const { return _dialogueVoiceSource.Get(); }

protected:
    void Awake() override;

private:
    void Play(const Engine::AudioClip& clip);
    static Engine::AudioClip CreateAmbience();
    static Engine::AudioClip CreateChime(std::string name, float duration, float startFrequency,
                                         float endFrequency);

    Engine::Ref<AudioChannel> _ambienceSource;
    Engine::Ref<AudioChannel> _feedbackSource;
    Engine::Ref<AudioChannel> _dialogueVoiceSource;
    Engine::AudioClip _ambience;
    Engine::AudioClip _doorBell;
    Engine::AudioClip _confirm;
    Engine::AudioClip _settlement;
};

} // namespace Quietwick::UI
