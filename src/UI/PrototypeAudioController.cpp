/*
 * Synthesizes the hum and the chimes as sample arrays when the component wakes, then plays them
 * and the dialogue lines through three mixer channels. Awake builds the clips and channels and
 * starts the hum; later calls reach a channel through its Ref and do nothing while that is unset,
 * as it is without a mixer. Bus volumes come from the stored settings, loaded again at each use,
 * while the gains here stay with the channels. The voice channel is retuned for each line.
 */
#include "UI/PrototypeAudioController.h"

#include "Engine/Scene/Runtime.h"
#include "Systems/DialogueVoiceProfileCatalog.h"
#include "Systems/GameSettingsService.h"
#include "Systems/SubtractiveRandom.h"
#include "UI/AudioBuses.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace Quietwick::UI {

namespace {

constexpr float Rate = static_cast<float>(PrototypeAudioController::SampleRate);
constexpr std::int32_t AmbienceSeed = 1701;
// Each channel's share of its volume setting: the setting is its bus's volume, this the
// channel's own, so that what is heard is the setting times the share.
constexpr float AmbienceGain = 0.11f;
constexpr float FeedbackGain = 0.28f;
constexpr float VoiceGain = 0.92f;

// Sines and powers are taken in double and rounded once to single precision, so every
// sample is the correctly rounded value of its single-precision argument on any libm.
float Sin(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

float Pow(float base, float exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// Rounds to the nearest integer, halves to the even neighbour, whatever the FPU mode.
int RoundHalfToEven(float value) {
    const float floor = std::floor(value);
    const float fraction = value - floor;
    auto result = static_cast<int>(floor);
    // An exact half goes up only from an odd floor: 2.5 stays 2, 3.5 becomes 4. A negative odd
    // floor leaves the remainder -1, hence the test against 0 and not 1.
    if (fraction > 0.5f || (fraction == 0.5f && result % 2 != 0)) {
        ++result;
    }
    return result;
}

} // namespace

void PrototypeAudioController::Awake() {
    const Systems::GameSettingsData settings = Systems::GameSettingsService::Load(Engine().Preferences());
    Engine::AudioMixer* mixer = Engine().Mixer();

    _ambience = CreateAmbience();
    if (mixer != nullptr) {
        ApplyAudioBuses(*mixer, settings);
        AudioChannel& ambience = Object().AddComponent<AudioChannel>(*mixer, Engine::AudioBus::Ambience);
        ambience.Source().SetLoop(true);
        ambience.Source().SetVolume(AmbienceGain);
        ambience.Source().SetClip(_ambience);
        _ambienceSource = ambience;

        AudioChannel& feedback = Object().AddComponent<AudioChannel>(*mixer, Engine::AudioBus::Effects);
        feedback.Source().SetVolume(FeedbackGain);
        _feedbackSource = feedback;
    }

    // The child object exists even without a mixer; only its channel is missing then.
    Engine::GameObject& voiceObject = Object().CreateChild(DialogueVoiceChannelName);
    if (mixer != nullptr) {
        AudioChannel& voice = voiceObject.AddComponent<AudioChannel>(*mixer, Engine::AudioBus::Voice);
        voice.Source().SetVolume(VoiceGain);
        // PlayDialogueVoice sets a speaker's filter only where one is already present, so this
        // first filter is what turns that on.
        voice.Source().SetFilter(Engine::LowPassFilter{22000.0f, 1.0f});
        _dialogueVoiceSource = voice;
    }

    _doorBell = CreateChime("Door Bell", 0.62f, 784.0f, 1046.0f);
    _confirm = CreateChime("Confirm", 0.16f, 520.0f, 660.0f);
    _settlement = CreateChime("Settlement", 0.72f, 440.0f, 880.0f);

    if (_ambienceSource) {
        _ambienceSource->Source().Play();
    }
}

void PrototypeAudioController::Play(const Engine::AudioClip& clip) {
    if (_feedbackSource && !clip.IsEmpty()) {
        _feedbackSource->Source().PlayOneShot(clip, 1.0f);
    }
}

float PrototypeAudioController::PlayDialogueVoice(const Engine::AudioClip& clip, std::string_view speaker,
                                                  float speedMultiplier) {
    if (!_dialogueVoiceSource) {
        return 1.0f;
    }
    Engine::AudioSource& source = _dialogueVoiceSource->Source();
    source.Stop();
    source.SetClip(clip);

    const Systems::DialogueVoiceProfile profile = Systems::DialogueVoiceProfileCatalog::Get(speaker);
    // The clamped figure is both set and returned, so the caller learns the rate in use: a pitch
    // of 1.1 at speed 2 asks for 2.2 and gets 1.65.
    const float rate = std::clamp(profile.Pitch() * speedMultiplier, 0.55f, 1.65f);
    source.SetPitch(rate);

    // Each line reads the effects volume afresh; the chimes and the hum keep theirs until
    // the settings are applied again.
    const Systems::GameSettingsData settings = Systems::GameSettingsService::Load(Engine().Preferences());
    if (Engine::AudioMixer* mixer = Engine().Mixer()) {
        mixer->SetBusVolume(Engine::AudioBus::Voice, settings.effectsVolume);
    }
    source.SetVolume(profile.Volume() * VoiceGain);

    if (source.Filter()) {
        source.SetFilter(Engine::LowPassFilter{profile.LowPassCutoff(), profile.Resonance()});
    }
    // An empty clip leaves the channel stopped but already tuned, and the rate is still returned.
    if (!clip.IsEmpty()) {
        source.Play();
    }
    return std::fabs(rate);
}

void PrototypeAudioController::PlayDialogueVoice(const Engine::AudioClip& clip) {
    PlayDialogueVoice(clip, "", 1.0f);
}

void PrototypeAudioController::StopDialogueVoice() {
    if (!_dialogueVoiceSource) {
        return;
    }
    Engine::AudioSource& source = _dialogueVoiceSource->Source();
    source.Stop();
    source.SetClip(Engine::AudioClip{});
    // Only the rate is reset; volume and filter keep the last speaker's values, which the next
    // line overwrites.
    source.SetPitch(1.0f);
}

bool PrototypeAudioController::IsDialogueVoicePlaying() const {
    return _dialogueVoiceSource && _dialogueVoiceSource->Source().IsPlaying();
}

void PrototypeAudioController::ApplyVolumes() {
    if (Engine::AudioMixer* mixer = Engine().Mixer()) {
        ApplyAudioBuses(*mixer, Systems::GameSettingsService::Load(Engine().Preferences()));
    }
}

Engine::AudioClip PrototypeAudioController::CreateAmbience() {
    // 22050 samples a second for 4 seconds make 88200.
    const int count = static_cast<int>(std::lround(static_cast<double>(SampleRate) * 4.0));
    Systems::SubtractiveRandom random(AmbienceSeed);
    std::vector<float> samples(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / Rate;
        // The three tones run at 55, 110 and 0.25 cycles a second, so the 4 seconds hold 220, 440
        // and 1 whole cycles and the loop point has no jump in them. Another length or frequency
        // must keep whole cycles.
        const float a = Sin(345.5752f * t);
        const float b = Sin(691.1504f * t);
        const float c = Sin(1.5707964f * t);
        const auto r = static_cast<float>(random.NextDouble());
        // For r between 0 and 1 the noise term stays within 0.018 either way, and the sum of all
        // the weights, 0.263, keeps the samples well inside -1 to 1. The fixed seed makes the
        // noise the same on each run.
        samples[static_cast<std::size_t>(i)] =
            (c * 0.03f + (a * 0.16f + b * 0.055f)) + (2.0f * r - 1.0f) * 0.018f;
    }
    return Engine::AudioClip::Create("Convenience Store Hum", std::move(samples), SampleRate);
}

Engine::AudioClip PrototypeAudioController::CreateChime(std::string name, float duration,
                                                        float startFrequency, float endFrequency) {
    const int count = RoundHalfToEven(duration * Rate);
    // A negative count would turn into a huge size. With a count of 0 the loop does not run
    // either, so nothing is divided by zero.
    std::vector<float> samples(static_cast<std::size_t>(std::max(count, 0)));
    const auto n = static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<float>(i);
        const float p = index / n;
        const float f = startFrequency + (endFrequency - startFrequency) * std::clamp(p, 0.0f, 1.0f);
        const float s = Sin(((f * 6.2831855f) * index) / Rate);
        // Rises from 0 over the first 1/24 of the clip (147 of Confirm's 3528 samples) while the
        // power curve falls towards 0 at the end, so the chime neither starts nor stops with a
        // click.
        const float envelope = Pow(1.0f - p, 2.2f) * std::min(p * 24.0f, 1.0f);
        samples[static_cast<std::size_t>(i)] = (envelope * s) * 0.42f;
    }
    return Engine::AudioClip::Create(std::move(name), std::move(samples), SampleRate);
}

} // namespace Quietwick::UI
