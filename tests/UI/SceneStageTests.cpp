// The picture layers of the game screen on the shipped nights and the built pictures: a
// scene behind every line, the dialogue readable over it, the cross-fade, 减少动效, the
// night's title card and an ending told through to its credits.
#include "DiskFileSystem.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Render/SoftwareRenderer.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/PictureLayer.h"
#include "Engine/Widgets/RectTransform.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/GameSettingsService.h"
#include "Systems/PortraitFit.h"
#include "Systems/ReaderSettings.h"
#include "Systems/SaveService.h"
#include "Systems/SceneCatalog.h"
#include "Systems/StagingMap.h"
#include "TemporaryDirectory.h"
#include "UI/Game/EndingSequence.h"
#include "UI/Game/GameScene.h"
#include "UI/Game/GameScreenController.h"
#include "UI/Game/TypewriterText.h"
#include "UI/SceneStage.h"
#include "UI/Theme.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>

using namespace Quietwick;
using Engine::Headless::HeadlessHost;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first node of a night that the staging map puts in the scene.
struct SceneLine {
    std::string scene;
    std::int32_t night;
    std::string node;
};

double Luminance(Engine::Color c) {
    auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(Engine::Color a, Engine::Color b) {
    const double x = Luminance(a), y = Luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

struct StageTest : testing::Test {
    TestSupport::TemporaryDirectory data;
    std::filesystem::path dataDirectory{data.Path()};
    std::unique_ptr<HeadlessHost> host;
    Systems::StagingMap map;
    bool extraLargeText{false}; // 特大 for the screens opened from now
    bool autoStored{false};     // auto on from the last night

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Systems::StagingMap::TryParse(
            ReadFile(std::filesystem::path(QUIETWICK_ASSETS_DIR) / "narrative/scenes.json"), map, error))
            << error;
    }
    void TearDown() override { host.reset(); }

    const UI::TypewriterText& Typewriter() const {
        return *host->Engine().Find(UI::GameScenePaths::Dialogue)->GetComponent<UI::TypewriterText>();
    }

    // The game opened on a saved state at the node.
    void OpenAt(std::int32_t night, const std::string& node, int width, int height, bool still = false) {
        Core::GameState state;
        state.currentNight = night;
        state.currentNodeId = node;
        Systems::SaveService saves((dataDirectory / "SaveData").string(), Engine::DiskFileSystem());
        ASSERT_TRUE(saves.Save(&state).Success());
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
        options.dataDirectory = dataDirectory.string();
        host = std::make_unique<HeadlessHost>(options);
        host->Device().SetScreen(width, height,
                                 {0, 0, static_cast<float>(width), static_cast<float>(height)});
        host->Preferences().SetInt(Systems::ReaderSettingsService::ReducedMotionKey, still ? 1 : 0);
        host->Preferences().SetInt(Systems::GameSettingsService::LargeTextKey, extraLargeText ? 1 : 0);
        host->Preferences().SetInt(Systems::ReaderSettingsService::ExtraLargeTextKey, extraLargeText ? 1 : 0);
        host->Preferences().SetInt(Systems::ReaderSettingsService::AutoAdvanceKey, autoStored ? 1 : 0);
        Launch::GameBootstrap::InstallStartupHook(host->Engine());
        UI::RegisterGameScene(host->Engine());
        host->Engine().RegisterScene(std::string(Launch::SceneNames::MainMenu), [](Engine::Scene&) {});
        Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::Continue);
        ASSERT_TRUE(host->Start(Launch::SceneNames::Game));
        host->StepFrame();
    }
};

// The first line of the shipped nights that stands on each scene the map uses.
std::vector<SceneLine> FirstLinePerScene(const Systems::StagingMap& map) {
    std::vector<SceneLine> lines;
    for (std::int32_t night = 1; night <= 5; ++night) {
        const std::string text = ReadFile(std::filesystem::path(QUIETWICK_ASSETS_DIR) / "narrative" /
                                          ("night" + std::to_string(night) + ".json"));
        std::size_t at = 0;
        while ((at = text.find("\"id\": \"N0", at)) != std::string::npos) {
            at += 7;
            const std::string id = text.substr(at, text.find('"', at) - at);
            const std::string scene = map.Resolve(night, id).scene;
            if (std::none_of(lines.begin(), lines.end(),
                             [&](const SceneLine& l) { return l.scene == scene; }))
                lines.push_back({scene, night, id});
        }
    }
    return lines;
}

