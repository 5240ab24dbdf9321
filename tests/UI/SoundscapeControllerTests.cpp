// The soundscape over the shipped sound map and the rendered clips, its levels read from the
// mixer's bus meters after rendering, time stepped.
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "TemporaryDirectory.h"
#include "UI/SoundscapeController.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace Quietwick;
using Engine::AudioBus;
using UI::SoundscapeController;

namespace {

// Divides evenly by the 30 frames a second used below: 22050 / 30 = 735 samples a frame, so sound
// and game time do not drift apart through rounding.
constexpr int Rate = 22050;

// Runs the controller in a headless host whose sound goes to a mixer the test renders itself. Game
// time moves only with StepFrame and sound only with Render, so a test decides how far each one
// gets.
struct SoundscapeTest : testing::Test {
    // Declared before the host so that it is destroyed after it; the host keeps using this mixer
    // until TearDown resets it.
    Engine::AudioMixer mixer{Rate};
    std::unique_ptr<Engine::Headless::HeadlessHost> host;
    SoundscapeController* sound{nullptr};

    void SetUp() override {
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
        host = std::make_unique<Engine::Headless::HeadlessHost>(options);
        host->Platform().UseMixer(mixer);
        sound = &host->Engine().CreateObject("Audio").AddComponent<SoundscapeController>();
        // An empty sound map would leave the tests nothing to look up, so setup stops here if the
        // map did not load.
        ASSERT_FALSE(sound->Map().nodes.empty());
    }
    void TearDown() override { host.reset(); }

    // Lets `seconds` of game and sound pass, frame by frame.
    void Pass(double seconds) {
        // Rounded to the nearest frame, so a product just below a whole number does not lose one:
        // 1.6 s is 48 frames.
        const int frames = static_cast<int>(std::lround(seconds * 30));
        for (int i = 0; i < frames; ++i) {
            host->StepFrame();
            mixer.Render(Rate / 30);
        }
    }
    // The bus's level (dBFS RMS) over the next `seconds` of sound, rendered at once.
    double Level(double seconds, AudioBus bus) {
        // No frame is stepped here, so the sound runs on while game time stands still. Tests that
        // count on timing must add this time to the sound's side only.
        mixer.Render(static_cast<std::size_t>(seconds * Rate));
        // The floor of 1e-9 keeps the logarithm finite on a silent bus, which then reads as -180
        // dB, well under the -90 the tests take for silence.
        return 20 * std::log10(std::max<double>(mixer.BusLevel(bus), 1e-9));
    }
    double Pass(double seconds, AudioBus bus) {
        Pass(seconds);
        // The meter is read over a further 0.1 s, after the frames have passed.
        return Level(0.1, bus);
    }
    static Core::GameState Night(int night) {
        Core::GameState state;
        state.currentNight = night;
        return state;
    }
};

} // namespace

TEST_F(SoundscapeTest, ScenesCrossFadeTheirBedsAndAnUnknownSceneSoundsAsTheCounter) {
    sound->SetScene("store_counter");
    EXPECT_EQ(sound->Ambience(), "store_night");
    const Engine::AudioSource* store = sound->BedSource();
    // Fatal because the pointer is dereferenced further down, after the scene has changed.
    ASSERT_NE(store, nullptr);
    EXPECT_GT(Pass(3, AudioBus::Ambience), -45) << "the counter's bed faded in";

    sound->SetScene("bus_inside");
    EXPECT_EQ(sound->Ambience(), "bus_inside");
    const Engine::AudioSource* bus = sound->BedSource();
    // A cross-fade needs two sources at once, so the new bed must not reuse the one that is still
    // fading out.
    EXPECT_NE(bus, store);
    EXPECT_EQ(bus->Clip().Name(), "bus_inside.ogg");
    EXPECT_TRUE(store->IsPlaying()) << "the old bed fades out under the new one";
    // The extra half second puts the check clearly past the end of the fade.
    Pass(SoundscapeController::SceneFadeSeconds + 0.5, AudioBus::Ambience);
    EXPECT_FALSE(store->IsPlaying());
    EXPECT_TRUE(bus->IsPlaying());

    // An unknown scene falls back to the counter's bed, while "black" is a known scene with no bed
    // at all, so its ambience name is empty.
    sound->SetScene("nowhere");
    EXPECT_EQ(sound->Ambience(), "store_night");
    sound->SetScene("black");
    EXPECT_EQ(sound->Ambience(), "");
    EXPECT_LT(Pass(SoundscapeController::SceneFadeSeconds + 0.5, AudioBus::Ambience), -90)
        << "darkness is silent";
}

