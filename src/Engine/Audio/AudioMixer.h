#pragma once

#include "Engine/Audio/AudioClip.h"
#include "Engine/Platform/AudioListener.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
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

// The groups a source is mixed in: each has its own volume, and the voice bus ducks the
// others while a line is spoken.
enum class AudioBus : std::uint8_t { Music, Ambience, Effects, Voice };
inline constexpr std::size_t AudioBusCount = 4;

class AudioSource;

// Mixes every source into one mono float stream at a fixed output rate, and is the global
// listener whose volume scales the sum.
//
// Two threads meet here and share nothing but two queues: the game thread's calls (on the
// mixer and on its sources) become commands the renderer takes at the start of each Render,
// and the renderer reports back (a clip ended, where a clip is, clips it let go of) through
// the other queue, read at the game thread's next call. Getters answer from the game
// thread's own record of what it asked for and what it has heard back. Render may run on
// the device's thread or, without a device, on the caller's.
class AudioMixer final : public IAudioListener {
public:
    static constexpr int DefaultSampleRate = 48000;
    // How fast a ducked bus goes down when a voice starts and comes back after it ends.
    static constexpr float DuckAttackSeconds = 0.12f;
    static constexpr float DuckReleaseSeconds = 0.8f;

    explicit AudioMixer(int sampleRate = DefaultSampleRate); // clamped to 8000..192000
    ~AudioMixer() override;                                  // the renderer must have stopped
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int SampleRate() const { return _sampleRate; }

    float Volume() const override;
    void SetVolume(float volume) override; // clamped to 0..1; NaN silences

    float BusVolume(AudioBus bus) const;
    // Moves the bus's volume (0..1) there in a straight line over `fadeSeconds` (0: at once).
    void SetBusVolume(AudioBus bus, float volume, float fadeSeconds = 0);
    // While a source of the voice bus sounds, `bus` is lowered by `depthDecibels` (0: never).
    void SetDucking(AudioBus bus, float depthDecibels);
    float Ducking(AudioBus bus) const;

    // Mixes the next output.size() frames, clipped to -1..1. The device thread calls this;
    // without a device, tests and tools call it to pull audio by hand. Allocates nothing
    // in the steady state.
    void Render(std::span<float> output);
    std::vector<float> Render(std::size_t frames);

    // Each bus's level over the last Render the game thread has heard of: the root mean
    // square of its sum before the listener's volume (0 silent .. 1 full scale). A meter for
    // tests and tools; a paused renderer leaves the last one.
    float BusLevel(AudioBus bus) const;

    // Once a frame on the game thread: passes on commands that waited for room in the queue
    // (the renderer may have been paused) and reads the renderer's reports. Every other call
    // does this too; a frame with no call needs this one.
    void Update();

    std::size_t SourceCount() const;
    // Whether anything sounds as far as the game thread knows (a clip or a one-shot was
    // started and has not been heard to end): an output may pause its device while none does.
    bool IsSounding() const;

private:
    friend class AudioSource;
    struct Source;
    struct Voice;
    struct Command;
    struct Report;
    class Queues;

    void Send(Command command);
    void Receive() const;
    void Apply(Command& command);
    void Tell(Report report);
    void RenderSource(Source& source, std::span<float> output, float busStart, float busEnd);
    void ReportLevels(const std::array<double, AudioBusCount>& energy, std::size_t frames);

    const int _sampleRate;
    std::unique_ptr<Queues> _queues;

    // The game thread's side.
    float _volume{1};
    std::array<float, AudioBusCount> _busVolume{1, 1, 1, 1};
    std::array<float, AudioBusCount> _ducking{0, 0, 0, 0};
    mutable std::array<float, AudioBusCount> _busLevel{0, 0, 0, 0};
    mutable std::vector<Source*> _live; // owned; freed once the renderer has let go of them
    std::size_t _handles{0};

    // The renderer's side.
    struct BusState {
        float gain{1};
        float target{1};
        float step{0}; // per frame
        float depth{0};
        float duck{0}; // 0 not ducked .. 1 fully ducked
    };
    float _renderVolume{1};
    std::array<BusState, AudioBusCount> _buses{};
    std::vector<Source*> _rendering;
    std::vector<float> _scratch;
    std::array<std::vector<float>, AudioBusCount> _busMix; // each bus's sum in a chunk
};

// One playing channel of a mixer, on one bus. A move-only handle used on the game thread;
// the mixer must outlive it.
class AudioSource {
public:
    static constexpr int MaximumOneShots = 16; // beyond this the oldest one-shot is cut

    explicit AudioSource(AudioMixer& mixer, AudioBus bus = AudioBus::Effects);
    ~AudioSource();
    AudioSource(AudioSource&& other) noexcept;
    AudioSource& operator=(AudioSource&& other) noexcept;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    AudioBus Bus() const;
    AudioClip Clip() const;
    void SetClip(AudioClip clip); // stops the current clip when it changes

    float Volume() const;         // the volume set, or the one a fade is heading for
    void SetVolume(float volume); // 0..1, at once
    // Moves the volume there in a straight line over `seconds`.
    void FadeTo(float volume, float seconds);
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
    // Silences the clip and every one-shot, at once or fading out over `fadeSeconds`; the
    // clip stays set, and the volume comes back for the next Play.
    void Stop(float fadeSeconds = 0);
    // True while the clip or a one-shot is sounding. A clip that reached its end stops by itself.
    bool IsPlaying() const;
    double Time() const; // seconds into the clip, as last heard from the renderer

private:
    AudioMixer* _mixer{nullptr};
    AudioMixer::Source* _source{nullptr};
};

} // namespace Quietwick::Engine
