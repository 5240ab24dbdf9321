/*
 * Turns the state of the registered sources into a block of mono samples on request. Each sounding
 * source resamples its clip and one-shots into a scratch buffer, filters their sum when its filter
 * is active, and adds the result to the output, which is then scaled by the mixer volume and
 * clamped. Source handles write the same records the renderer reads, so both sides take the
 * mixer's mutex. Positions, filter state and the one-shot list persist between calls, so each
 * block continues where the last one ended.
 */
#include "Engine/Audio/AudioMixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace Quietwick::Engine {

namespace {

// Also the length of the stack buffer in RenderSource, so no span passed there may be longer. A
// request for 600 frames is rendered as 256, 256 and 88.
constexpr std::size_t ChunkFrames = 256;
constexpr float MaximumPitch = 3.0f;

// NaN is tested first because std::clamp would hand it back unchanged, and a NaN gain would spoil
// every sample it multiplies.
float ClampUnit(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

} // namespace

struct AudioMixer::Voice {
    AudioClip clip;
    double position{0}; // in clip samples
    float scale{1};
};

struct AudioMixer::Source {
    Voice main;
    bool playing{false};
    float volume{1};
    float pitch{1};
    bool loop{false};
    std::vector<Voice> oneShots;
    std::optional<LowPassFilter> filter;
    // Biquad in transposed direct form II, normalised by a0.
    bool filterActive{false};
    double b0{1}, b1{0}, b2{0}, a1{0}, a2{0};
    // Filter memory carried from one chunk to the next. It is cleared only when a silent source
    // starts or on Stop, so changing the filter during playback keeps the signal continuous.
    double z1{0}, z2{0};

    bool Sounding() const { return playing || !oneShots.empty(); }

    void ResetFilterState() {
        z1 = 0;
        z2 = 0;
    }