TEST_F(SoundscapeTest, RainAndTheAnomalyRiseOnTheBedAndLowSanityDullsIt) {
    sound->SetScene("store_counter");
    sound->ShowNode("N01_open", Night(1), false);
    Pass(4);
    const double loop = 24; // the bed's length: each level is over the same sound
    const double dry = Level(loop, AudioBus::Ambience);
    sound->SetRain(1);
    Pass(SoundscapeController::LevelFadeSeconds + 1);
    // One decibel more is about 1.12 times the amplitude, well outside the 0.3 dB within which the
    // dry bed is expected to repeat itself.
    EXPECT_GT(Level(loop, AudioBus::Ambience), dry + 1) << "rain on the glass";
    sound->SetRain(0);
    Pass(SoundscapeController::LevelFadeSeconds + 1);
    EXPECT_NEAR(Level(loop, AudioBus::Ambience), dry, 0.3) << "and dry again";
    // The rain seen on screen is a second input beside SetRain: it is heard although the map's
    // rain is still 0.
    sound->SetSeenRain(1);
    Pass(SoundscapeController::LevelFadeSeconds + 1);
    EXPECT_GT(Level(loop, AudioBus::Ambience), dry + 1) << "rain drawn over the line is heard";
    // The map's rain is set before the seen rain is taken away, so the level falls back to 0.2 and
    // not to dry. The wider tolerance of 1 dB leaves room for that light rain.
    sound->SetRain(0.2f);
    sound->SetSeenRain(0);
    Pass(SoundscapeController::LevelFadeSeconds + 1);
    EXPECT_NEAR(Level(loop, AudioBus::Ambience), dry, 1.0) << "and the map's own light rain again";
    sound->SetRain(0);
    Pass(SoundscapeController::LevelFadeSeconds + 1);

    Core::GameState strange = Night(1);
    strange.anomaly = 100;
    sound->ShowNode("N01_street", strange, false);
    Pass(SoundscapeController::LevelFadeSeconds + 1);
    EXPECT_GT(Level(loop, AudioBus::Ambience), dry + 1) << "the drone";
    EXPECT_FALSE(sound->BedSource()->Filter()) << "full sanity hears everything";

    // Copied from the strange state, so the anomaly stays at 100 and sanity is the only thing that
    // differs.
    Core::GameState frayed = strange;
    frayed.sanity = 0;
    sound->ShowNode("N01_night", frayed, false);
    ASSERT_TRUE(sound->BedSource()->Filter());
    EXPECT_FLOAT_EQ(sound->BedSource()->Filter()->cutoffFrequency, 800);
    frayed.sanity = 30;
    sound->ShowNode("N01_badge", frayed, false);
    // The cutoff rises with sanity: 800 Hz at 0 and about 3805 Hz at 30, so the bed gets duller as
    // sanity falls.
    EXPECT_NEAR(sound->BedSource()->Filter()->cutoffFrequency, 3805, 5);
}

