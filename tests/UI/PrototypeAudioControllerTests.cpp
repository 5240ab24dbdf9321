/*
 * Checks the game's synthesized hum and chimes sample by sample, then how they and the dialogue
 * voice sound through a real mixer. A test stores any volumes it needs, calls Create to attach a
 * controller, triggers playback, and advances sound by rendering frames. Sound moves on only
 * through Render, so a line that nobody renders goes on playing. Loudness is read as source volume
 * times bus volume, which separates the fixed channel levels from the player's settings. The last
 * test runs on a host without a mixer, where there are no channels but the clips are still built.
 */
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Systems/GameSettingsService.h"
#include "UI/PrototypeAudioController.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace Quietwick;
using Engine::AudioClip;
using Engine::AudioMixer;
using Engine::Headless::HeadlessHost;
using UI::PrototypeAudioController;

namespace {

// The mixer runs at the clips' own rate, so a rendered frame is exactly gain × sample.
struct AudioControllerTest : testing::Test {
    AudioMixer mixer{PrototypeAudioController::SampleRate};
    HeadlessHost host;

    // The platform must have the mixer before the component is added, since a controller made
    // without one has no channels. Preferences that should shape the hum and the chimes have to be
    // stored before this call. Each call makes another object, so one test can hold two
    // controllers on the same mixer.
    PrototypeAudioController& Create() {
        host.Platform().UseMixer(mixer);
        auto& object = host.Engine().CreateObject("Audio");
        return object.AddComponent<PrototypeAudioController>();
    }
    // What a channel is heard at: its own volume times its bus's, the setting.
    float Heard(const Engine::AudioSource& source) const {
        return source.Volume() * mixer.BusVolume(source.Bus());
    }
    // Takes magnitudes, so a negative swing counts as much as a positive one; an empty span gives
    // 0.
    static float Peak(std::span<const float> samples) {
        float peak = 0.0f;
        for (float sample : samples) {
            peak = std::max(peak, std::fabs(sample));
        }
        return peak;
    }
};

// Stands in for a recorded line. The content is flat because tests care about its length: 100
// samples run out within a 200-frame render, while 50000 outlast the test.
AudioClip Tone(std::size_t samples) {
    return AudioClip::Create("Voice/N01_test", std::vector<float>(samples, 0.5f),
                             PrototypeAudioController::SampleRate);
}

} // namespace

