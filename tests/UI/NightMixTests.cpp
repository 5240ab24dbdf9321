// A night played headless over the shipped nights and the rendered sound, its mix recorded
// frame by frame from the mixer (the offscreen path: no device, the host pulls each frame's
// samples), and checked where the story puts its sound: the ambience under everything, the
// night's music, the first cue the sound map places, and the music ducking under the voice.
// With QUIETWICK_MIX_OUT=DIR the first minute of each night is written there as DIR/nightN.wav
// with its node timeline in DIR/nightN.txt, to be listened to or drawn (sox's spectrogram).
#include "DiskFileSystem.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "SceneTestSupport.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"
#include "UI/Game/GameScene.h"
#include "UI/Game/TypewriterText.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SoundscapeController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace Quietwick;
using Engine::AudioBus;
using Paths = UI::GameScenePaths;

namespace {

constexpr int Rate = 22050;
constexpr double FrameSeconds = Engine::Headless::HeadlessHost::DefaultFrameSeconds;
constexpr int RecordFrames = 60 * 30; // a minute

struct Frame {
    std::array<float, Engine::AudioBusCount> level{};
    std::string node;
};

double Db(double level) {
    return 20 * std::log10(std::max(level, 1e-9));
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

void WriteWav(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary);
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out << "RIFF";
    put(36 + dataBytes, 4);
    out << "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(Rate, 4), put(Rate * 2, 4), put(2, 2), put(16, 2);
    out << "data";
    put(dataBytes, 4);
    for (float sample : samples)
        put(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767))),
            2);
}

struct NightMix : testing::TestWithParam<int> {
    TestSupport::TemporaryDirectory data;
    Engine::AudioMixer mixer{Rate};
    std::unique_ptr<Engine::Headless::HeadlessHost> host;
    std::vector<float> recording;
    std::vector<Frame> frames;

    void TearDown() override { host.reset(); }

    void Launch(int night) {
        Core::GameState state;
        state.currentNight = night;
        Systems::SaveService saves(data / Systems::SaveService::DirectoryName, Engine::DiskFileSystem());
        ASSERT_TRUE(saves.Save(&state).Success());
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
        options.dataDirectory = data.Path();
        host = std::make_unique<Engine::Headless::HeadlessHost>(options);
        host->Platform().UseMixer(mixer);
        UI::RegisterGameScene(host->Engine());
        host->Engine().RegisterScene(std::string(Launch::SceneNames::MainMenu), [](Engine::Scene&) {});
        Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::Continue);
        ASSERT_TRUE(host->Start(Launch::SceneNames::Game));
    }
    const UI::SoundscapeController& Sound() const {
        return *host->Engine().FindFirst<UI::SoundscapeController>();
    }

    // One frame of the game and of its sound.
    void Step() {
        host->StepFrame(FrameSeconds);
        std::vector<float> out = mixer.Render(static_cast<std::size_t>(Rate * FrameSeconds));
        if (frames.size() < RecordFrames)
            recording.insert(recording.end(), out.begin(), out.end());
        Frame frame;
        for (std::size_t bus = 0; bus < Engine::AudioBusCount; ++bus)
            frame.level[bus] = mixer.BusLevel(static_cast<AudioBus>(bus));
        frame.node = Sound().NodeId();
        frames.push_back(std::move(frame));
    }
    // A reader: each line heard out, two and a half seconds' pause, then on (the first choice
    // offered).
    void ReadOn(int maximumFrames, const std::function<bool()>& done) {
        int quietFrames = 0;
        for (int i = 0; i < maximumFrames && !done(); ++i) {
            Step();
            const bool busy =
                host->Engine().FindFirst<UI::TypewriterText>()->IsPlaying() ||
                host->Engine().FindFirst<UI::PrototypeAudioController>()->IsDialogueVoicePlaying();
            quietFrames = busy ? 0 : quietFrames + 1;
            if (quietFrames < 75)
                continue;
            quietFrames = 0;
            if (host->IsActive(Paths::ContinueButton)) {
                ASSERT_TRUE(host->Press(Paths::ContinueButton));
            } else if (const std::string choice = UI::Testing::FirstClickableChild(*host, Paths::Choices);
                       !choice.empty()) {
                ASSERT_TRUE(host->Press(choice));
            }
        }
    }
};

// The music under a voiced line, and a second after a line has ended (the duck released),
// where the music plays at all.
struct Ducking {
    std::vector<double> underVoice, clear;
    bool Enough() const { return underVoice.size() > 60 && clear.size() > 15; }
};