Engine::RectF Reference(HeadlessHost& host, const char* path) {
    Engine::Widget::ArrangeAll(host.Engine());
    return Engine::RectTransform::ScreenRect(*host.Engine().Find(path),
                                             Engine::RectTransform::CanvasRect(host.Engine()));
}

Engine::PixelBox Pixels(HeadlessHost& host, const Engine::RectF& reference, int width, int height) {
    const Engine::CanvasFit fit =
        Engine::Canvas::Fit(Engine::RectTransform::CanvasRect(host.Engine()), width, height);
    return Engine::PixelBox::Snap(fit.ToPixels(reference));
}

// The brightest pixel of an area, by relative luminance.
Engine::Color Brightest(const Engine::ImageRgba8& image, const Engine::PixelBox& area) {
    Engine::Color best{0, 0, 0, 255};
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, image.height); ++y)
        for (int x = std::max(area.left, 0); x < std::min(area.right, image.width); ++x)
            if (Luminance(image.At(x, y)) > Luminance(best))
                best = image.At(x, y);
    return best;
}

// How many colours an area holds: a drawn scene has light, shapes and edges; the bare
// backdrop (or one dark laid over it) is one flat colour.
std::size_t Colours(const Engine::ImageRgba8& image, const Engine::PixelBox& area) {
    std::set<std::uint32_t> seen;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const Engine::Color c = image.At(x, y);
            seen.insert(static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b);
        }
    return seen.size();
}

// Every scene the nights stand on, on the shortest and the tallest phone: the picture is
// drawn above the dialogue box (not the bare backdrop), and the box keeps its text legible
// over whatever shows through it.
TEST_F(StageTest, EverySceneIsDrawnBehindItsLineAndTheDialogueStaysLegibleOverIt) {
    const auto lines = FirstLinePerScene(map);
    ASSERT_GE(lines.size(), 10u);
    for (const auto& [width, height] : {std::pair{360, 800}, std::pair{1080, 2400}}) {
        for (const SceneLine& line : lines) {
            SCOPED_TRACE(line.scene + " at " + line.node + ", " + std::to_string(width) + "x" +
                         std::to_string(height));
            OpenAt(line.night, line.node, width, height, true);
            host->StepFrames(2);
            const auto* stage = host->Engine().Find("Stage")->GetComponent<UI::SceneStage>();
            ASSERT_EQ(stage->CurrentScene(), line.scene);
            const Engine::ImageRgba8 shot = host->Screenshot(width, height);
            const Engine::RectF box = Reference(*host, UI::GameScenePaths::DialogueBox);
            const Engine::RectF canvas = Engine::RectTransform::CanvasRect(host->Engine());
            // Between the top bar and the box: the subject of the scene.
            const Engine::PixelBox subject = Pixels(
                *host, {0, box.y + box.height + 200, canvas.width, canvas.height - box.y - box.height - 400},
                width, height);
            if (line.scene == Systems::SceneCatalog::Black) {
                EXPECT_LT(Colours(shot, subject), 4u);
                continue;
            }
            EXPECT_GE(Colours(shot, subject), 64u) << "the picture is missing or black";
            // The box's padding below the text and beside it: what the text is read against.
            const Engine::PixelBox below = Pixels(*host, {box.x + 24, box.y + 8, box.width - 120, 32}, width,
                                                  height); // clear of the line marker
            const Engine::PixelBox beside =
                Pixels(*host, {box.x + 8, box.y + 24, 40, box.height - 140}, width, height);
            const Engine::Color ground =
                Luminance(Brightest(shot, below)) > Luminance(Brightest(shot, beside))
                    ? Brightest(shot, below)
                    : Brightest(shot, beside);
            EXPECT_GE(Contrast(UI::Theme::Palette::Text, ground), 4.5);
            EXPECT_GE(Contrast(UI::Theme::Palette::TextDim, ground), 4.5);
        }
    }
}