// Check values come from an independent evaluation of the formulas in which every
// operation is rounded to single precision (sines and powers from double).
TEST_F(AudioControllerTest, SynthesizesTheHumAndChimesToTheirCheckValues) {
    const auto& audio = Create();
    const AudioClip& hum = audio.AmbienceClip();
    EXPECT_EQ(hum.Name(), "Convenience Store Hum");
    EXPECT_EQ(hum.SampleRate(), 22050);
    // 88200 samples at 22050 a second are four seconds. This is an ASSERT because index 88199 is
    // read below.
    ASSERT_EQ(hum.SampleCount(), 88200u);
    const auto humSamples = hum.Samples();
    EXPECT_EQ(humSamples[0], -0.004618702456355095f); // the noise term alone
    EXPECT_EQ(humSamples[1], 0.019439464434981346f);
    EXPECT_EQ(humSamples[2], 0.01734166219830513f);
    EXPECT_EQ(humSamples[3], 0.017175719141960144f);
    EXPECT_EQ(humSamples[88199], 0.011040467768907547f);
    EXPECT_EQ(Peak(humSamples), 0.23501035571098328f);

    struct Case {
        const AudioClip* clip;
        const char* name;
        std::size_t count;
        float sample1, sample100;
        std::size_t peakIndex;
        float peak;
    };
    // The counts are durations at 22050 samples a second: 13671 is 0.62 s, 3528 is 0.16 s and
    // 15876 is 0.72 s.
    const Case cases[] = {
        {&audio.DoorBellClip(), "Door Bell", 13671, 0.00016333138046320528f, -0.028498323634266853f, 589,
         0.3809225261211395f},
        {&audio.ConfirmClip(), "Confirm", 3528, 0.0004215782682877034f, 0.1881227046251297f, 157,
         -0.37990131974220276f},
        {&audio.SettlementClip(), "Settlement", 15876, 7.939113129395992e-05f, 0.003159445943310857f, 662,
         -0.3815504312515259f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.clip->Name(), c.name);
        ASSERT_EQ(c.clip->SampleCount(), c.count);
        const auto samples = c.clip->Samples();
        EXPECT_EQ(samples[0], 0.0f);
        EXPECT_EQ(samples[1], c.sample1);
        EXPECT_EQ(samples[100], c.sample100);
        // Compares magnitudes but yields the position of the signed sample, so the Confirm chime's
        // peak can be checked as -0.3799 at index 157, sign included.
        const auto peak = std::max_element(samples.begin(), samples.end(),
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_EQ(static_cast<std::size_t>(peak - samples.begin()), c.peakIndex);
        EXPECT_EQ(*peak, c.peak);
    }
}

// The hum contains noise, so this holds only if that noise comes out the same for each instance.
TEST_F(AudioControllerTest, SynthesisIsTheSameForEveryController) {
    const auto& first = Create();
    const auto& second = Create();
    for (auto clip : {&PrototypeAudioController::AmbienceClip, &PrototypeAudioController::DoorBellClip,
                      &PrototypeAudioController::ConfirmClip, &PrototypeAudioController::SettlementClip}) {
        const auto a = (first.*clip)().Samples();
        const auto b = (second.*clip)().Samples();
        // The three-iterator std::equal reads as many elements from b as a has, so the sizes must
        // match first.
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    }
}

TEST_F(AudioControllerTest, TheHumLoopsFromCreationAtTheStoredAmbienceVolume) {
    host.Preferences().SetFloat(Systems::GameSettingsService::AmbienceVolumeKey, 0.5f);
    const auto& audio = Create();
    const auto& ambience = audio.AmbienceChannel()->Source();
    EXPECT_TRUE(ambience.Loop());
    EXPECT_TRUE(ambience.IsPlaying());
    EXPECT_EQ(ambience.Bus(), Engine::AudioBus::Ambience);
    // The channel's own level is 0.11 and the setting scales it: 0.5 × 0.11 = 0.055.
    EXPECT_FLOAT_EQ(Heard(ambience), 0.5f * 0.11f);

    const auto hum = audio.AmbienceClip().Samples();
    // Three frames more than the clip holds, so the last three must come from its start again if
    // the loop has no gap.
    const std::vector<float> out = mixer.Render(hum.size() + 3);
    const float gain = Heard(ambience);
    // Exact equality works because the hum is the only thing playing and nothing else is added to
    // the frame.
    for (std::size_t i : {std::size_t{1}, std::size_t{4000}, hum.size() - 1}) {
        EXPECT_EQ(out[i], gain * hum[i]) << i;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(out[hum.size() + k], gain * hum[k]) << "wrapped " << k;
    }
    EXPECT_TRUE(ambience.IsPlaying());
}

TEST_F(AudioControllerTest, ChimesAreOneShotsThatOverlap) {
    // Silences the hum, which would otherwise be mixed into the rendered chimes.
    host.Preferences().SetFloat(Systems::GameSettingsService::AmbienceVolumeKey, 0.0f);
    host.Preferences().SetFloat(Systems::GameSettingsService::EffectsVolumeKey, 0.5f);
    auto& audio = Create();
    const auto& feedback = audio.FeedbackChannel()->Source();
    EXPECT_EQ(feedback.Bus(), Engine::AudioBus::Effects);
    EXPECT_FLOAT_EQ(Heard(feedback), 0.5f * 0.28f);
    EXPECT_FALSE(feedback.IsPlaying());

    audio.PlayConfirm();
    // Puts the first chime 100 samples ahead of the second, so output frame i holds chime[100 + i]
    // from the first plus chime[i] from the second. For i = 57 that is chime[157] + chime[57]. Had
    // the second call cut off the first, the chime[100 + i] term would be missing.
    mixer.Render(100);
    audio.PlayConfirm();
    const std::vector<float> out = mixer.Render(200);
    const auto chime = audio.ConfirmClip().Samples();
    const float gain = Heard(feedback);
    for (std::size_t i : {std::size_t{1}, std::size_t{57}, std::size_t{150}}) {
        EXPECT_FLOAT_EQ(out[i], gain * chime[100 + i] + gain * chime[i]) << i;
    }
    // Another full clip length covers what is left of both chimes, so the channel has to fall
    // silent.
    mixer.Render(chime.size());
    EXPECT_FALSE(feedback.IsPlaying());

    audio.PlayDoorBell();
    audio.PlaySettlement();
    EXPECT_TRUE(feedback.IsPlaying());
    EXPECT_GT(Peak(mixer.Render(2000)), 0.0f);
}

TEST_F(AudioControllerTest, VoiceChannelIsTunedPerSpeakerAndTextSpeed) {
    auto& audio = Create();
    const auto* channel = audio.DialogueVoiceChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->Object().Name(), "Dialogue Voice Channel");
    EXPECT_EQ(channel->Object().Parent(), &audio.Object());
    // The voice channel sits on a child object, so looking up an AudioChannel on the controller's
    // own object finds the ambience one.
    EXPECT_EQ(audio.Object().GetComponent<UI::AudioChannel>(), audio.AmbienceChannel());
    const auto& voice = channel->Source();
    EXPECT_EQ(voice.Bus(), Engine::AudioBus::Voice);
    EXPECT_FLOAT_EQ(Heard(voice), 0.92f);
    EXPECT_EQ(voice.Filter(), (Engine::LowPassFilter{22000.0f, 1.0f}));

    struct Case {
        const char* speaker;
        float speed;
        float rate;
        Engine::LowPassFilter filter;
    };
    // The rate is a speaker factor times the text speed: the radio gives 0.7 × 0.88 = 0.616 and
    // the empty speaker 0.95 × 1.12 = 1.064. In the last row 0.7 × 0.5 would be 0.35, yet 0.55 is
    // expected, so slow lines have a floor. The radio's filter is the same at both speeds, as it
    // depends on the speaker alone.
    const Case cases[] = {
        {"备用电话", 1.45f, 1.65f, {6100.0f, 2.9f}},  {"储物柜显示屏", 1.45f, 1.65f, {7600.0f, 2.6f}},
        {"旧收音机", 0.88f, 0.616f, {4200.0f, 3.6f}}, {"", 1.12f, 1.064f, {19000.0f, 1.0f}},
        {"旧收音机", 0.5f, 0.55f, {4200.0f, 3.6f}},
    };
    // Nothing is rendered in this test, so from the second case on each call replaces a line that
    // is still playing.
    const AudioClip line = Tone(50000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speaker);
        EXPECT_FLOAT_EQ(audio.PlayDialogueVoice(line, c.speaker, c.speed), c.rate);
        EXPECT_FLOAT_EQ(voice.Pitch(), c.rate);
        EXPECT_EQ(voice.Filter(), c.filter);
        EXPECT_EQ(voice.Clip(), line);
        EXPECT_TRUE(voice.IsPlaying());
    }
}