Ducking MusicAroundTheVoice(const std::vector<Frame>& frames) {
    Ducking ducking;
    std::size_t sinceVoice = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const bool speaking = frames[i].level[static_cast<std::size_t>(AudioBus::Voice)] > 1e-4;
        sinceVoice = speaking ? 0 : sinceVoice + 1;
        const double music = Db(frames[i].level[static_cast<std::size_t>(AudioBus::Music)]);
        if (music < -60)
            continue; // faded out or silenced by the story
        if (speaking)
            ducking.underVoice.push_back(music);
        else if (sinceVoice > 30)
            ducking.clear.push_back(music);
    }
    return ducking;
}

TEST_P(NightMix, AmbienceMusicAndTheFirstCueAreWhereTheStoryPutsThem) {
    const int night = GetParam();
    ASSERT_NO_FATAL_FAILURE(Launch(night));
    const Systems::SoundCueMap& map = Sound().Map();
    ASSERT_FALSE(map.nodes.empty()) << "the sound cue map did not load";
    const auto cued = [&](const std::string& node) {
        const Systems::SoundNode* entry = map.Node(node);
        return entry != nullptr && !entry->cues.empty() && entry->cues.front() != "doorbell";
    };
    // A minute, and on until the reader has met a cue and heard it out, and has heard the
    // music both under lines and between them.
    std::optional<std::size_t> firstCue;
    ReadOn(8 * RecordFrames, [&] {
        if (!firstCue && !frames.empty() && cued(frames.back().node))
            firstCue = frames.size() - 1;
        return frames.size() >= RecordFrames && firstCue && frames.size() > *firstCue + 60 &&
               (frames.size() % 30 != 0 || MusicAroundTheVoice(frames).Enough());
    });
    ASSERT_TRUE(firstCue) << "no cued node reached; the last node: " << frames.back().node;

    if (const char* out = std::getenv("QUIETWICK_MIX_OUT")) {
        std::filesystem::create_directories(out);
        WriteWav(std::filesystem::path(out) / ("night" + std::to_string(night) + ".wav"), recording);
        std::ofstream timeline(std::filesystem::path(out) / ("night" + std::to_string(night) + ".txt"));
        for (std::size_t i = 0; i < frames.size() && i < RecordFrames; ++i)
            if (i == 0 || frames[i].node != frames[i - 1].node)
                timeline << static_cast<double>(i) * FrameSeconds << " " << frames[i].node << "\n";
        std::ofstream levels(std::filesystem::path(out) / ("night" + std::to_string(night) + ".levels.tsv"));
        levels << "seconds\tmusic\tambience\teffects\tvoice\n";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            levels << static_cast<double>(i) * FrameSeconds;
            for (float bus : frames[i].level)
                levels << "\t" << Db(bus);
            levels << "\n";
        }
    }

    // The ambience is there from the first seconds on, under everything.
    const auto level = [&](std::size_t i, AudioBus bus) {
        return frames[i].level[static_cast<std::size_t>(bus)];
    };
    std::size_t withAmbience = 0;
    for (std::size_t i = 90; i < RecordFrames; ++i)
        withAmbience += Db(level(i, AudioBus::Ambience)) > -50 ? 1 : 0;
    EXPECT_GT(withAmbience, (RecordFrames - 90) * 9 / 10) << "the ambience under the first minute";

    // The night's music is heard in its first minute.
    std::size_t withMusic = 0;
    for (std::size_t i = 0; i < RecordFrames; ++i)
        withMusic += Db(level(i, AudioBus::Music)) > -50 ? 1 : 0;
    EXPECT_GT(withMusic, 10u * 30u) << "ten seconds of the night's music in its first minute";

    // The first cue sounds on the effects bus as its node comes up.
    const std::size_t cueFrame = *firstCue;
    double before = 0, after = 0;
    for (std::size_t i = cueFrame >= 30 ? cueFrame - 30 : 0; i < cueFrame; ++i)
        before = std::max<double>(before, level(i, AudioBus::Effects));
    for (std::size_t i = cueFrame; i < cueFrame + 45 && i < frames.size(); ++i)
        after = std::max<double>(after, level(i, AudioBus::Effects));
    EXPECT_GT(Db(after), -36) << frames[cueFrame].node << " cues "
                              << map.Node(frames[cueFrame].node)->cues.front();
    EXPECT_GT(Db(after), Db(before) + 6) << "the cue stands out of what came before it";

    // The music goes down under the voice.
    const Ducking ducking = MusicAroundTheVoice(frames);
    ASSERT_TRUE(ducking.Enough()) << ducking.underVoice.size() << " frames under a voice, "
                                  << ducking.clear.size() << " clear of one";
    EXPECT_LT(Median(ducking.underVoice), Median(ducking.clear) - 4) << "ducked under the voice";
}

INSTANTIATE_TEST_SUITE_P(EveryNight, NightMix, testing::Values(1, 2, 3, 4, 5),
                         [](const testing::TestParamInfo<int>& info) {
                             return "Night" + std::to_string(info.param);
                         });

} // namespace