// The mean difference between two frames over an area, per channel.
double Difference(const Engine::ImageRgba8& a, const Engine::ImageRgba8& b, const Engine::PixelBox& area) {
    double sum = 0;
    long count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x, ++count) {
            const Engine::Color p = a.At(x, y), q = b.At(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return count ? sum / (3.0 * count) : 0;
}

// From the first line of night 1 (the store) to the second (the stop across the street).
struct FadeTest : StageTest {
    static constexpr int Width = 360;
    static constexpr int Height = 800;
    Engine::ImageRgba8 store, stop;
    Engine::PixelBox subject;

    void Capture(bool still) {
        OpenAt(1, "N01_street", Width, Height, still);
        host->StepFrames(2);
        stop = host->Screenshot(Width, Height);
        OpenAt(1, "N01_open", Width, Height, still);
        ASSERT_TRUE(host->IsActive("GameCanvas/TitleCard"));
        ASSERT_TRUE(host->Press("GameCanvas/TitleCard"));
        host->StepFrames(2);
        store = host->Screenshot(Width, Height);
        const Engine::RectF canvas = Engine::RectTransform::CanvasRect(host->Engine());
        subject = Pixels(*host, {0, canvas.height - 1500, canvas.width, 1000}, Width, Height);
        ASSERT_GT(Difference(store, stop, subject), 8.0) << "the two scenes look alike";
    }
    void Continue() {
        // Twice: the first tap finishes the line's reveal.
        ASSERT_TRUE(host->Press(UI::GameScenePaths::ContinueButton));
        host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds);
        ASSERT_TRUE(host->Press(UI::GameScenePaths::ContinueButton));
    }
};

TEST_F(FadeTest, ANewSceneFadesInOverTheOldOneAndThenStandsAlone) {
    Capture(false);
    Continue();
    host->StepFrames(2);
    EXPECT_EQ(host->Engine().Find("Stage")->GetComponent<UI::SceneStage>()->CurrentScene(), "bus_stop");
    const Engine::ImageRgba8 early = host->Screenshot(Width, Height);
    host->StepSeconds(UI::SceneStage::FadeSeconds / 2);
    const Engine::ImageRgba8 middle = host->Screenshot(Width, Height);
    host->StepSeconds(UI::SceneStage::FadeSeconds);
    const Engine::ImageRgba8 done = host->Screenshot(Width, Height);
    // Each frame of the fade is nearer the new scene than the one before, and the old scene
    // still shows in the middle of it.
    const double early_ = Difference(early, stop, subject);
    const double middle_ = Difference(middle, stop, subject);
    EXPECT_GT(early_, middle_);
    EXPECT_GT(Difference(middle, store, subject), 2.0);
    EXPECT_GT(middle_, 2.0);
    EXPECT_LT(Difference(done, stop, subject), 1.0);
    EXPECT_FALSE(host->Engine().Find("GameCanvas/SceneBack")->GetComponent<Engine::PictureLayer>()->Picture())
        << "the old picture is let go once the fade is over";
}

TEST_F(FadeTest, UnderReducedMotionTheNewSceneStandsAtOnce) {
    Capture(true);
    Continue();
    host->StepFrame();
    EXPECT_LT(Difference(host->Screenshot(Width, Height), stop, subject), 1.0);
}

