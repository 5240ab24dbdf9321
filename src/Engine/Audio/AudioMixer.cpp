/*
 * Turns calls made on the game thread into a mono stream that the renderer pulls in chunks. A
 * setter cleans its value, stores it in the mixer or in the source's `ask` half, and sends a
 * command; Render applies those commands to the `play` halves and its own bus state before it
 * mixes. Each sounding source is built in a scratch buffer, summed into its bus and then into the
 * output, with gains moving along straight lines within a chunk. Reports travel back through Tell
 * and Receive, which update `ask` and free what the renderer has finished with. Order matters in
 * both directions: Add must reach the renderer before anything else about a source, and Retired
 * must be the last report naming it, because reading that report deletes the source.
 */
#include "Engine/Audio/AudioMixer.h"

#include "Engine/Audio/AudioQueue.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace Quietwick::Engine {

namespace {

// Frames mixed at a time. Gains and ducking are worked out once per chunk, and the scratch and bus
// buffers have exactly this length, so a chunk must never be longer.
constexpr std::size_t ChunkFrames = 256;
constexpr float MaximumPitch = 3.0f;
constexpr std::size_t QueueCapacity = 1024;
// A source let go of while it sounds fades out this fast rather than stop on a click.
constexpr float RetireFadeSeconds = 0.01f;

// NaN is tested first because std::clamp would pass it through; infinities end up at 0 or 1.
float ClampUnit(float value) {
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// A negative, infinite or NaN duration becomes 0, which the callers treat as "at once".
float ClampSeconds(float seconds) {
    return std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
}

// Moves `value` towards `target` by at most `step`.
float Approach(float value, float target, float step) {
    // Clamping to the target on either side prevents overshoot, and a value already there stays
    // put: from 0.9 towards 1 by 0.3 gives 1, not 1.2.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// Keeps a value cast from outside the enum within the per-bus arrays by mapping it to the last
// bus.
std::size_t BusIndex(AudioBus bus) {
    return std::min(static_cast<std::size_t>(bus), AudioBusCount - 1);
}

} // namespace

// One clip being played. The source's main voice uses only the clip and the position; `scale` and
// `id` matter for one-shots.
struct AudioMixer::Voice {
    AudioClip clip{};
    double position{0}; // in clip samples
    float scale{1};
    std::uint64_t id{0};
};

// A source's two halves: what the game thread asked for and heard back (`ask`), and what
// the renderer plays (`play`). Each half is touched by its own thread only.
struct AudioMixer::Source {
    // Changed at once by the handle's calls, then corrected by reports in Receive, so getters
    // never need to look at the renderer's half.
    struct Asked {
        AudioBus bus{AudioBus::Effects};
        AudioClip clip;
        float volume{1};
        float pitch{1};
        bool loop{false};
        std::optional<LowPassFilter> filter;
        bool playing{false};
        // Goes up with each Play that has a clip. Reports carry the number they belong to, so one
        // about an earlier Play can be told from the current one.
        std::uint64_t playSerial{0};
        std::deque<std::uint64_t> oneShots; // ids not yet heard to end
        std::uint64_t nextOneShot{0};
        double time{0};
        bool Sounding() const { return playing || !oneShots.empty(); }
    } ask;

    struct Playing {
        // Set before the Add command is sent and constant afterwards, so the renderer can read it
        // freely.
        std::size_t bus{0};
        Voice main;
        bool playing{false};
        std::uint64_t serial{0};
        // `gain` is the volume now and `target` the volume to reach. While `stopAfterFade` is set
        // the gain heads for 0 instead, and `target` keeps the volume to restore once the fade is
        // over.
        float gain{1};
        float target{1};
        float step{0}; // per frame
        bool stopAfterFade{false};
        bool retiring{false}; // its handle is gone: it fades out, then goes
        float pitch{1};
        bool loop{false};
        std::vector<Voice> oneShots;
        std::optional<LowPassFilter> filter;
        // Biquad in transposed direct form II, normalised by a0.
        bool filterActive{false};
        double b0{1}, b1{0}, b2{0}, a1{0}, a2{0};
        // The filter's memory of earlier samples. It carries over from chunk to chunk, since
        // clearing it in mid-sound would break the waveform.
        double z1{0}, z2{0};

        bool Sounding() const { return playing || !oneShots.empty(); }

        // Called when the source falls silent or starts from silence, so the tail of an old sound
        // doesn't leak into the next one.
        void ResetFilterState() {
            z1 = 0;
            z2 = 0;
        }

        // Low-pass coefficients of the audio EQ cookbook.
        void UpdateFilter(int sampleRate) {
            // Assume bypass first, so each early return below leaves the filter off and its old
            // coefficients unused.
            filterActive = false;
            if (!filter || !std::isfinite(filter->cutoffFrequency))
                return;
            const double rate = sampleRate;
            const double cutoff = std::max(10.0, static_cast<double>(filter->cutoffFrequency));
            // Too close to half the output rate to be worth filtering. At 48000 Hz the limit is
            // 23520 Hz; at 8000 Hz it is 3920 Hz, so even the default cutoff of 5000 Hz is
            // bypassed.
            if (cutoff >= 0.49 * rate)
                return;
            const double q =
                std::isfinite(filter->resonanceQ) ? std::clamp<double>(filter->resonanceQ, 0.1, 20.0) : 1.0;
            const double w0 = 2.0 * std::numbers::pi * cutoff / rate;
            const double cosine = std::cos(w0);
            const double alpha = std::sin(w0) / (2.0 * q);
            // Every coefficient is divided by a0, so the sample loop needs no division. With a
            // cutoff of 12000 Hz at 48000 Hz and a Q of 1, the cosine is 0, alpha 0.5 and a0 1.5,
            // which gives b0 = 1/3, b1 = 2/3, b2 = 1/3, a1 = 0 and a2 = 1/3.
            const double a0 = 1.0 + alpha;
            b0 = (1.0 - cosine) / 2.0 / a0;
            b1 = (1.0 - cosine) / a0;
            b2 = b0;
            a1 = -2.0 * cosine / a0;
            a2 = (1.0 - alpha) / a0;
            filterActive = true;
        }
    } play;
};

// One message to the renderer. The kind decides which fields count: `value` may be a volume, a
// pitch, a depth in decibels or a one-shot's scale, and `serial` is a Play's number or a
// one-shot's id.
struct AudioMixer::Command {
    enum class Kind : std::uint8_t {
        None,
        Add,
        Remove,
        MixerVolume,
        BusVolume,
        Ducking,
        Clip,
        Volume,
        Pitch,
        Loop,
        Filter,
        Play,
        OneShot,
        Stop,
    };
    Kind kind{Kind::None};
    Source* source{nullptr};
    std::size_t bus{0};
    float value{0};
    float seconds{0};
    bool flag{false};
    std::uint64_t serial{0};
    AudioClip clip{};
    std::optional<LowPassFilter> filter{};
};

// One message to the game thread. `source` is null for Levels, so Receive may use it only in the
// cases that belong to a source.
struct AudioMixer::Report {
    enum class Kind : std::uint8_t { None, Ended, OneShotEnded, Time, Released, Retired, Levels };
    Kind kind{Kind::None};
    Source* source{nullptr};
    std::uint64_t serial{0};
    double time{0};
    AudioClip clip{}; // a clip the renderer let go of, freed on the game thread
    std::array<float, AudioBusCount> levels{};
};

class AudioMixer::Queues {
public:
    // Filled by the game thread and emptied by Render; `reports` runs the other way.
    AudioQueue<Command, QueueCapacity> commands;
    AudioQueue<Report, QueueCapacity> reports;
    // Commands the renderer had no room for yet (it may be paused): kept on the game thread,
    // in order, and sent first next time.
    std::deque<Command> waiting;
    // Reports the game thread had no room for yet, kept on the renderer's side; reserved up
    // front so that the renderer allocates only when far behind.
    std::vector<Report> unsent;
};

// The clamped rate is never 0, so it can be divided by everywhere. The buffers get their full size
// here so that Render needn't allocate them.
AudioMixer::AudioMixer(int sampleRate)
    : _sampleRate(std::clamp(sampleRate, 8000, 192000)), _queues(std::make_unique<Queues>()) {
    _queues->unsent.reserve(256);
    _rendering.reserve(64);
    _scratch.assign(ChunkFrames, 0.0f);
    for (auto& bus : _busMix)
        bus.assign(ChunkFrames, 0.0f);
}

AudioMixer::~AudioMixer() {
    // Sources are handles that must not outlive their mixer; free whatever is left.
    for (Source* source : _live)
        delete source;
}

// ---------------------------------------------------------------- the game thread's side

void AudioMixer::Send(Command command) {
    // Drains the waiting commands first, which gives this one a chance to go straight into the
    // queue.
    Receive();
    // While older commands still wait, a new one must line up behind them even if the queue has
    // room; otherwise a Play could overtake the Add or Clip it depends on.
    if (!_queues->waiting.empty() || !_queues->commands.TryPush(command))
        _queues->waiting.push_back(std::move(command));
}

void AudioMixer::Update() {
    Receive();
}

// Const because getters call it too; the source list and the bus levels it changes are mutable for
// that reason. It belongs to the game thread, as it writes the `ask` halves and deletes sources.
void AudioMixer::Receive() const {
    while (!_queues->waiting.empty()) {
        if (!_queues->commands.TryPush(_queues->waiting.front()))
            break;
        _queues->waiting.pop_front();
    }
    while (std::optional<Report> report = _queues->reports.TryPop()) {
        Source* source = report->source;
        switch (report->kind) {
        case Report::Kind::Ended:
            // Ignores the end of an earlier Play. If Play number 2 was asked for before the end of
            // number 1 was read, the source must still count as playing.
            if (report->serial == source->ask.playSerial) {
                source->ask.playing = false;
                source->ask.time = 0;
            }
            break;
        case Report::Kind::OneShotEnded:
            // The id may be gone already, after a Stop or when PlayOneShot dropped the oldest;
            // erasing it again does nothing.
            std::erase(source->ask.oneShots, report->serial);
            break;
        case Report::Kind::Time:
            if (report->serial == source->ask.playSerial && source->ask.playing)
                source->ask.time = report->time;
            break;
        case Report::Kind::Levels:
            _busLevel = report->levels;
            break;
        case Report::Kind::Retired:
            // The renderer took the source off its list before it sent this, so nothing there
            // points at it any longer.
            std::erase(_live, source);
            delete source;
            break;
        case Report::Kind::Released:
        case Report::Kind::None:
            break; // the clip goes with the report, here
        }
    }
}

float AudioMixer::Volume() const {
    return _volume;
}

void AudioMixer::SetVolume(float volume) {
    _volume = ClampUnit(volume);
    Send(Command{.kind = Command::Kind::MixerVolume, .value = _volume});
}

float AudioMixer::BusVolume(AudioBus bus) const {
    return _busVolume[BusIndex(bus)];
}

// The record takes the final volume at once, so BusVolume answers with the target while the
// renderer is still fading.
void AudioMixer::SetBusVolume(AudioBus bus, float volume, float fadeSeconds) {
    const std::size_t index = BusIndex(bus);
    _busVolume[index] = ClampUnit(volume);
    Send(Command{.kind = Command::Kind::BusVolume,
                 .bus = index,
                 .value = _busVolume[index],
                 .seconds = ClampSeconds(fadeSeconds)});
}

void AudioMixer::SetDucking(AudioBus bus, float depthDecibels) {
    const std::size_t index = BusIndex(bus);
    // The depth is how far the bus is lowered, as a positive number: 12 means 12 dB quieter.
    // Negative or non-finite depths become 0, which turns ducking off.
    _ducking[index] = std::isfinite(depthDecibels) ? std::clamp(depthDecibels, 0.0f, 60.0f) : 0.0f;
    Send(Command{.kind = Command::Kind::Ducking, .bus = index, .value = _ducking[index]});
}

float AudioMixer::Ducking(AudioBus bus) const {
    return _ducking[BusIndex(bus)];
}

float AudioMixer::BusLevel(AudioBus bus) const {
    Receive();
    return _busLevel[BusIndex(bus)];
}

std::size_t AudioMixer::SourceCount() const {
    return _handles;
}

// Reads only the `ask` halves. A source whose handle is gone had its half cleared, so its short
// closing fade doesn't count.
bool AudioMixer::IsSounding() const {
    Receive();
    return std::any_of(_live.begin(), _live.end(),
                       [](const Source* source) { return source->ask.Sounding(); });
}

// ---------------------------------------------------------------- the renderer's side

void AudioMixer::Tell(Report report) {
    // Once a report is held back, later ones must queue behind it, or a Retired could arrive
    // before an earlier report that names the same source.
    if (!_queues->unsent.empty() || !_queues->reports.TryPush(report)) {
        // Where a clip is and how loud a bus was matter only until the next one; everything
        // else must arrive.
        if (report.kind != Report::Kind::Time && report.kind != Report::Kind::Levels)
            _queues->unsent.push_back(std::move(report));
    }
}

// Runs on the renderer's thread at the start of Render, so a change holds for the whole block.
// Clips are moved out of the command or into a report rather than dropped here, because freeing
// samples belongs on the game thread.
void AudioMixer::Apply(Command& command) {
    Source* source = command.source;
    // Null for the commands about the mixer or a bus; only the cases that belong to a source may
    // use it.
    Source::Playing* play = source != nullptr ? &source->play : nullptr;
    const auto release = [this, source](AudioClip clip) {
        if (!clip.IsEmpty())
            Tell(Report{.kind = Report::Kind::Released, .source = source, .clip = std::move(clip)});
    };
    switch (command.kind) {
    case Command::Kind::None:
        break;
    case Command::Kind::Add:
        _rendering.push_back(source);
        break;
    case Command::Kind::Remove:
        // A silent source can go at once, but one that is heard stays in `_rendering` until its
        // fade is over, and Render then retires it.
        if (play->Sounding() && play->gain > 0) {
            play->retiring = true;
            play->stopAfterFade = true;
            // Timed from the current gain, so the fade takes equally long from any volume. At
            // 48000 Hz it lasts 480 frames: a gain of 0.6 falls by 0.00125 a frame, to 0.28 after
            // a chunk of 256 and to 0 in the next.
            play->step = play->gain / (RetireFadeSeconds * static_cast<float>(_sampleRate));
            break;
        }
        std::erase(_rendering, source);
        Tell(Report{.kind = Report::Kind::Retired, .source = source});
        break;
    case Command::Kind::MixerVolume:
        _renderVolume = command.value;
        break;
    case Command::Kind::BusVolume: {
        BusState& bus = _buses[command.bus];
        bus.target = command.value;
        const float frames = command.seconds * static_cast<float>(_sampleRate);
        // Under one frame counts as at once, which also avoids dividing by zero below.
        if (frames < 1) {
            bus.gain = bus.target;
            bus.step = 0;
        } else {
            bus.step = std::abs(bus.target - bus.gain) / frames;
        }
        break;
    }
    case Command::Kind::Ducking:
        _buses[command.bus].depth = command.value;
        break;
    case Command::Kind::Clip:
        // The swap leaves the old clip in the command, from where it is sent back to the game
        // thread.
        std::swap(play->main.clip, command.clip);
        release(std::move(command.clip));
        play->playing = false;
        play->main.position = 0;
        break;
    case Command::Kind::Volume: {
        if (play->stopAfterFade) { // the fade-out goes on; this is the volume to come back to
            play->target = command.value;
            break;
        }
        play->target = command.value;
        const float frames = command.seconds * static_cast<float>(_sampleRate);
        if (frames < 1) {
            play->gain = play->target;
            play->step = 0;
        } else {
            // The step has no sign, as Approach finds the direction. From 0.2 to 0.8 over 0.5 s at
            // 48000 Hz it is 0.6 / 24000 = 0.000025 a frame.
            play->step = std::abs(play->target - play->gain) / frames;
        }
        play->stopAfterFade = false;
        break;
    }
    case Command::Kind::Pitch:
        play->pitch = command.value;
        break;
    case Command::Kind::Loop:
        play->loop = command.flag;
        break;
    case Command::Kind::Filter:
        play->filter = command.filter;
        play->UpdateFilter(_sampleRate);
        break;
    case Command::Kind::Play:
        // Only from silence: one-shots that are still sounding share this filter, and a reset
        // would click.
        if (!play->Sounding())
            play->ResetFilterState();
        if (play->stopAfterFade) { // a fade-out that has not finished: come back at once
            play->gain = play->target = command.value;
            play->stopAfterFade = false;
        }
        play->main.position = 0;
        play->playing = true;
        play->serial = command.serial;
        break;
    case Command::Kind::OneShot:
        if (!play->Sounding())
            play->ResetFilterState();
        // Makes room before adding, so the list never exceeds the limit. The game thread dropped
        // its own oldest id by the same rule.
        if (play->oneShots.size() >= static_cast<std::size_t>(AudioSource::MaximumOneShots)) {
            Voice& oldest = play->oneShots.front();
            Tell(Report{.kind = Report::Kind::OneShotEnded, .source = source, .serial = oldest.id});
            release(std::move(oldest.clip));
            play->oneShots.erase(play->oneShots.begin());
        }
        play->oneShots.push_back(Voice{std::move(command.clip), 0.0, command.value, command.serial});
        break;
    case Command::Kind::Stop:
        // If the source has already fallen silent there is nothing to fade, and the plain stop
        // below does the job.
        if (command.seconds > 0 && play->Sounding()) {
            // Fade to silence, then stop; the volume asked for comes back afterwards.
            play->stopAfterFade = true;
            play->step = play->gain / (command.seconds * static_cast<float>(_sampleRate));
            play->target = command.value;
            break;
        }
        play->playing = false;
        play->main.position = 0;
        // No OneShotEnded is sent here: for a stop without a fade the game thread has already
        // cleared its ids.
        for (Voice& voice : play->oneShots)
            release(std::move(voice.clip));
        play->oneShots.clear();
        play->ResetFilterState();
        break;
    }
}

std::vector<float> AudioMixer::Render(std::size_t frames) {
    std::vector<float> output(frames);
    Render(output);
    return output;
}

// Held-back reports go first and commands next, then the chunks are mixed; levels, retirements and
// positions are reported last, when the block's final state is known.
void AudioMixer::Render(std::span<float> output) {
    while (!_queues->unsent.empty()) {
        if (!_queues->reports.TryPush(_queues->unsent.front()))
            break;
        _queues->unsent.erase(_queues->unsent.begin());
    }
    while (std::optional<Command> command = _queues->commands.TryPop())
        Apply(*command);

    // The mix is added to the output, so whatever the caller's buffer held must be cleared.
    std::fill(output.begin(), output.end(), 0.0f);
    std::array<double, AudioBusCount> energy{};
    for (std::size_t offset = 0; offset < output.size(); offset += ChunkFrames) {
        // The last chunk may be short: 600 frames are mixed as 256, 256 and 88.
        const std::span<float> chunk = output.subspan(offset, std::min(ChunkFrames, output.size() - offset));
        const auto frames = static_cast<float>(chunk.size());

        // The voice bus ducks the others while any of its sources sounds.
        const bool speaking = std::any_of(_rendering.begin(), _rendering.end(), [](const Source* source) {
            return source->play.bus == BusIndex(AudioBus::Voice) && source->play.Sounding();
        });
        // Ducking runs from 0 to 1, and this is the share covered in one chunk. At 48000 Hz a full
        // chunk adds 256 / 5760, about 0.044, on the way down and takes back 256 / 38400, about
        // 0.007, on the way up.
        const float attack = frames / (DuckAttackSeconds * static_cast<float>(_sampleRate));
        const float releaseStep = frames / (DuckReleaseSeconds * static_cast<float>(_sampleRate));
        std::array<float, AudioBusCount> start{};
        std::array<float, AudioBusCount> end{};
        for (std::size_t i = 0; i < AudioBusCount; ++i) {
            BusState& bus = _buses[i];
            // The duck amount scales the decibels, not the gain, so the change sounds even. With a
            // depth of 12 dB, half ducked is -6 dB or about 0.50, and fully ducked is -12 dB or
            // about 0.25.
            const auto level = [&bus] { return bus.gain * std::pow(10.0f, -bus.depth * bus.duck / 20.0f); };
            // The level is taken before and after the state moves on, and each source ramps
            // between the two, so a moving bus doesn't step at chunk borders.
            start[i] = level();
            bus.gain = bus.step > 0 ? Approach(bus.gain, bus.target, bus.step * frames) : bus.target;
            bus.duck = speaking ? Approach(bus.duck, 1.0f, attack) : Approach(bus.duck, 0.0f, releaseStep);
            end[i] = level();
        }
        for (auto& bus : _busMix)
            std::fill_n(bus.begin(), chunk.size(), 0.0f);
        for (Source* source : _rendering) {
            const std::size_t bus = source->play.bus;
            RenderSource(*source, std::span<float>(_busMix[bus].data(), chunk.size()), start[bus], end[bus]);
        }
        for (std::size_t bus = 0; bus < AudioBusCount; ++bus) {
            for (std::size_t i = 0; i < chunk.size(); ++i) {
                const float sample = _busMix[bus][i];
                chunk[i] += sample;
                // Measured on the bus's own sum, before the listener's volume and the clipping
                // below.
                energy[bus] += static_cast<double>(sample) * sample;
            }
        }
        for (float& sample : chunk)
            sample = std::clamp(sample * _renderVolume, -1.0f, 1.0f);
    }
    ReportLevels(energy, output.size());
    // Runs after the mixing, because a closing fade may have ended in this very block. Nothing may
    // name the source after its Retired report, so it leaves the list in the same step.
    std::erase_if(_rendering, [this](Source* source) {
        if (!source->play.retiring || source->play.Sounding())
            return false;
        Tell(Report{.kind = Report::Kind::Retired, .source = source});
        return true;
    });

    // One position per block is enough for Time(). A retiring source has no handle left to ask,
    // and the rate check guards the division.
    for (Source* source : _rendering) {
        if (source->play.playing && !source->play.retiring && source->play.main.clip.SampleRate() > 0)
            Tell(Report{.kind = Report::Kind::Time,
                        .source = source,
                        .serial = source->play.serial,
                        .time = source->play.main.position / source->play.main.clip.SampleRate()});
    }
}

// Root mean square over the whole block: a bus that held a steady 0.5 reports 0.5. An empty block
// has no mean, so the last levels stand.
void AudioMixer::ReportLevels(const std::array<double, AudioBusCount>& energy, std::size_t frames) {
    if (frames == 0)
        return;
    Report report{.kind = Report::Kind::Levels};
    for (std::size_t bus = 0; bus < AudioBusCount; ++bus)
        report.levels[bus] = static_cast<float>(std::sqrt(energy[bus] / static_cast<double>(frames)));
    Tell(std::move(report));
}

namespace {

// Adds `voice` resampled by linear interpolation (`pitch` scales the clip's own rate) into
// `output`, with a gain moving in a straight line from `gainStart` by `gainStep` a frame.
void RenderVoice(std::span<const float> samples, int clipRate, double& position, float pitch, bool loop,
                 int outputRate, float gainStart, float gainStep, std::span<float> output) {
    const std::size_t count = samples.size();
    if (count == 0)
        return;
    const double end = static_cast<double>(count);
    // Clip samples to advance per output frame: a 24000 Hz clip at pitch 1.5 into 48000 Hz moves
    // 0.75. At pitch 0 the position stays where it is.
    const double step = static_cast<double>(pitch) * clipRate / outputRate;
    float gain = gainStart;
    for (float& out : output) {
        // Tested before each read, so the index below is always inside the clip. A clip that
        // doesn't loop leaves the rest of the output untouched and its position at or past the
        // end, which is how RenderSource knows it is over.
        if (position >= end) {
            if (!loop)
                return;
            // Keeps the fraction, so the loop stays in time: position 4.5 in a clip of 4 samples
            // becomes 0.5. A remainder also copes with a step longer than the whole clip.
            position = std::fmod(position, end);
        }
        const auto index = static_cast<std::size_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        const float current = samples[index];
        // The last sample has no successor: a loop blends into its first sample, and any other
        // clip into silence.
        const float next = index + 1 < count ? samples[index + 1] : (loop ? samples[0] : 0.0f);
        out += gain * (current + (next - current) * fraction);
        position += step;
        gain += gainStep;
    }
}

} // namespace

// Adds one source to its bus for one chunk. `output` must not be empty, because the gain step is
// divided by its length, nor longer than the scratch buffer.
void AudioMixer::RenderSource(Source& source, std::span<float> output, float busStart, float busEnd) {
    Source::Playing& play = source.play;
    if (!play.Sounding())
        return;
    const auto frames = static_cast<float>(output.size());
    const float gainStart = play.gain;
    // A step of 0 means no fade is running and the gain already holds its value.
    if (play.step > 0)
        play.gain = Approach(play.gain, play.stopAfterFade ? 0.0f : play.target, play.step * frames);
    // Source and bus gain are multiplied at both ends of the chunk and joined by one straight
    // line, so RenderVoice has a single ramp to follow.
    const float start = gainStart * busStart;
    const float step = (play.gain * busEnd - start) / frames;

    // The voices are summed apart from the bus so that the filter touches this source only, and
    // runs once however many voices there are.
    const std::span<float> scratch(_scratch.data(), output.size());
    std::fill(scratch.begin(), scratch.end(), 0.0f);
    if (play.playing) {
        RenderVoice(play.main.clip.Samples(), play.main.clip.SampleRate(), play.main.position, play.pitch,
                    play.loop, _sampleRate, start, step, scratch);
        // The position goes back to the start, and the serial tells the game thread which Play has
        // ended.
        if (!play.loop && play.main.position >= static_cast<double>(play.main.clip.SampleCount())) {
            play.playing = false;
            play.main.position = 0;
            Tell(Report{.kind = Report::Kind::Ended, .source = &source, .serial = play.serial});
        }
    }
    // Scaling both the start and the step scales the whole ramp, so one-shots follow the source's
    // fades. They never loop, even if the source does.
    for (Voice& voice : play.oneShots)
        RenderVoice(voice.clip.Samples(), voice.clip.SampleRate(), voice.position, play.pitch, false,
                    _sampleRate, start * voice.scale, step * voice.scale, scratch);
    for (auto it = play.oneShots.begin(); it != play.oneShots.end();) {
        if (it->position >= static_cast<double>(it->clip.SampleCount())) {
            Tell(Report{.kind = Report::Kind::OneShotEnded, .source = &source, .serial = it->id});
            // Sent after the end report, which needs only the id; moving the clip out leaves
            // nothing to free on this thread.
            Tell(Report{.kind = Report::Kind::Released, .source = &source, .clip = std::move(it->clip)});
            it = play.oneShots.erase(it);
        } else {
            ++it;
        }
    }
    if (play.filterActive) {
        for (float& sample : scratch) {
            const double x = sample;
            // The output depends on z1 from the sample before, and z1 in turn on the old z2, so
            // these three lines must keep their order.
            const double y = play.b0 * x + play.z1;
            play.z1 = play.b1 * x - play.a1 * y + play.z2;
            play.z2 = play.b2 * x - play.a2 * y;
            sample = static_cast<float>(y);
        }
    }
    for (std::size_t i = 0; i < output.size(); ++i)
        output[i] += scratch[i];

    if (play.stopAfterFade && play.gain <= 0.0f) {
        // The fade-out is over: stop, and take back the volume asked for.
        play.stopAfterFade = false;
        play.gain = play.target;
        play.step = 0;
        // A clip that ran out during this chunk has already been reported above, so its end isn't
        // sent twice.
        if (play.playing)
            Tell(Report{.kind = Report::Kind::Ended, .source = &source, .serial = play.serial});
        play.playing = false;
        play.main.position = 0;
        for (Voice& voice : play.oneShots) {
            Tell(Report{.kind = Report::Kind::OneShotEnded, .source = &source, .serial = voice.id});
            Tell(Report{.kind = Report::Kind::Released, .source = &source, .clip = std::move(voice.clip)});
        }
        play.oneShots.clear();
        play.ResetFilterState();
    }
}

// ---------------------------------------------------------------- sources

AudioSource::AudioSource(AudioMixer& mixer, AudioBus bus)
    : _mixer(&mixer), _source(new AudioMixer::Source()) {
    _source->ask.bus = bus;
    _source->play.bus = BusIndex(bus);
    // The mixer owns the source from here on and frees it, either on the Retired report or in its
    // own destructor; the handle never deletes it.
    _mixer->_live.push_back(_source);
    ++_mixer->_handles;
    _mixer->Send(AudioMixer::Command{.kind = AudioMixer::Command::Kind::Add, .source = _source});
}

AudioSource::~AudioSource() {
    // A handle that was moved from holds nothing and has nothing to give back.
    if (!_source)
        return;
    // The renderer hands the source back once it has let go of it; the mixer frees it then.
    _source->ask.playing = false;
    _source->ask.oneShots.clear();
    --_mixer->_handles;
    _mixer->Send(AudioMixer::Command{.kind = AudioMixer::Command::Kind::Remove, .source = _source});
}

AudioSource::AudioSource(AudioSource&& other) noexcept
    : _mixer(std::exchange(other._mixer, nullptr)), _source(std::exchange(other._source, nullptr)) {}

AudioSource& AudioSource::operator=(AudioSource&& other) noexcept {
    if (this != &other) {
        // Takes over the current source, so that leaving this block retires it just as destroying
        // its handle would.
        AudioSource old(std::move(*this));
        _mixer = std::exchange(other._mixer, nullptr);
        _source = std::exchange(other._source, nullptr);
    }
    return *this;
}

AudioBus AudioSource::Bus() const {
    return _source->ask.bus;
}

AudioClip AudioSource::Clip() const {
    return _source->ask.clip;
}

void AudioSource::SetClip(AudioClip clip) {
    // Clips are equal when they share the same samples, so setting the current clip again doesn't
    // interrupt it.
    if (clip == _source->ask.clip)
        return;
    _source->ask.clip = clip;
    _source->ask.playing = false;
    _source->ask.time = 0;
    _mixer->Send(AudioMixer::Command{
        .kind = AudioMixer::Command::Kind::Clip, .source = _source, .clip = std::move(clip)});
}

float AudioSource::Volume() const {
    return _source->ask.volume;
}

void AudioSource::SetVolume(float volume) {
    FadeTo(volume, 0);
}

// The stored volume is the goal from the start. During a fading Stop the renderer only notes it as
// the volume to come back to.
void AudioSource::FadeTo(float volume, float seconds) {
    _source->ask.volume = ClampUnit(volume);
    _mixer->Send(AudioMixer::Command{.kind = AudioMixer::Command::Kind::Volume,
                                     .source = _source,
                                     .value = _source->ask.volume,
                                     .seconds = ClampSeconds(seconds)});
}

float AudioSource::Pitch() const {
    return _source->ask.pitch;
}

void AudioSource::SetPitch(float pitch) {
    // NaN plays at the normal rate, and infinity is clamped to the maximum.
    _source->ask.pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.0f, MaximumPitch);
    _mixer->Send(AudioMixer::Command{
        .kind = AudioMixer::Command::Kind::Pitch, .source = _source, .value = _source->ask.pitch});
}

bool AudioSource::Loop() const {
    return _source->ask.loop;
}

void AudioSource::SetLoop(bool loop) {
    _source->ask.loop = loop;
    _mixer->Send(
        AudioMixer::Command{.kind = AudioMixer::Command::Kind::Loop, .source = _source, .flag = loop});
}

std::optional<LowPassFilter> AudioSource::Filter() const {
    return _source->ask.filter;
}

void AudioSource::SetFilter(std::optional<LowPassFilter> filter) {
    _source->ask.filter = filter;
    _mixer->Send(
        AudioMixer::Command{.kind = AudioMixer::Command::Kind::Filter, .source = _source, .filter = filter});
}

void AudioSource::Play() {
    if (_source->ask.clip.IsEmpty())
        return;
    // Counts as playing before the renderer has heard of it, so IsPlaying is true straight after
    // this call. Playing again restarts the clip under a new serial.
    _source->ask.playing = true;
    _source->ask.time = 0;
    const std::uint64_t serial = ++_source->ask.playSerial;
    _mixer->Send(AudioMixer::Command{.kind = AudioMixer::Command::Kind::Play,
                                     .source = _source,
                                     .value = _source->ask.volume,
                                     .serial = serial});
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
    if (clip.IsEmpty())
        return;
    std::deque<std::uint64_t>& oneShots = _source->ask.oneShots;
    // Drops the oldest id when 16 are still open, so the seventeenth one-shot replaces the first,
    // in step with the renderer.
    if (oneShots.size() >= static_cast<std::size_t>(MaximumOneShots))
        oneShots.pop_front();
    const std::uint64_t id = ++_source->ask.nextOneShot;
    oneShots.push_back(id);
    // The command carries its own copy of the clip, so the caller may let go of theirs.
    _mixer->Send(AudioMixer::Command{.kind = AudioMixer::Command::Kind::OneShot,
                                     .source = _source,
                                     .value = ClampUnit(volumeScale),
                                     .serial = id,
                                     .clip = clip});
}

void AudioSource::Stop(float fadeSeconds) {
    const float seconds = ClampSeconds(fadeSeconds);
    // Without a fade the record is cleared now, and reports still on their way are harmless: the
    // ids are gone, and a late end only repeats what is set here.
    if (seconds == 0) {
        _source->ask.playing = false;
        _source->ask.oneShots.clear();
        _source->ask.time = 0;
    }
    // With a fade the source still sounds until the renderer says the fade is over.
    _mixer->Send(AudioMixer::Command{.kind = AudioMixer::Command::Kind::Stop,
                                     .source = _source,
                                     .value = _source->ask.volume,
                                     .seconds = seconds});
}

bool AudioSource::IsPlaying() const {
    // Reads the reports first, so an end the renderer has already sent shows in the answer.
    _mixer->Receive();
    return _source->ask.Sounding();
}

double AudioSource::Time() const {
    // Moves on only when Render has reported, so it advances in steps of a block; it returns to 0
    // when the clip ends, is changed or is started again.
    _mixer->Receive();
    return _source->ask.time;
}

} // namespace Quietwick::Engine
