/*
 * Drives an AudioMixer by hand and compares the frames it returns with values worked out
 * beforehand. Almost every test follows one path: give an AudioSource a clip, start it, call
 * Render for an exact number of frames, then read samples or the playing state. Render is what
 * moves time on, so clip ends, fades and ducking can be checked to the frame without a device or a
 * clock. Constant clips make an output sample the plain product of the gains on its way, and sines
 * serve where frequency matters. One test renders from a second thread while sources change.
 */
#include "Engine/Audio/AudioMixer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <thread>

using namespace Quietwick::Engine;

namespace {

constexpr int Rate = 48000;

// With every sample equal, the output does not depend on the position in the clip, so it shows
// only the gains. The rate matters to the tests that measure how long a clip lasts.
AudioClip Constant(float value, std::size_t samples, int rate = Rate) {
    return AudioClip::Create("constant", std::vector<float>(samples, value), rate);
}

// A clip of Rate samples lasts one second and so holds whole cycles of any whole-number frequency,
// which lets it loop without a jump at the seam.
AudioClip Sine(float frequency, std::size_t samples, float amplitude = 0.5f) {
    std::vector<float> data(samples);
    for (std::size_t i = 0; i < samples; ++i)
        data[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / Rate));
    return AudioClip::Create("sine", std::move(data), Rate);
}

// The mean of the squares, so stretches of different lengths compare directly. The samples must
// not be empty, or 0 / 0 gives NaN.
double Energy(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return sum / static_cast<double>(samples.size());
}

// Frames until the source stops by itself, rendered one at a time.
int FramesUntilSilent(AudioMixer& mixer, AudioSource& source, int limit) {
    // The state is checked before each frame, so the result counts exactly the frames rendered
    // while playing, and a source that never started gives 0. A source that does not stop gives
    // the limit, which must therefore lie above any count a test expects.
    for (int frames = 0; frames < limit; ++frames) {
        if (!source.IsPlaying())
            return frames;
        mixer.Render(1);
    }
    return limit;
}

} // namespace

TEST(AudioMixer, ClipPlaysAtItsRate) {
    struct Case {
        float pitch;
        int clipRate;
        int frames;
    };
    // Frames are 1000 * Rate / (clipRate * pitch), rounded up, because a last partial step still
    // needs a frame: 1000 / 1.064 = 939.8 gives 940, and 48000000 / (22050 * 1.65) = 1319.3 gives
    // 1320.
    const Case cases[] = {
        {1.0f, Rate, 1000},     {2.0f, Rate, 500},   {0.5f, Rate, 2000},
        {1.0f, Rate / 2, 2000}, {1.064f, Rate, 940}, {1.65f, 22050, 1320}, // 1000 samples
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " at " << c.clipRate);
        AudioMixer mixer(Rate);
        AudioSource source(mixer);
        source.SetClip(Constant(0.5f, 1000, c.clipRate));
        source.SetPitch(c.pitch);
        source.Play();
        EXPECT_EQ(FramesUntilSilent(mixer, source, 10000), c.frames);
        EXPECT_EQ(source.Clip().SampleCount(), 1000u) << "the clip stays set after its end";
    }
}