TEST_F(SoundscapeTest, AHushLastsForItsNode) {
    sound->SetScene("store_counter");
    sound->ShowNode("N01_open", Night(1), false);
    Pass(4);
    const double open = Level(2, AudioBus::Ambience);
    // Guards the premise: if the shipped map no longer marked this node as hushed, the checks
    // below would fail for a reason that has nothing to do with the controller. The lookup comes
    // first so that a missing node is not dereferenced.
    ASSERT_TRUE(sound->Map().Node("N01_out") && sound->Map().Node("N01_out")->hush);
    sound->ShowNode("N01_out", Night(1), false);
    // The source reports the hushed gain as soon as the node is shown; what is heard gets there
    // over the fade, so the level is measured only after that time.
    EXPECT_NEAR(sound->BedSource()->Volume(), SoundscapeController::HushGain, 1e-6);
    Pass(SoundscapeController::HushFadeSeconds);
    // An eighth of the amplitude is about 18 dB down. Asking for 12 leaves some 6 dB for the hum
    // that stays.
    EXPECT_LT(Level(2, AudioBus::Ambience), open - 12) << "an eighth of the bed, and the store's hum";
    // Nothing ends the hush explicitly: showing a node without one restores the bed's gain.
    sound->ShowNode("N01_wait", Night(1), false);
    EXPECT_NEAR(sound->BedSource()->Volume(), SoundscapeController::BedGain, 1e-6);
}

TEST_F(SoundscapeTest, TheNightsMusicTheNodesMoodsAndTheEndingsOnce) {
    sound->ShowNode("N01_open", Night(1), false);
    EXPECT_EQ(sound->Music(), "night1");
    EXPECT_TRUE(sound->MusicSource()->Loop());
    EXPECT_GT(Pass(4, AudioBus::Music), -50);

    // "none" is a mood of its own that silences the night's track, unlike a node that names no
    // mood and leaves the music as it is.
    sound->ShowNode("N01_phone_ring", Night(1), false);
    EXPECT_EQ(sound->Music(), "none");
    EXPECT_LT(Pass(SoundscapeController::MusicFadeSeconds + 0.5, AudioBus::Music), -90) << "the phone alone";
    sound->ShowNode("N01_radio_on", Night(1), false);
    EXPECT_EQ(sound->Music(), "dread");
    sound->ShowNode("N01_radio_more", Night(1), false);
    EXPECT_EQ(sound->Music(), "dread") << "a mood holds until a node changes it";

    sound->ShowNode("N05_end_good", Night(5), false);
    EXPECT_EQ(sound->Music(), "ending_good_morning_witness");
    EXPECT_FALSE(sound->MusicSource()->Loop()) << "an ending is heard once";
}

TEST_F(SoundscapeTest, CuesPlayOneAfterAnotherOnTheirFirstShowingOnly) {
    const Systems::SoundNode* node = sound->Map().Node("N01_call_lie2");
    ASSERT_TRUE(node && node->cues.size() == 2) << "phone_busy, then brake_long";
    sound->ShowNode("N01_open", Night(1), false);
    Pass(1, AudioBus::Effects);

    sound->ShowNode("N01_call_lie2", Night(1), false);
    // The last argument says whether this showing may sound. With false the cues are not started.
    EXPECT_FALSE(sound->CueSource()->IsPlaying()) << "skipped through, or shown again: silent";

    // The silent showing before this one must not use the cues up: the same node shown again with
    // true still plays them.
    sound->ShowNode("N01_call_lie2", Night(1), true);
    EXPECT_TRUE(sound->CueSource()->IsPlaying());
    EXPECT_GT(Level(0.7, AudioBus::Effects), -40) << "the busy tone";
    // The busy tone is 2 s; the brake comes in as it ends, when a frame finds it due.
    Pass(1.6);
    // Counted in sound, the 0.7 s measured above and these two passes make 0.7 + 1.6 + 0.2 = 2.5
    // s, half a second past the end of the 2 s tone.
    Pass(0.2);
    EXPECT_GT(Level(0.7, AudioBus::Effects), -40) << "then the brake";
    Pass(3);
    EXPECT_LT(Level(0.5, AudioBus::Effects), -90) << "and nothing after";
}

