/*
 * Checks the pace at which a line of dialogue appears, and what interrupts it. Play puts the whole
 * text on the label at once and reveals it by raising the label's limit of visible characters as
 * frames pass, at a pace set by the text speed preference or by the length of the voice clip.
 * Complete, Show, reduced motion or a new Play end a running reveal. Tests step the host's clock
 * by hand and read that limit, the pace and the state of the voice channel.
 */
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Widgets/Label.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "UI/Game/TypewriterText.h"
#include "UI/PrototypeAudioController.h"

#include <gtest/gtest.h>
#include <string>

using namespace Quietwick;
using Engine::AudioClip;
using Engine::Label;
using Engine::Headless::HeadlessHost;
using UI::PrototypeAudioController;
using UI::TypewriterText;

namespace {

// Thirty characters, as laid out (no markup).
const std::string ThirtyCharacters = "凌晨一点店里只剩冰柜的嗡嗡声门外的雨一直没有停过货架上的牛奶";

// Every sample is 0.25; only the clip's length matters to these tests, and it is the number of
// samples divided by the rate.
AudioClip Clip(double seconds) {
    constexpr int rate = PrototypeAudioController::SampleRate;
    return AudioClip::Create("Voice/N01_test",
                             std::vector<float>(static_cast<std::size_t>(seconds * rate), 0.25f), rate);
}

// Puts a label and a typewriter on one object, with the audio controller on another. The raw
// pointers refer to components that belong to the host's engine and are valid only as long as it
// lives. The mixer is declared first, so it outlives the host that uses it.
struct TypewriterTest : testing::Test {
    Engine::AudioMixer mixer{PrototypeAudioController::SampleRate};
    HeadlessHost host;
    Label* label = nullptr;
    TypewriterText* typewriter = nullptr;
    PrototypeAudioController* audio = nullptr;

    void SetUp() override {
        host.Platform().UseMixer(mixer);
        audio = &host.Engine().CreateObject("Audio").AddComponent<PrototypeAudioController>();
        auto& object = host.Engine().CreateObject("Dialogue");
        label = &object.AddComponent<Label>();
        typewriter = &object.AddComponent<TypewriterText>();
    }
    // Writes the preference only. The tests follow it with Play or ApplySettings, which is where
    // the new speed is taken up.
    void SetTextSpeed(int speed) {
        host.Preferences().SetInt(Systems::GameSettingsService::TextSpeedKey, speed);
    }
    bool VoicePlaying() const { return audio->DialogueVoiceChannel()->Source().IsPlaying(); }
    // Frames a little longer than one wait, so that every frame ends exactly one wait.
    void StepWaits(int waits) { host.StepFrames(waits, 1.0001 / typewriter->charactersPerSecond); }
};

} // namespace

TEST_F(TypewriterTest, RevealsOneCharacterPerWaitAtTheTextSpeed) {
    const struct {
        int textSpeed;
        float charactersPerSecond;
    } cases[] = {{0, 24.0f}, {1, 38.0f}, {2, 64.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textSpeed);
        SetTextSpeed(c.textSpeed);
        typewriter->Play(ThirtyCharacters);
        EXPECT_FLOAT_EQ(typewriter->charactersPerSecond, c.charactersPerSecond);
        EXPECT_TRUE(typewriter->IsPlaying());
        EXPECT_EQ(label->Text(), ThirtyCharacters);
        EXPECT_EQ(label->MaxVisibleCharacters(), 1); // the first character as soon as Play returns
        StepWaits(28);
        // The first character costs no wait, so 28 waits show 1 + 28 = 29.
        EXPECT_EQ(label->MaxVisibleCharacters(), 29); // character k after k - 1 waits
        StepWaits(1);
        EXPECT_EQ(label->MaxVisibleCharacters(), 30);
        EXPECT_TRUE(typewriter->IsPlaying());
        // The last character is on screen after 29 waits, but the reveal counts as playing for one
        // wait more.
        StepWaits(1); // n characters take n waits
        EXPECT_FALSE(typewriter->IsPlaying());
        // Once finished, the limit is lifted altogether rather than left at 30.
        EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);
    }
}