TEST(AudioMixer, ResamplingInterpolatesLinearly) {
    AudioMixer mixer(Rate);
    AudioSource source(mixer);
    source.SetClip(AudioClip::Create("ramp", {0.0f, 0.4f, 0.8f}, Rate));
    source.SetPitch(0.5f);
    source.Play();
    // At half pitch the seven frames read positions 0, 0.5, 1, 1.5, 2, 2.5 and 3. Position 2.5
    // lies between the last sample, 0.8, and silence, hence 0.4, and position 3 is past the end.
    const std::vector<float> out = mixer.Render(7);
    const float expected[] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 0.4f, 0}; // then towards silence
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioMixer, LowPassFilterCutsHighsAndResonates) {
    struct Case {
        const char* name;
        float tone;
        std::optional<LowPassFilter> filter;
        double minRatio, maxRatio; // filtered energy over unfiltered energy
    };
    // The ratios are of energy, so a gain counts squared: Q 1.5 at the cutoff gives 1.5 * 1.5 =
    // 2.25, inside 2.1 to 2.4.
    const Case cases[] = {
        {"8 kHz through a 1 kHz cutoff", 8000, LowPassFilter{1000, 1}, 0, 0.01},
        {"200 Hz through a 1 kHz cutoff", 200, LowPassFilter{1000, 1}, 0.9, 1.1},
        {"resonance lifts the cutoff (gain Q)", 1000, LowPassFilter{1000, 1.5f}, 2.1, 2.4},
        {"22 kHz cutoff is transparent", 8000, LowPassFilter{22000, 1}, 0.9, 1.2},
        {"no filter", 8000, std::nullopt, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioMixer mixer(Rate);
        AudioSource source(mixer);
        source.SetClip(Sine(c.tone, Rate));
        source.SetLoop(true);
        source.Play();
        mixer.Render(4800); // let the filter settle
        // The same source is measured before and after the filter is set, so the sine's own level
        // cancels out. 9600 frames hold whole cycles of each tone (200 Hz has a period of 240
        // frames), so the phase at the start does not matter.
        const double dry = Energy(mixer.Render(9600));
        source.SetFilter(c.filter);
        EXPECT_EQ(source.Filter(), c.filter);
        // Skips the filter's start-up, which would otherwise count towards the wet energy.
        mixer.Render(4800);
        const double wet = Energy(mixer.Render(9600));
        EXPECT_GE(wet / dry, c.minRatio);
        EXPECT_LE(wet / dry, c.maxRatio);
    }
}

TEST(AudioMixer, FilterProcessesOnlyItsOwnSource) {
    AudioMixer mixer(Rate);
    AudioSource voice(mixer);
    AudioSource chimes(mixer);
    // The filter sits on a source that plays nothing. If it reached the whole mix, a 500 Hz cutoff
    // would take away nearly all of the 8 kHz tone below.
    voice.SetFilter(LowPassFilter{500, 1});
    chimes.PlayOneShot(Sine(8000, Rate));
    const double alone = Energy(mixer.Render(4800));
    EXPECT_NEAR(alone, 0.125, 0.01) << "a 0.5 sine has an energy of 0.125";
}

TEST(AudioMixer, OneShotsOverlapAndSum) {
    AudioMixer mixer(Rate);
    AudioSource source(mixer);
    source.SetVolume(0.5f);
    const AudioClip chime = Constant(0.5f, 100);
    source.PlayOneShot(chime);
    std::vector<float> out = mixer.Render(50);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    // The scale given here multiplies the source's volume: 0.5 * 0.5 * 0.5 = 0.125, against 0.25
    // for the first one-shot.
    source.PlayOneShot(chime, 0.5f);
    // 110 frames reach past both ends. The first one-shot has 50 of its 100 samples left and ends
    // after index 49, the second after index 99.
    out = mixer.Render(110);
    EXPECT_FLOAT_EQ(out[0], 0.375f) << "both sound: 0.25 + 0.125";
    EXPECT_FLOAT_EQ(out[49], 0.375f);
    EXPECT_FLOAT_EQ(out[50], 0.125f) << "the first has ended";
    EXPECT_FLOAT_EQ(out[99], 0.125f);
    EXPECT_FLOAT_EQ(out[100], 0);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.Clip().IsEmpty()) << "one-shots leave the source's clip alone";

    // The main clip and one-shots play together; Stop silences all of them.
    source.SetClip(Constant(0.2f, 1000));
    source.Play();
    // Starts four more than the limit. With 16 heard the output is 0.5 * (0.2 + 0.16) = 0.18; if
    // all 20 sounded it would be 0.2.
    for (int i = 0; i < AudioSource::MaximumOneShots + 4; ++i)
        source.PlayOneShot(Constant(0.01f, 1000));
    out = mixer.Render(1);
    EXPECT_NEAR(out[0], 0.5f * (0.2f + 0.01f * AudioSource::MaximumOneShots), 1e-6f)
        << "at most 16 one-shots";
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(mixer.Render(10), std::vector<float>(10, 0.0f));
    EXPECT_EQ(source.Clip().SampleCount(), 1000u);
}

TEST(AudioMixer, LoopingRepeatsUntilStopped) {
    AudioMixer mixer(Rate);
    AudioSource source(mixer);
    source.SetClip(AudioClip::Create("ramp", {0.0f, 0.1f, 0.2f, 0.3f}, Rate));
    source.SetLoop(true);
    source.Play();
    const std::vector<float> out = mixer.Render(4000);
    // Checks 1000 passes over the four samples, so a frame dropped or doubled at the seam shifts
    // everything after it. ASSERT stops at the first wrong frame instead of reporting thousands.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], 0.1f * static_cast<float>(i % 4)) << i;
    EXPECT_TRUE(source.IsPlaying());
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0);
    source.Play();
    EXPECT_FLOAT_EQ(mixer.Render(2)[1], 0.1f) << "Play starts again from the top";
}