    // Low-pass coefficients of the audio EQ cookbook.
    void UpdateFilter(int sampleRate) {
        // Cleared first, so that every early return below leaves the filter bypassed.
        filterActive = false;
        if (!filter || !std::isfinite(filter->cutoffFrequency))
            return;
        const double rate = sampleRate;
        // The floor keeps w0 above zero; at a cutoff of 0 all three b coefficients would be 0 and
        // the source would fall silent.
        const double cutoff = std::max(10.0, static_cast<double>(filter->cutoffFrequency));
        if (cutoff >= 0.49 * rate)
            return;
        const double q =
            std::isfinite(filter->resonanceQ) ? std::clamp<double>(filter->resonanceQ, 0.1, 20.0) : 1.0;
        const double w0 = 2.0 * std::numbers::pi * cutoff / rate;
        const double cosine = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // Dividing by a0 here spares a division per sample. Steady input passes at gain 1, since
        // b0 + b1 + b2 and 1 + a1 + a2 both equal 2 * (1 - cosine) / a0.
        b0 = (1.0 - cosine) / 2.0 / a0;
        b1 = (1.0 - cosine) / a0;
        b2 = b0;
        a1 = -2.0 * cosine / a0;
        a2 = (1.0 - alpha) / a0;
        filterActive = true;
    }
};

AudioMixer::AudioMixer(int sampleRate) : _sampleRate(std::clamp(sampleRate, 8000, 192000)) {}

AudioMixer::~AudioMixer() {
    // Sources are handles that must not outlive their mixer; free whatever is left.
    for (Source* source : _sources)
        delete source;
}

float AudioMixer::Volume() const {
    std::lock_guard lock(_mutex);
    return _volume;
}

void AudioMixer::SetVolume(float volume) {
    std::lock_guard lock(_mutex);
    _volume = ClampUnit(volume);
}

std::size_t AudioMixer::SourceCount() const {
    std::lock_guard lock(_mutex);
    return _sources.size();
}

// Looks at state, not level: a source at volume 0 or held at pitch 0 still counts.
bool AudioMixer::IsSounding() const {
    std::lock_guard lock(_mutex);
    return std::any_of(_sources.begin(), _sources.end(),
                       [](const Source* source) { return source->Sounding(); });
}

std::vector<float> AudioMixer::Render(std::size_t frames) {
    std::vector<float> output(frames);
    // Called without holding the lock, because the span overload takes the mutex itself and
    // std::mutex is not recursive.
    Render(output);
    return output;
}

void AudioMixer::Render(std::span<float> output) {
    // Held for the whole request, so a change to a source takes effect between two Render calls
    // and never inside one.
    std::lock_guard lock(_mutex);
    std::fill(output.begin(), output.end(), 0.0f);
    for (std::size_t offset = 0; offset < output.size(); offset += ChunkFrames) {
        const std::span<float> chunk = output.subspan(offset, std::min(ChunkFrames, output.size() - offset));
        for (Source* source : _sources)
            RenderSource(*source, chunk);
        // Clamping waits until the sum is scaled: two sources at 0.8 add up to 1.6, which a volume
        // of 0.5 brings to 0.8 without clipping.
        for (float& sample : chunk)
            sample = std::clamp(sample * _volume, -1.0f, 1.0f);
    }
}

void AudioMixer::RenderSource(Source& source, std::span<float> output) {
    if (!source.Sounding())
        return;
    std::array<float, ChunkFrames> mix{};
    const std::span<float> scratch(mix.data(), output.size());
    if (source.playing) {
        RenderVoice(source.main, source.pitch, source.loop, _sampleRate, source.volume, scratch);
        // A looping clip may also rest at or past its end here; RenderVoice wraps it on the next
        // frame. Otherwise the rewind makes Time report 0 once the clip has finished.
        if (!source.loop && source.main.position >= static_cast<double>(source.main.clip.SampleCount())) {
            source.playing = false;
            source.main.position = 0;
        }
    }
    for (Voice& voice : source.oneShots)
        RenderVoice(voice, source.pitch, false, _sampleRate, source.volume * voice.scale, scratch);
    // Finished one-shots go only after mixing. One that ended partway through the chunk added
    // nothing to the remaining frames.
    std::erase_if(source.oneShots, [](const Voice& voice) {
        return voice.position >= static_cast<double>(voice.clip.SampleCount());
    });
    // One pass over the summed voices is enough, and it is why a source needs only one pair of z
    // values. The order of the updates matters: y uses the old z1, and z1 must read the old z2
    // before that is replaced.
    if (source.filterActive) {
        for (float& sample : scratch) {
            const double x = sample;
            const double y = source.b0 * x + source.z1;
            source.z1 = source.b1 * x - source.a1 * y + source.z2;
            source.z2 = source.b2 * x - source.a2 * y;
            sample = static_cast<float>(y);
        }
    }
    for (std::size_t i = 0; i < output.size(); ++i)
        output[i] += scratch[i];
}

// Resamples by linear interpolation; `pitch` scales the clip's own rate.
void AudioMixer::RenderVoice(Voice& voice, float pitch, bool loop, int outputRate, float gain,
                             std::span<float> output) {
    const std::span<const float> samples = voice.clip.Samples();
    const std::size_t count = samples.size();
    if (count == 0)
        return;
    const double end = static_cast<double>(count);
    // Clip samples to advance per output frame: a 44100 Hz clip at pitch 2 on a 48000 Hz output
    // moves 1.8375. At pitch 0 the step is 0 and the same value repeats.
    const double step = static_cast<double>(pitch) * voice.clip.SampleRate() / outputRate;
    for (float& out : output) {
        if (voice.position >= end) {
            if (!loop)
                return;
            // fmod keeps the overshoot, so loops stay in time: with 100 samples, position 100.4
            // becomes 0.4. It also copes with a step longer than the whole clip, and keeps the
            // index below count.
            voice.position = std::fmod(voice.position, end);
        }
        const auto index = static_cast<std::size_t>(voice.position);
        const float fraction = static_cast<float>(voice.position - static_cast<double>(index));
        const float current = samples[index];
        // The last sample blends towards the first one in a loop, avoiding a gap at the seam, and
        // towards silence otherwise.
        const float next = index + 1 < count ? samples[index + 1] : (loop ? samples[0] : 0.0f);
        out += gain * (current + (next - current) * fraction);
        voice.position += step;
    }
}

AudioSource::AudioSource(AudioMixer& mixer) : _mixer(&mixer), _source(new AudioMixer::Source()) {
    std::lock_guard lock(_mixer->_mutex);
    _mixer->_sources.push_back(_source);
}

AudioSource::~AudioSource() {
    if (!_source)
        return;
    {
        std::lock_guard lock(_mixer->_mutex);
        // Unlisted under the lock first, so the renderer can no longer reach the source when it is
        // deleted after the lock is released.
        std::erase(_mixer->_sources, _source);
    }
    delete _source;
}

// The handle moved from holds two nulls. It may then only be destroyed or assigned to, as the
// other methods dereference both pointers.
AudioSource::AudioSource(AudioSource&& other) noexcept
    : _mixer(std::exchange(other._mixer, nullptr)), _source(std::exchange(other._source, nullptr)) {}

AudioSource& AudioSource::operator=(AudioSource&& other) noexcept {
    if (this != &other) {
        // Takes over the current source, whose destructor unregisters it at the end of this block.
        AudioSource old(std::move(*this));
        _mixer = std::exchange(other._mixer, nullptr);
        _source = std::exchange(other._source, nullptr);
    }
    return *this;
}

AudioClip AudioSource::Clip() const {
    std::lock_guard lock(_mixer->_mutex);
    return _source->main.clip;
}

void AudioSource::SetClip(AudioClip clip) {
    std::lock_guard lock(_mixer->_mutex);
    // Equality means shared sample data, so setting the same clip again leaves playback running,
    // while a separately created clip with identical samples stops it.
    if (clip == _source->main.clip)
        return;
    std::swap(_source->main.clip, clip); // the old clip is released after the lock
    _source->playing = false;
    _source->main.position = 0;
}

float AudioSource::Volume() const {
    std::lock_guard lock(_mixer->_mutex);
    return _source->volume;
}

void AudioSource::SetVolume(float volume) {
    std::lock_guard lock(_mixer->_mutex);
    _source->volume = ClampUnit(volume);
}

float AudioSource::Pitch() const {
    std::lock_guard lock(_mixer->_mutex);
    return _source->pitch;
}

void AudioSource::SetPitch(float pitch) {
    std::lock_guard lock(_mixer->_mutex);
    _source->pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.0f, MaximumPitch);
}