TEST_F(TypewriterTest, TheTextSpeedsHoldAtThirtyFramesASecond) {
    // A frame lasts longer than one character's interval at every speed: several characters
    // show a frame, and a second of frames shows the speed's count, not the frame rate's.
    std::string text;
    // 600 characters, so the text cannot run out: three seconds at the fastest speed show only
    // about 193.
    for (int i = 0; i < 20; ++i)
        text += ThirtyCharacters;
    const struct {
        int textSpeed;
        int perSecond;
    } cases[] = {{0, 24}, {1, 38}, {2, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textSpeed);
        SetTextSpeed(c.textSpeed);
        typewriter->Play(text);
        host.StepFrames(30, 1.0 / 30.0);
        // After one second at speed 0 this is 1 + 24 = 25; the tolerance of one allows for a
        // character that falls due right at a frame's edge.
        EXPECT_NEAR(label->MaxVisibleCharacters(), 1 + c.perSecond, 1);
        host.StepFrames(60, 1.0 / 30.0);
        // 30 + 60 frames make three seconds, so at speed 2 about 1 + 192 = 193 characters are
        // expected. Dropping the leftover fraction of each frame would show up here.
        EXPECT_NEAR(label->MaxVisibleCharacters(), 1 + 3 * c.perSecond, 1) << "no drift over three seconds";
        typewriter->Complete();
    }
}

TEST_F(TypewriterTest, AVoiceLinePacesTheReveal) {
    // The pace is the playback rate times characters over clip seconds, kept between 1 and 120.
    // Thirty characters over 3 s give 1.064 * 10 = 10.64. Five over 20 s would give about 0.27 and
    // are raised to 1; thirty over 0.2 s would give about 160 and are cut to 120. The 0.1 s clip
    // does not set the pace, which stays at the 38 of text speed 1.
    const struct {
        const char* what;
        double clipSeconds;
        std::string text;
        bool withController;
        float charactersPerSecond;
    } cases[] = {
        {"narrator at speed 1: rate 1.064 over 3 s", 3.0, ThirtyCharacters, true, 1.064f * 30 / 3.0f},
        {"a clip of 0.1 s is ignored", 0.1, ThirtyCharacters, true, 38.0f},
        {"a long clip behind a short text", 20.0, "五个字而已", true, 1.0f},
        {"a short clip behind a long text", 0.2, ThirtyCharacters, true, 120.0f},
        {"a clip without a controller paces at rate 1", 3.0, ThirtyCharacters, false, 10.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        typewriter->Play(c.text, "", Clip(c.clipSeconds), c.withController ? audio : nullptr);
        EXPECT_FLOAT_EQ(typewriter->charactersPerSecond, c.charactersPerSecond);
        // The voice depends on the controller alone: even the clip that is too short to set the
        // pace is played, and without a controller nothing is.
        EXPECT_EQ(VoicePlaying(), c.withController);
        typewriter->Complete();
    }
    // The paced reveal lasts the clip's playing time at its rate: 3 s / 1.064 = 2.82 s.
    typewriter->Play(ThirtyCharacters, "", Clip(3.0), audio);
    // Steps of 1 ms are fine enough to place the end between 2.80 and 2.83 s.
    host.StepSeconds(2.80, 0.001);
    EXPECT_TRUE(typewriter->IsPlaying());
    host.StepSeconds(0.03, 0.001);
    EXPECT_FALSE(typewriter->IsPlaying());
}

TEST_F(TypewriterTest, CompleteAndANewPlayCutTheRevealAndTheVoice) {
    typewriter->Play(ThirtyCharacters, "", Clip(3.0), audio);
    StepWaits(3);
    ASSERT_TRUE(VoicePlaying());
    typewriter->Complete();
    EXPECT_FALSE(typewriter->IsPlaying());
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);
    EXPECT_FALSE(VoicePlaying());
    StepWaits(5); // the stopped routine never touches the label again
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);

    // This time the running reveal is not completed first; the next Play has to stop it and its
    // voice by itself.
    typewriter->Play(ThirtyCharacters, "", Clip(3.0), audio);
    StepWaits(3);
    typewriter->Play("第二句话", "", AudioClip{}, audio);
    EXPECT_EQ(label->Text(), "第二句话");
    EXPECT_EQ(label->MaxVisibleCharacters(), 1);
    EXPECT_FALSE(VoicePlaying()); // the first line's voice is stopped; the second has none
    // Four characters take four waits. StepWaits reads the current pace, so it already follows the
    // second line's speed.
    StepWaits(4);
    EXPECT_FALSE(typewriter->IsPlaying());
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);

    typewriter->Complete(); // idle: only re-applies the limit
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);
}