TEST(AudioMixer, SoundsWhileAClipOrAOneShotHasFramesLeft) {
    AudioMixer mixer(Rate);
    EXPECT_FALSE(mixer.IsSounding()) << "no sources";
    // Holds a clip but is not played until the loop at the end, so a clip that is merely set must
    // not count as sounding in the checks before that.
    AudioSource quiet(mixer);
    quiet.SetClip(Constant(0.5f, 100));
    AudioSource voice(mixer);
    voice.SetClip(Constant(0.5f, 100));
    EXPECT_FALSE(mixer.IsSounding()) << "clips set, none played";
    voice.Play();
    EXPECT_TRUE(mixer.IsSounding());
    // Stops one frame short of the clip's 100, to pin the change of state to the exact frame.
    mixer.Render(99);
    EXPECT_TRUE(mixer.IsSounding()) << "one frame left";
    mixer.Render(1);
    EXPECT_FALSE(mixer.IsSounding()) << "the clip ended by itself";

    voice.PlayOneShot(Constant(0.5f, 10));
    EXPECT_TRUE(mixer.IsSounding());
    mixer.Render(10);
    EXPECT_FALSE(mixer.IsSounding()) << "the one-shot is done";

    quiet.SetLoop(true);
    quiet.Play();
    mixer.Render(1000);
    EXPECT_TRUE(mixer.IsSounding()) << "a loop sounds until stopped";
    quiet.Stop();
    EXPECT_FALSE(mixer.IsSounding());
}

TEST(AudioMixer, SettingAnotherClipStopsTheCurrentOne) {
    AudioMixer mixer(Rate);
    AudioSource source(mixer);
    const AudioClip line = Constant(0.5f, 1000);
    source.SetClip(line);
    source.Play();
    mixer.Render(10);
    source.SetClip(line);
    EXPECT_TRUE(source.IsPlaying()) << "the same clip again changes nothing";
    // Same name, samples and rate as the current clip, yet it stops the source: a clip created
    // separately counts as another clip, even with equal contents.
    source.SetClip(Constant(0.5f, 1000));
    EXPECT_FALSE(source.IsPlaying());
    source.SetClip(AudioClip());
    source.Play();
    EXPECT_FALSE(source.IsPlaying()) << "nothing to play";
}

TEST(AudioMixer, VolumesScaleTheOutput) {
    AudioMixer mixer(Rate);
    AudioSource a(mixer);
    AudioSource b(mixer);
    a.SetClip(Constant(0.4f, 100));
    b.SetClip(Constant(0.4f, 100));
    a.SetVolume(0.5f);
    a.Play();
    b.Play();
    // a gives 0.4 * 0.5 = 0.2 and b gives 0.4. The mixer's volume then scales the sum, so 0.5
    // turns 0.6 into 0.3.
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0.6f);
    mixer.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(mixer.Volume(), 0.5f);
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0.3f);
    mixer.SetVolume(0);
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0);

    mixer.SetVolume(7);
    EXPECT_FLOAT_EQ(mixer.Volume(), 1);
    // NaN compares false with every number, so a clamp made of plain comparisons can let it
    // through, and it would then spoil each sample it multiplies. It has to end up as 0.
    mixer.SetVolume(NAN);
    EXPECT_FLOAT_EQ(mixer.Volume(), 0);
    a.SetVolume(2);
    EXPECT_FLOAT_EQ(a.Volume(), 1);
    a.SetPitch(-1);
    EXPECT_FLOAT_EQ(a.Pitch(), 0);

    // The sum is clipped rather than left to wrap in the device's conversion.
    mixer.SetVolume(1);
    // The sum is 0.9 + 0.9 = 1.8, as a's volume was clamped to 1 above. One source alone would
    // give 0.9, so reaching 1.0 also shows that both are heard.
    a.SetClip(Constant(0.9f, 10));
    b.SetClip(Constant(0.9f, 10));
    a.Play();
    b.Play();
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 1.0f);
}

