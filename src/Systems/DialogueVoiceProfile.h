#pragma once

#include <string>

namespace Quietwick::Systems {

// How one speaker's voice lines are played.
class DialogueVoiceProfile {
public:
    DialogueVoiceProfile(std::string id, float pitch, float volume, float lowPassCutoff, float resonance)
        : _id(std::move(id)), _pitch(pitch), _volume(volume), _lowPassCutoff(lowPassCutoff),
          _resonance(resonance) {}

    const std::string& Id() const { return _id; }          // a label, never shown
    float Pitch() const { return _pitch; }                 // playback-rate multiplier
    float Volume() const { return _volume; }               // linear gain on top of the effects volume
    float LowPassCutoff() const { return _lowPassCutoff; } // Hz
    float Resonance() const { return _resonance; }         // Q of the low-pass filter

    friend bool operator==(const DialogueVoiceProfile&, const DialogueVoiceProfile&) = default;

private:
    std::string _id;
    float _pitch;
    float _volume;
    float _lowPassCutoff;
    float _resonance;
};

} // namespace Quietwick::Systems