bool AudioSource::Loop() const {
    std::lock_guard lock(_mixer->_mutex);
    return _source->loop;
}

void AudioSource::SetLoop(bool loop) {
    std::lock_guard lock(_mixer->_mutex);
    _source->loop = loop;
}

std::optional<LowPassFilter> AudioSource::Filter() const {
    std::lock_guard lock(_mixer->_mutex);
    return _source->filter;
}

void AudioSource::SetFilter(std::optional<LowPassFilter> filter) {
    std::lock_guard lock(_mixer->_mutex);
    _source->filter = filter;
    _source->UpdateFilter(_mixer->_sampleRate);
}

void AudioSource::Play() {
    std::lock_guard lock(_mixer->_mutex);
    if (_source->main.clip.IsEmpty())
        return;
    // Reset only from silence; clearing the filter memory under a sounding one-shot would make its
    // output jump.
    if (!_source->Sounding())
        _source->ResetFilterState();
    _source->main.position = 0;
    _source->playing = true;
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
    if (clip.IsEmpty())
        return;
    AudioMixer::Voice voice{clip, 0.0, ClampUnit(volumeScale)};
    std::lock_guard lock(_mixer->_mutex);
    if (!_source->Sounding())
        _source->ResetFilterState();
    // New voices are appended, so the front one is the oldest.
    if (_source->oneShots.size() >= static_cast<std::size_t>(MaximumOneShots))
        _source->oneShots.erase(_source->oneShots.begin());
    _source->oneShots.push_back(std::move(voice));
}

void AudioSource::Stop() {
    // Declared before the lock, so it is destroyed after the lock is released and clips are not
    // freed while the renderer waits.
    std::vector<AudioMixer::Voice> released;
    std::lock_guard lock(_mixer->_mutex);
    _source->playing = false;
    _source->main.position = 0;
    released.swap(_source->oneShots);
    _source->ResetFilterState();
}

bool AudioSource::IsPlaying() const {
    std::lock_guard lock(_mixer->_mutex);
    return _source->Sounding();
}

double AudioSource::Time() const {
    std::lock_guard lock(_mixer->_mutex);
    const int rate = _source->main.clip.SampleRate();
    // Measured in the clip's own time whatever the pitch: position 22050 in a 44100 Hz clip is 0.5
    // seconds.
    return rate > 0 ? _source->main.position / rate : 0.0;
}

} // namespace Quietwick::Engine