TEST(AudioMixer, SourcesComeAndGoWithTheirHandles) {
    AudioMixer mixer(Rate);
    {
        AudioSource first(mixer);
        first.SetClip(Constant(0.5f, 100));
        first.Play();
        // Moving hands over the source while it plays: the count stays 1 although two handles are
        // in scope, so the one moved from no longer stands for a source.
        AudioSource moved(std::move(first));
        EXPECT_EQ(mixer.SourceCount(), 1u);
        EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0.5f);
        AudioSource other(mixer);
        // The source that `other` had until now is dropped, and it takes over the playing one, so
        // the count falls back to 1.
        other = std::move(moved);
        EXPECT_EQ(mixer.SourceCount(), 1u);
        EXPECT_TRUE(other.IsPlaying());
    }
    EXPECT_EQ(mixer.SourceCount(), 0u);
    mixer.Render(Rate / 50); // a source let go of while sounding fades out first
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0);
}

// The device thread renders while the game thread changes sources; run under the sanitizers
// this catches unsynchronised state.
TEST(AudioMixer, RenderingConcurrentlyWithChangesIsSafe) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    GTEST_SKIP() << "no threads in the wasm build: a page renders its audio on its one thread";
#endif
    AudioMixer mixer(Rate);
    AudioSource steady(mixer);
    steady.SetClip(Sine(440, 4800));
    steady.SetLoop(true);
    steady.Play();
    // Written by the device thread alone and read after join, so it needs no atomic.
    bool bounded = true;
    std::thread device([&] {
        std::vector<float> buffer(512);
        for (int i = 0; i < 300; ++i) {
            mixer.Render(buffer);
            for (float s : buffer)
                bounded = bounded && std::abs(s) <= 1.0f;
        }
    });
    for (int i = 0; i < 300; ++i) {
        // Each pass adds a source and lets go of it at the closing brace, usually with its
        // one-shot unfinished, so the set of sources keeps changing under the renderer.
        AudioSource transient(mixer);
        transient.PlayOneShot(Sine(880, 256));
        steady.SetPitch(0.5f + static_cast<float>(i % 10) / 10);
        steady.SetFilter(LowPassFilter{1000.0f + static_cast<float>(i), 2});
        if (i % 50 == 0)
            steady.Play();
    }
    device.join();
    EXPECT_TRUE(bounded);
    // The 300 transient sources are gone from the count, which leaves only the steady one.
    EXPECT_EQ(mixer.SourceCount(), 1u);
}

namespace {

// Root mean square level of a stretch of output, in decibels of full scale.
double LevelDb(const std::vector<float>& samples) {
    // Energy is already squared, so 10 * log10 of it equals 20 * log10 of the root mean square: a
    // constant 0.1 gives -20 dB. The tiny addend makes silence read -300 dB instead of minus
    // infinity.
    return 10 * std::log10(Energy(samples) + 1e-30);
}

// A looping constant on `bus`, so that the output reads the bus's gain directly.
AudioSource Steady(AudioMixer& mixer, AudioBus bus, float value) {
    // The source already plays when it is returned. The caller must keep the handle, because
    // destroying it ends the sound.
    AudioSource source(mixer, bus);
    source.SetClip(Constant(value, 480));
    source.SetLoop(true);
    source.Play();
    return source;
}

} // namespace

TEST(AudioMixerBuses, EachBusScalesOnlyItsOwnSources) {
    AudioMixer mixer(Rate);
    // The values lie a decade apart, so each digit of the sum belongs to one bus: 0.111 at first,
    // then 0.05 + 0.01 + 0 = 0.06.
    AudioSource music = Steady(mixer, AudioBus::Music, 0.1f);
    AudioSource ambience = Steady(mixer, AudioBus::Ambience, 0.01f);
    AudioSource effects = Steady(mixer, AudioBus::Effects, 0.001f);
    EXPECT_EQ(music.Bus(), AudioBus::Music);
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0.111f);
    mixer.SetBusVolume(AudioBus::Music, 0.5f);
    mixer.SetBusVolume(AudioBus::Effects, 0);
    EXPECT_FLOAT_EQ(mixer.BusVolume(AudioBus::Music), 0.5f);
    EXPECT_NEAR(mixer.Render(1)[0], 0.06f, 1e-7f);
    // The meter reads after the bus's volume: 0.1 * 0.5 = 0.05.
    EXPECT_NEAR(mixer.BusLevel(AudioBus::Music), 0.05f, 1e-6f) << "each bus's meter reads its own sum";
    EXPECT_NEAR(mixer.BusLevel(AudioBus::Ambience), 0.01f, 1e-6f);
    EXPECT_EQ(mixer.BusLevel(AudioBus::Effects), 0.0f);
    EXPECT_EQ(mixer.BusLevel(AudioBus::Voice), 0.0f);
    mixer.SetBusVolume(AudioBus::Ambience, 3);
    EXPECT_FLOAT_EQ(mixer.BusVolume(AudioBus::Ambience), 1) << "clamped";
    mixer.SetVolume(0.5f);
    EXPECT_NEAR(mixer.Render(1)[0], 0.03f, 1e-7f) << "the listener's volume scales every bus";
}