TEST_F(AudioControllerTest, VoiceVolumeFollowsTheSettingsButChimesAndHumDoNot) {
    auto& audio = Create();
    const auto& voice = audio.DialogueVoiceChannel()->Source();
    // Both settings change after Create. The next voice line is heard at the new 0.25, while the
    // chimes stay at 0.28 and the hum at 0.8 × 0.11, the levels they had at creation.
    host.Preferences().SetFloat(Systems::GameSettingsService::EffectsVolumeKey, 0.25f);
    host.Preferences().SetFloat(Systems::GameSettingsService::AmbienceVolumeKey, 0.25f);
    audio.PlayDialogueVoice(Tone(10), "陈默", 1.12f); // 1.04 gain
    EXPECT_FLOAT_EQ(Heard(voice), 1.04f * (0.25f * 0.92f));
    EXPECT_FLOAT_EQ(Heard(audio.FeedbackChannel()->Source()), 0.28f);
    EXPECT_FLOAT_EQ(Heard(audio.AmbienceChannel()->Source()), 0.8f * 0.11f);
}

TEST_F(AudioControllerTest, NoClipStopsTheLineAndStillRetunes) {
    auto& audio = Create();
    const auto& voice = audio.DialogueVoiceChannel()->Source();
    audio.PlayDialogueVoice(Tone(50000), "林晴", 1.12f);
    ASSERT_TRUE(voice.IsPlaying());
    // An empty clip still goes through tuning: the radio's rate is returned and its filter set,
    // though the earlier line is cut off.
    EXPECT_FLOAT_EQ(audio.PlayDialogueVoice(AudioClip{}, "旧收音机", 0.88f), 0.616f);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_TRUE(voice.Clip().IsEmpty());
    EXPECT_EQ(voice.Filter(), (Engine::LowPassFilter{4200.0f, 3.6f}));

    audio.PlayDialogueVoice(Tone(50000), "店长", 1.0f);
    // Stopping drops the clip and returns the pitch to 1, but leaves the filter of the last
    // speaker in place.
    audio.StopDialogueVoice();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_TRUE(voice.Clip().IsEmpty());
    EXPECT_EQ(voice.Pitch(), 1.0f);
    EXPECT_EQ(voice.Filter(), (Engine::LowPassFilter{8200.0f, 1.7f})); // kept
}

TEST_F(AudioControllerTest, AFinishedLineKeepsItsClipUntilTheNextCall) {
    auto& audio = Create();
    const auto& voice = audio.DialogueVoiceChannel()->Source();
    const AudioClip line = Tone(100);
    audio.PlayDialogueVoice(line); // the narrator at speed 1: 0.95
    EXPECT_FLOAT_EQ(voice.Pitch(), 0.95f);
    // At rate 0.95 the 100 samples last about 105 frames, so 200 frames are enough to finish the
    // line.
    mixer.Render(200);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.Clip(), line);
}

TEST(AudioControllerWithoutMixer, PlaybackIsANoOpAndTheClipsStillExist) {
    HeadlessHost host; // the stand-in listener is not a mixer
    auto& audio = host.Engine().CreateObject("Audio").AddComponent<PrototypeAudioController>();
    EXPECT_EQ(audio.AmbienceChannel(), nullptr);
    EXPECT_EQ(audio.DialogueVoiceChannel(), nullptr);
    // The child object is made even when there is no channel to put on it.
    EXPECT_NE(audio.Object().FindChild("Dialogue Voice Channel"), nullptr);
    EXPECT_EQ(audio.DoorBellClip().SampleCount(), 13671u);
    audio.PlayDoorBell();
    // With a mixer this speaker and speed would give 1.65; without one the call reports a neutral
    // 1.
    EXPECT_EQ(audio.PlayDialogueVoice(Tone(10), "备用电话", 1.45f), 1.0f);
    audio.StopDialogueVoice();
}
