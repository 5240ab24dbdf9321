#pragma once

#include "Engine/Audio/AudioClip.h"
#include "Engine/Platform/AudioListener.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace Quietwick::Engine {

// A resonant low-pass filter on a source: a biquad with the given cutoff and Q.
struct LowPassFilter {
    float cutoffFrequency{5000}; // Hz; at or above 0.49 of the output rate the filter is transparent
    float resonanceQ{1};         // clamped to 0.1..20

    friend bool operator==(const LowPassFilter&, const LowPassFilter&) = default;
};

class AudioSource;

// Mixes every source into one mono float stream at a fixed output rate, and is the global
// listener whose volume scales the sum. The game thread changes sources while the audio
// device thread renders; both go through one mutex, held only for short steps.
class AudioMixer final : public IAudioListener {
public:
    static constexpr int DefaultSampleRate = 48000;

    explicit AudioMixer(int sampleRate = DefaultSampleRate); // clamped to 8000..192000
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int SampleRate() const { return _sampleRate; }

    float Volume() const override;
    void SetVolume(float volume) override; // clamped to 0..1; NaN silences

    // Mixes the next output.size() frames, clipped to -1..1. The device thread calls this;
    // without a device, tests and tools call it to pull audio by hand.
    void Render(std::span<float> output);
    std::vector<float> Render(std::size_t frames);

    std::size_t SourceCount() const;
    // Whether the next Render adds anything to silence (a source's clip or a one-shot is
    // sounding): an output may pause its device while none does.
    bool IsSounding() const;

private:
    friend class AudioSource;
    struct Source;
    struct Voice;

    static void RenderVoice(Voice& voice, float pitch, bool loop, int outputRate, float gain,
                            std::span<float> output);
    void RenderSource(Source& source, std::span<float> output);

    const int _sampleRate;
    mutable std::mutex _mutex;
    float _volume{1};
    std::vector<Source*> _sources; // owned; created and destroyed by AudioSource
};

// One playing channel of a mixer. A move-only handle; the mixer must outlive it.
class AudioSource {
public:
    static constexpr int MaximumOneShots = 16; // beyond this the oldest one-shot is cut

    explicit AudioSource(AudioMixer& mixer);
    ~AudioSource();
    AudioSource(AudioSource&& other) noexcept;
    AudioSource& operator=(AudioSource&& other) noexcept;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    AudioClip Clip() const;
    void SetClip(AudioClip clip); // stops the current clip when it changes

    float Volume() const;
    void SetVolume(float volume); // 0..1
    float Pitch() const;
    void SetPitch(float pitch); // playback rate, clamped to 0..3; 0 holds the position
    bool Loop() const;
    void SetLoop(bool loop);
    std::optional<LowPassFilter> Filter() const;
    void SetFilter(std::optional<LowPassFilter> filter); // none bypasses

    // Plays the clip from its start; a no-op without a clip.
    void Play();
    // Plays `clip` once over whatever else the source is playing, at the source's pitch and
    // volume times `volumeScale` (clamped to 0..1). The source's own clip is untouched.
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);
    // Silences the clip and every one-shot; the clip stays set.
    void Stop();
    // True while the clip or a one-shot is sounding. A clip that reached its end stops by itself.
    bool IsPlaying() const;
    double Time() const; // seconds into the clip

private:
    AudioMixer* _mixer{nullptr};
    AudioMixer::Source* _source{nullptr};
};

} // namespace Quietwick::Engine