TEST(AudioMixerBuses, FadesMoveInAStraightLineOverTheirTime) {
    struct Case {
        const char* name;
        float from, to, seconds;
    };
    const Case cases[] = {{"fade in over 100 ms", 0, 1, 0.1f},
                          {"fade out over 50 ms", 1, 0, 0.05f},
                          {"half down over 200 ms", 0.8f, 0.4f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool onTheBus : {false, true}) {
            SCOPED_TRACE(onTheBus ? "bus fade" : "source fade");
            AudioMixer mixer(Rate);
            AudioSource source = Steady(mixer, AudioBus::Ambience, 0.5f);
            if (onTheBus) {
                // The call without a time sets the starting point at once; the one with a time
                // then fades from there. The order matters, as it does for the source below.
                mixer.SetBusVolume(AudioBus::Ambience, c.from);
                mixer.SetBusVolume(AudioBus::Ambience, c.to, c.seconds);
            } else {
                source.SetVolume(c.from);
                source.FadeTo(c.to, c.seconds);
                EXPECT_FLOAT_EQ(source.Volume(), c.to) << "the volume heading for";
            }
            const auto frames = static_cast<std::size_t>(c.seconds * Rate);
            // Renders twice the fade's length, so the second half shows that the volume holds its
            // target.
            const std::vector<float> out = mixer.Render(frames * 2);
            for (double share : {0.25, 0.5, 0.75}) {
                const auto at = static_cast<std::size_t>(share * static_cast<double>(frames));
                const double expected = 0.5 * (c.from + (c.to - c.from) * share);
                EXPECT_NEAR(out[at], expected, 0.01) << share << " of the way";
            }
            EXPECT_FLOAT_EQ(out.back(), 0.5f * c.to) << "then it stays";
            // Allows twice the step of a full fade: over 4800 frames that is 0.5 / 4800 * 2, about
            // 0.0002. A jump in the gain, or a fade moving in coarse blocks, would exceed it.
            for (std::size_t i = 1; i < out.size(); ++i)
                ASSERT_LE(std::abs(out[i] - out[i - 1]), 0.5 / static_cast<double>(frames) * 2 + 1e-6)
                    << "no step at " << i;
        }
    }
}