TEST_F(SoundscapeTest, AClueAndAMovedMeterSoundOnTheNodeThatBroughtThem) {
    Core::GameState state = Night(1);
    // The clue is already there on the first node shown, so the controller has no earlier state to
    // compare with and must not take it for a new one.
    state.unlockedClues.AddUnique("clue_first"); // on the first node only observed
    sound->ShowNode("N01_open", state, true);
    EXPECT_LT(Level(0.5, AudioBus::Effects), -90);

    state.unlockedClues.AddUnique("clue_second");
    sound->ShowNode("N01_street", state, true);
    EXPECT_GT(Level(0.4, AudioBus::Effects), -45) << "the clue's bells";
    // Lets the bells die away; otherwise their tail would spoil the check for silence that
    // follows.
    Pass(1);

    state.sanity -= 10;
    sound->ShowNode("N01_night", state, false);
    EXPECT_LT(Level(0.4, AudioBus::Effects), -90) << "skipped through: no sound";
    // Sanity drops once more so that this node brings a change of its own, whatever became of the
    // one that was skipped through.
    state.sanity -= 10;
    sound->ShowNode("N01_badge", state, true);
    EXPECT_GT(Level(0.4, AudioBus::Effects), -45) << "精神 down";
}

// On the web a night's sound comes in a package after the night has started: what was asked
// for and missing is picked up when it arrives.
TEST(SoundscapeArrivals, MusicAndABedThatArriveLaterComeIn) {
    // Declared before the host, so the directory still exists while the host that reads from it is
    // being destroyed.
    TestSupport::TemporaryDirectory later;
    Engine::AudioMixer mixer{Rate};
    Engine::Headless::HeadlessOptions options;
    // The temporary directory takes the place of the built assets, so the sound map is found but
    // the rendered clips are not there yet.
    options.assetRoots = {QUIETWICK_ASSETS_DIR, later.Path()};
    Engine::Headless::HeadlessHost host(options);
    host.Platform().UseMixer(mixer);
    auto& sound = host.Engine().CreateObject("Audio").AddComponent<SoundscapeController>();
    // Scene and node are requested only here. Neither call is repeated after the clips arrive, so
    // whatever is heard later comes from the controller's own retry.
    sound.SetScene("store_counter");
    Core::GameState state;
    sound.ShowNode("N01_open", state, false);
    const auto pass = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
            host.StepFrame();
            mixer.Render(Rate / 30);
        }
        // Renders 2205 samples in one go, so the meter is read over a tenth of a second and not
        // over a single frame.
        mixer.Render(Rate / 10);
    };
    pass(2);
    EXPECT_EQ(mixer.BusLevel(AudioBus::Music), 0.0f);
    EXPECT_EQ(mixer.BusLevel(AudioBus::Ambience), 0.0f);

    for (const char* clip : {"music/night1.ogg", "ambience/store_night.ogg"}) {
        // copy_file does not create missing folders, so the clip's own folder has to be made
        // first.
        std::filesystem::create_directories(
            (std::filesystem::path(later.Path()) / "Sound" / clip).parent_path());
        std::filesystem::copy_file(std::filesystem::path(QUIETWICK_BUILT_ASSETS_DIR) / "Sound" / clip,
                                   std::filesystem::path(later.Path()) / "Sound" / clip);
    }
    // One full retry interval for the clips to be noticed, then time for the fade to raise them.
    pass(SoundscapeController::RetrySeconds + SoundscapeController::MusicFadeSeconds);
    // 0.003 is about -50 dB, the same threshold as for the night's music in the fixture tests
    // above.
    EXPECT_GT(mixer.BusLevel(AudioBus::Music), 0.003f);
    EXPECT_GT(mixer.BusLevel(AudioBus::Ambience), 0.003f);
}