TEST_F(StageTest, ANightOpensOnItsTitleCardWhichGoesAwayByItselfOrAtATap) {
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "减少动效" : "moving");
        OpenAt(3, "", 1080, 2400, still);
        ASSERT_TRUE(host->IsActive("GameCanvas/TitleCard"));
        EXPECT_EQ(host->LabelText("GameCanvas/TitleCard/TitleSafe/NightText"), "第 3 夜");
        EXPECT_EQ(host->LabelText("GameCanvas/TitleCard/TitleSafe/TitleText"), map.Night(3)->title);
        // Fading in, or there at once when nothing may move.
        const auto alpha = host->LabelColor("GameCanvas/TitleCard/TitleSafe/TitleText")->a;
        EXPECT_EQ(alpha == 255, still) << int(alpha);
        // The first line waits behind the card: nothing of it shows or sounds yet.
        EXPECT_EQ(host->LabelText(UI::GameScenePaths::Dialogue).value_or("?"), "");
        EXPECT_FALSE(Typewriter().IsPlaying());
        EXPECT_FALSE(host->IsActive(UI::GameScenePaths::LineMarker)) << "no line to go on from yet";
        host->StepSeconds(UI::SceneStage::TitleSeconds + 0.1);
        EXPECT_FALSE(host->IsActive("GameCanvas/TitleCard"));
        EXPECT_TRUE(Typewriter().IsPlaying() || !host->LabelText(UI::GameScenePaths::Dialogue)->empty())
            << "the card gone, the line plays";
    }
    // A tap takes the card away, and the line starts at once.
    OpenAt(3, "", 1080, 2400);
    ASSERT_TRUE(host->Press("GameCanvas/TitleCard"));
    host->StepFrame();
    EXPECT_TRUE(Typewriter().IsPlaying());
    // A line further into the night opens on the line itself.
    OpenAt(3, "N03_lin", 1080, 2400);
    EXPECT_FALSE(host->IsActive("GameCanvas/TitleCard"));
    EXPECT_TRUE(Typewriter().IsPlaying());
}

// Auto left on from the last night must not read the first line while the card still hides
// it: the line plays once the card is gone, from its first character.
TEST_F(StageTest, AutoLeftOnWaitsForTheFirstLineBehindTheTitleCard) {
    OpenAt(3, "", 1080, 2400);
    host->StepSeconds(UI::SceneStage::TitleSeconds + 8);
    const std::string first = host->LabelText(UI::GameScenePaths::Dialogue).value_or("");
    ASSERT_FALSE(first.empty());

    autoStored = true;
    OpenAt(3, "", 1080, 2400);
    host->StepSeconds(UI::SceneStage::TitleSeconds - 0.2);
    ASSERT_TRUE(host->IsActive("GameCanvas/TitleCard"));
    EXPECT_EQ(host->LabelText(UI::GameScenePaths::Dialogue).value_or("?"), "")
        << "nothing read under the card";
    host->StepSeconds(0.4);
    EXPECT_FALSE(host->IsActive("GameCanvas/TitleCard"));
    EXPECT_TRUE(Typewriter().IsPlaying()) << "the first line plays once the card is gone";
    const std::string shown = host->LabelText(UI::GameScenePaths::Dialogue).value_or("");
    EXPECT_EQ(first.compare(0, shown.size(), shown), 0)
        << "the night's first line, not a later one: " << shown;
}

TEST_F(StageTest, AFigureStandsOnTheReaderBarBelowTheTopBarAtEveryTextSize) {
    for (const auto& [width, height] : {std::pair{360, 640}, std::pair{1080, 2400}}) {
        for (const bool extraLarge : {false, true}) {
            SCOPED_TRACE(std::to_string(height) + (extraLarge ? " 特大" : ""));
            extraLargeText = extraLarge;
            OpenAt(5, "N05_lin", width, height); // ten choices, the longest list of the nights
            host->StepSeconds(1);
            const auto* layer =
                host->Engine().Find(UI::GameScenePaths::Portrait)->GetComponent<Engine::PictureLayer>();
            ASSERT_TRUE(layer->Picture().has_value());
            const Engine::RectF room = Reference(*host, UI::GameScenePaths::Portrait);
            const Engine::RectF box = Reference(*host, UI::GameScenePaths::DialogueBox);
            const Engine::RectF bar = Reference(*host, "GameCanvas/Safe/TopBar");
            const Engine::RectF reader = Reference(*host, "GameCanvas/Safe/ReaderBar");
            EXPECT_GE(room.y, box.y + box.height);
            EXPECT_FLOAT_EQ(room.y, reader.y + reader.height);
            EXPECT_LE(room.y + room.height, bar.y + 0.01f);
            EXPECT_GE(room.height, Systems::PortraitFit::ShortestPortrait - 0.01f);
        }
    }
}

