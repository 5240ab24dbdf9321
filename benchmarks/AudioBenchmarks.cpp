// Mixing cost per second of output.
#include "Engine/Audio/AudioMixer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace Quietwick::Engine;

namespace {

AudioClip Tone(float frequency, int rate, int samples) {
    std::vector<float> data(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        data[static_cast<std::size_t>(i)] =
            0.1f * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / rate));
    return AudioClip::Create("tone", std::move(data), rate);
}

// `sources` looping clips at 22050 Hz resampled to 48000 Hz with assorted pitches, the first
// through a low-pass filter; one second of output per iteration in 1024-frame device buffers.
void BM_MixOneSecond(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    AudioMixer mixer(48000);
    std::vector<std::unique_ptr<AudioSource>> playing;
    for (int i = 0; i < sources; ++i) {
        auto source = std::make_unique<AudioSource>(mixer);
        source->SetClip(Tone(220.0f * static_cast<float>(i + 1), 22050, 88200));
        source->SetLoop(true);
        source->SetPitch(0.6f + 0.13f * static_cast<float>(i));
        if (i == 0)
            source->SetFilter(LowPassFilter{3000, 1.4f});
        source->Play();
        playing.push_back(std::move(source));
    }
    std::vector<float> buffer(1024);
    for (auto _ : state) {
        for (int frames = 0; frames < 48000; frames += 1024)
            mixer.Render(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Seconds of mixing per second of audio, as a percentage of one core.
    state.counters["core_share_%"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixOneSecond)->Arg(1)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