TEST(AudioMixerBuses, StopWithAFadeEndsTheSourceAfterIt) {
    AudioMixer mixer(Rate);
    AudioSource source = Steady(mixer, AudioBus::Music, 0.5f);
    // Lasts a whole second, far longer than the fade, so only the stop can end it.
    source.PlayOneShot(Constant(0.25f, Rate));
    source.Stop(0.1f);
    EXPECT_TRUE(source.IsPlaying()) << "still fading";
    const std::vector<float> out = mixer.Render(Rate / 10 + 256);
    // One fade covers both sounds: (0.5 + 0.25) / 2 = 0.375 at frame 2400 of 4800.
    EXPECT_NEAR(out[Rate / 20], 0.375, 0.01) << "half way down";
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_FALSE(source.IsPlaying()) << "the clip and the one-shot both ended with the fade";
    EXPECT_FALSE(mixer.IsSounding());
    source.Play();
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0.5f) << "the next Play has the volume back";

    // A volume change during the fade-out does not cancel the stop.
    source.Stop(0.05f);
    source.SetVolume(0.5f);
    mixer.Render(Rate / 10);
    EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioMixerBuses, AVoiceDucksTheBusesSetToDuckAndTheyComeBackAfterIt) {
    AudioMixer mixer(Rate);
    mixer.SetDucking(AudioBus::Music, 9);
    mixer.SetDucking(AudioBus::Ambience, 4);
    EXPECT_FLOAT_EQ(mixer.Ducking(AudioBus::Music), 9);
    AudioSource music = Steady(mixer, AudioBus::Music, 0.1f);
    AudioSource effects = Steady(mixer, AudioBus::Effects, 0.1f);
    const double before = LevelDb(mixer.Render(4800));

    AudioSource voice(mixer, AudioBus::Voice);
    voice.SetClip(Constant(0, Rate)); // silence: the ducking follows the line, not its loudness
    voice.Play();
    // Waits until the attack is over, so that the next block measures a steady level.
    mixer.Render(static_cast<std::size_t>(AudioMixer::DuckAttackSeconds * Rate) + 256);
    // Mutes the effects so that the output holds the music alone: 0.1 is -20 dB, and 9 dB of
    // ducking makes it -29.
    effects.SetVolume(0);
    const double musicDucked = LevelDb(mixer.Render(4800));
    EXPECT_NEAR(before, 20 * std::log10(0.2), 0.05) << "the fixture: two 0.1 constants";
    EXPECT_NEAR(musicDucked, -20 - 9, 0.05) << "music 9 dB down under the line";
    effects.SetVolume(1);
    music.SetVolume(0);
    EXPECT_NEAR(LevelDb(mixer.Render(4800)), -20, 0.05) << "effects are not ducked";
    music.SetVolume(1);
    effects.SetVolume(0);

    // The line ends: music comes back over the release time, not at once.
    voice.Stop();
    // This frame lets the renderer take in the stop, so the block after it spans the release.
    mixer.Render(1);
    const std::vector<float> release =
        mixer.Render(static_cast<std::size_t>(AudioMixer::DuckReleaseSeconds * Rate));
    // The release starts from the ducked level, 0.1 * 10^(-9/20) = 0.035.
    EXPECT_LT(release.front(), 0.04f);
    // A return that is linear in dB passes -4.5 dB half way, about 0.060. One linear in gain would
    // be at 0.068 and miss the tolerance.
    EXPECT_NEAR(release[release.size() / 2], 0.1 * std::pow(10.0, -4.5 / 20), 0.003) << "half way back in dB";
    EXPECT_NEAR(LevelDb(mixer.Render(4800)), -20, 0.05) << "back to full";
}

TEST(AudioMixerBuses, CommandsWaitWhileTheRendererIsPausedAndNoneIsLost) {
    AudioMixer mixer(Rate);
    AudioSource source(mixer);
    source.SetClip(Constant(0.25f, 10));
    source.SetLoop(true);
    for (int i = 0; i < 3000; ++i) // far beyond what the queue holds at once
        source.SetVolume(static_cast<float>(i % 100) / 100);
    // The loop ends on 0.99, so losing this command would leave 0.2475 instead of 0.25, and losing
    // the Play after it would leave silence.
    source.SetVolume(1);
    source.Play();
    EXPECT_TRUE(source.IsPlaying()) << "as far as the game thread knows";
    // The renderer takes what the queue holds each time; the frames pass on the rest.
    for (int frame = 0; frame < 4; ++frame) {
        mixer.Render(1);
        mixer.Update();
    }
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0.25f) << "the last volume asked for, applied in order";
}

TEST(AudioMixerBuses, ASourceLetGoOfWhileItSoundsFadesOutInsteadOfClicking) {
    AudioMixer mixer(Rate);
    // Held by pointer so that the test can destroy the handle while the source sounds.
    auto source = std::make_unique<AudioSource>(Steady(mixer, AudioBus::Ambience, 0.5f));
    EXPECT_FLOAT_EQ(mixer.Render(1)[0], 0.5f);
    source.reset();
    EXPECT_EQ(mixer.SourceCount(), 0u) << "the handle is gone at once";
    const std::vector<float> out = mixer.Render(Rate / 50);
    // The fade takes 480 frames, so one frame lowers 0.5 by only about 0.001.
    EXPECT_GT(out[0], 0.49f) << "no step down";
    EXPECT_NEAR(out[Rate / 200], 0.25f, 0.01f) << "half way down after 5 ms";
    EXPECT_EQ(out[Rate / 100 + 256], 0.0f) << "silent after 10 ms";
    EXPECT_FALSE(mixer.IsSounding());
    EXPECT_EQ(mixer.Render(1)[0], 0.0f);
}