// An ending read through: its illustration and title, its closing lines (never the line just
// read), the credits rolling up to the project's name, then the archive entry beneath.
TEST_F(StageTest, AnEndingIsToldOverItsIllustrationThroughItsCreditsToTheArchiveEntry) {
    constexpr const char* Sequence = "GameCanvas/EndingSequence";
    constexpr const char* Safe = "GameCanvas/EndingSequence/EndingSafe";
    for (const bool extraLarge : {false, true}) {
        SCOPED_TRACE(extraLarge ? "特大" : "standard");
        extraLargeText = extraLarge;
        OpenAt(5, "N05_end_good", 360, 800);
        const std::string lastLine = host->LabelText(UI::GameScenePaths::Dialogue).value_or("");
        ASSERT_TRUE(host->Press(UI::GameScenePaths::ContinueButton));
        host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds);
        ASSERT_TRUE(host->Press(UI::GameScenePaths::ContinueButton));
        host->StepFrame();
        ASSERT_TRUE(host->IsActive(Sequence));
        EXPECT_TRUE(host->IsActive(UI::GameScenePaths::SettlementPanel)) << "the entry waits beneath";
        EXPECT_EQ(host->LabelText(std::string(Safe) + "/KindText"), "结局");
        EXPECT_EQ(host->LabelText(std::string(Safe) + "/TitleText"), "清晨的证人");
        const std::string closing = host->LabelText(std::string(Safe) + "/ClosingText").value_or("");
        EXPECT_EQ(closing,
                  map.Ending("N05_end_good")->closing[0] + "\n" + map.Ending("N05_end_good")->closing[1]);
        EXPECT_EQ(closing.find(lastLine), std::string::npos);
        EXPECT_EQ(host->LabelFontSize(std::string(Safe) + "/ClosingText"),
                  extraLarge ? UI::Theme::Type::BodyExtraLarge : UI::Theme::Type::Body);
        host->StepSeconds(2);
        // Everything set on the illustration is inside the safe area and clear of the others.
        const Engine::RectF safe = Reference(*host, Safe);
        float above = 0;
        for (const char* name : {"/HintText", "/ClosingText", "/TitleText", "/KindText"}) {
            SCOPED_TRACE(name);
            const Engine::RectF r = Reference(*host, (std::string(Safe) + name).c_str());
            EXPECT_GE(r.y, std::max(safe.y, above) - 0.01f);
            EXPECT_LE(r.y + r.height, safe.y + safe.height);
            const auto* label = host->Engine().Find(std::string(Safe) + name)->GetComponent<Engine::Label>();
            EXPECT_LE(label->PreferredHeight(), r.height + 0.5f) << "clipped";
            above = r.y + r.height;
        }
        const Engine::ImageRgba8 shot = host->Screenshot(360, 800);
        EXPECT_GE(Colours(shot, {0, 100, 360, 400}), 64u) << "the illustration is drawn";

        ASSERT_TRUE(host->Press(Sequence)); // to the credits
        const std::string credits =
            host->LabelText(std::string(Safe) + "/CreditsView/CreditsText").value_or("");
        EXPECT_NE(credits.find("Quietwick"), std::string::npos);
        EXPECT_TRUE(host->IsActive(std::string(Safe) + "/CreditsView/CreditsText"));
        EXPECT_FALSE(host->IsActive(std::string(Safe) + "/TitleText"));
        const auto* sequence = host->Engine()
                                   .Find("GameCanvas/EndingSequence/EndingController")
                                   ->GetComponent<UI::EndingSequence>();
        EXPECT_FALSE(sequence->CreditsDone());
        const float start = Reference(*host, (std::string(Safe) + "/CreditsView/CreditsText").c_str()).y;
        host->StepSeconds(3);
        EXPECT_GT(Reference(*host, (std::string(Safe) + "/CreditsView/CreditsText").c_str()).y, start)
            << "the credits roll up";
        host->StepSeconds(40);
        EXPECT_TRUE(sequence->CreditsDone());
        const Engine::RectF rolled =
            Reference(*host, (std::string(Safe) + "/CreditsView/CreditsText").c_str());
        const Engine::RectF view = Reference(*host, (std::string(Safe) + "/CreditsView").c_str());
        const Engine::RectF hint = Reference(*host, (std::string(Safe) + "/HintText").c_str());
        EXPECT_GE(view.y, hint.y + hint.height) << "the roll never passes over the hint";
        EXPECT_GE(rolled.y, view.y - 0.01f) << "the roll's end rests on screen";
        if (rolled.height <= view.height) {
            EXPECT_LE(rolled.y + rolled.height, view.y + view.height + 0.01f)
                << "and all of it, when it fits";
        }
        ASSERT_TRUE(host->Press(Sequence));
        EXPECT_FALSE(host->IsActive(Sequence));
        EXPECT_NE(
            host->LabelText(UI::GameScenePaths::SettlementSummary).value_or("").find("《结局：清晨的证人》"),
            std::string::npos);
    }
}