TEST_F(TypewriterTest, EmptyTextIsDoneWhenPlayReturns) {
    // With nothing to reveal there is no wait to sit out, so no frame needs to be stepped.
    typewriter->Play("");
    EXPECT_FALSE(typewriter->IsPlaying());
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);
}

TEST(TypewriterWithoutLabel, CompleteDoesNothingAndPlayDoesNotCrash) {
    HeadlessHost host;
    auto& typewriter = host.Engine().CreateObject("Bare").AddComponent<TypewriterText>();
    typewriter.Complete();
    typewriter.Play("没有标签");
    // Without a label no reveal is started, so the component does not stay stuck in the playing
    // state.
    EXPECT_FALSE(typewriter.IsPlaying());
}

TEST_F(TypewriterTest, ACopyRevealsOnItsOwnLabel) {
    typewriter->Play(ThirtyCharacters);
    // Copied in the middle of a reveal, which is when a copy could wrongly take over the running
    // state or the original's label.
    auto& copy = host.Engine().Instantiate(label->Object(), nullptr);
    auto* copied = copy.GetComponent<TypewriterText>();
    ASSERT_NE(copied, nullptr);
    EXPECT_FALSE(copied->IsPlaying());
    // Completing the idle copy must leave the original's reveal running.
    copied->Complete();
    EXPECT_TRUE(typewriter->IsPlaying()) << "the copy does not own the original's reveal";
    copied->Play("副本");
    EXPECT_EQ(copy.GetComponent<Label>()->Text(), "副本");
    EXPECT_EQ(label->Text(), ThirtyCharacters);
}

TEST_F(TypewriterTest, ReducedMotionShowsEveryLineAtOnceAndTheVoiceStillPlays) {
    host.Preferences().SetInt(Systems::ReaderSettingsService::ReducedMotionKey, 1);
    typewriter->Play(ThirtyCharacters, "", Clip(3.0), audio);
    // No frame has passed since Play: the line is whole at once, and only the reveal is skipped,
    // not the voice.
    EXPECT_FALSE(typewriter->IsPlaying());
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);
    EXPECT_TRUE(VoicePlaying());

    // Switched on during a reveal: the rest shows at once, the voice goes on.
    host.Preferences().SetInt(Systems::ReaderSettingsService::ReducedMotionKey, 0);
    typewriter->Play(ThirtyCharacters, "", Clip(3.0), audio);
    StepWaits(3);
    host.Preferences().SetInt(Systems::ReaderSettingsService::ReducedMotionKey, 1);
    // The reveal is already running, so the changed preference is taken up through this call.
    // Unlike Complete, it leaves the voice playing.
    typewriter->ApplySettings();
    EXPECT_FALSE(typewriter->IsPlaying());
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);
    EXPECT_TRUE(VoicePlaying());
    // Further frames must not bring the old limit back.
    StepWaits(5);
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);
}

TEST_F(TypewriterTest, ANewTextSpeedTakesOverFromWhereTheRevealStands) {
    SetTextSpeed(0);
    typewriter->Play(ThirtyCharacters);
    // One character at once and nine after nine waits make the ten expected below.
    StepWaits(9);
    ASSERT_EQ(label->MaxVisibleCharacters(), 10);
    SetTextSpeed(2);
    typewriter->ApplySettings();
    EXPECT_FLOAT_EQ(typewriter->charactersPerSecond, 64.0f);
    // StepWaits now uses the new pace, so these ten frames are 1/64 s each; 10 characters stood
    // already and 10 more appear. Starting over would show 11.
    StepWaits(10);
    EXPECT_EQ(label->MaxVisibleCharacters(), 20) << "one more character every 1/64 s";

    // A reveal paced by its voice keeps the voice's pace.
    typewriter->Play(ThirtyCharacters, "", Clip(3.0), audio);
    // With this clip the pace is 10.64 characters a second, which differs from all three text
    // speeds, so a wrongly applied setting would be noticed.
    const float paced = typewriter->charactersPerSecond;
    SetTextSpeed(0);
    typewriter->ApplySettings();
    EXPECT_FLOAT_EQ(typewriter->charactersPerSecond, paced);

    // A skipped line: whole at once, silent.
    typewriter->Show("跳过的一句");
    EXPECT_FALSE(typewriter->IsPlaying());
    EXPECT_EQ(label->MaxVisibleCharacters(), Label::ShowAll);
    // The voiced line above was never completed, so its voice is still running when Show is
    // called, and Show has to stop it.
    EXPECT_FALSE(VoicePlaying()) << "the line before it is silenced too";
}