TEST_F(StageTest, UnderReducedMotionTheCreditsStandWholeAndATapSkipsARoll) {
    OpenAt(5, "N05_end_bad", 1080, 2400, true);
    ASSERT_TRUE(host->Press(UI::GameScenePaths::ContinueButton));
    host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds);
    ASSERT_TRUE(host->Press(UI::GameScenePaths::ContinueButton));
    host->StepFrame();
    ASSERT_TRUE(host->Press("GameCanvas/EndingSequence"));
    host->StepFrame();
    const auto* sequence =
        host->Engine().Find("GameCanvas/EndingSequence/EndingController")->GetComponent<UI::EndingSequence>();
    EXPECT_TRUE(sequence->CreditsDone());
    ASSERT_TRUE(host->Press("GameCanvas/EndingSequence"));
    EXPECT_FALSE(host->IsActive("GameCanvas/EndingSequence"));
}

// What moves stops under 减少动效: the frames of a rainy line with headlights are drawn
// anew while it rains, and not at all when nothing may move; the screen darkens as 精神 falls.
TEST_F(StageTest, RainAndLightMoveAndUnderReducedMotionTheScreenStaysStill) {
    for (const bool still : {false, true}) {
        SCOPED_TRACE(still ? "减少动效" : "moving");
        OpenAt(5, "N05_bus", 360, 800, still);                 // heavy rain and headlights at the stop
        ASSERT_TRUE(host->Press(UI::GameScenePaths::TapArea)); // the line complete
        host->StepSeconds(1);
        std::set<std::uint64_t> frames;
        host->StepFrame();
        Engine::SoftwareRenderer::Digest(host->Engine(), 360, 800); // the layout settled
        for (int i = 0; i < 10; ++i) {
            host->StepFrame();
            frames.insert(Engine::SoftwareRenderer::Digest(host->Engine(), 360, 800));
        }
        if (still) {
            EXPECT_EQ(frames.size(), 1u);
        } else {
            EXPECT_GE(frames.size(), 4u) << "about half the frames of 30 a second, at 15";
        }
        const auto* stage = host->Engine().Find("Stage")->GetComponent<UI::SceneStage>();
        EXPECT_EQ(stage->CurrentScene(), "bus_stop");
    }
    EXPECT_EQ(UI::SceneStage::DimmingFor(100), 0);
    EXPECT_EQ(UI::SceneStage::DimmingFor(50), 0);
    EXPECT_LT(UI::SceneStage::DimmingFor(40), UI::SceneStage::DimmingFor(10));
    EXPECT_LE(UI::SceneStage::DimmingFor(0), 100) << "dark, never black";
}

// The ambience's seam: told every change of scene, once, and never a line that stays.
TEST_F(StageTest, TheAmbienceIsToldEachNewSceneOnce) {
    OpenAt(1, "N01_street", 360, 800);
    auto* stage = host->Engine().Find("Stage")->GetComponent<UI::SceneStage>();
    std::vector<std::string> told;
    stage->sceneChanged = [&](std::string_view scene) { told.emplace_back(scene); };
    Systems::Staging staging{"store_door", "", {}};
    stage->Show(staging, std::nullopt, 100);
    stage->Show(staging, std::nullopt, 100);
    staging.scene = "black";
    stage->Show(staging, std::nullopt, 100);
    EXPECT_EQ(told, (std::vector<std::string>{"store_door", "black"}));
    EXPECT_EQ(stage->CurrentScene(), "black");
}

} // namespace
