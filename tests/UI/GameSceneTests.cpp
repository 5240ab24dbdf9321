/*
 * Drives the real game scene on a headless host, by taps, presses and stepped time, and judges it
 * by what is laid out, shown and saved. Open builds a host, sets screen and text size, and starts
 * a new game; OpenAt goes on to a fixture node with five choices. Most checks of progress compare
 * currentNodeId in the save on disk, not state held by the controller. Timing matters throughout:
 * a line is revealed gradually, a tap during the reveal finishes it, and a tap right after that is
 * dropped until RevealDebounceSeconds have passed or one tap has been swallowed.
 */
#include "Core/GameStateMarkers.h"
#include "DiskFileSystem.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Input/PointerInput.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/ScrollView.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "SceneTestSupport.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"
#include "UI/Game/GameScene.h"
#include "UI/Game/GameScreenController.h"
#include "UI/Game/TypewriterText.h"
#include "UI/Theme.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace Quietwick;
using Core::GameState;
using Engine::Headless::HeadlessHost;
using Launch::GameLaunchMode;
using Paths = UI::GameScenePaths;

namespace {

struct GameSceneTest : testing::Test {
    TestSupport::TemporaryDirectory data;
    // Built from data, so it must stay declared after it: members are initialized in the order of
    // their declaration.
    std::filesystem::path dataDirectory{data.Path()};
    std::unique_ptr<HeadlessHost> host;

    // Ends the host while the temporary directory it saves into still exists.
    void TearDown() override { host.reset(); }
    // May be called several times in one test: each call replaces the host and starts a new game
    // over the same data directory. The assertion at its end leaves only this function, so a
    // caller carries on after a failed start.
    void Open(std::vector<std::filesystem::path> roots, UI::GameSceneContent content, Engine::RectF safeArea,
              int width = 1080, int height = 2400, bool largeText = false, bool extraLarge = false) {
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = std::move(roots);
        options.dataDirectory = dataDirectory.string();
        host = std::make_unique<HeadlessHost>(options);
        host->Device().SetScreen(width, height, safeArea);
        // Screen size and both text settings are in place before Start, so the scene is built with
        // them from its first frame.
        host->Preferences().SetInt(Systems::GameSettingsService::LargeTextKey, largeText ? 1 : 0);
        host->Preferences().SetInt(Systems::ReaderSettingsService::ExtraLargeTextKey, extraLarge ? 1 : 0);
        Launch::GameBootstrap::InstallStartupHook(host->Engine());
        UI::RegisterGameScene(host->Engine(), std::move(content));
        host->Engine().RegisterScene(std::string(Launch::SceneNames::MainMenu), [](Engine::Scene&) {});
        Launch::GameLaunchContext::SetMode(GameLaunchMode::NewGame);
        ASSERT_TRUE(host->Start(Launch::SceneNames::Game));
    }
    // Loads the save through a fresh SaveService, so a test sees what has reached the disk. A
    // failed load is recorded as a test failure and gives a default GameState, whose node then
    // fails the comparison that follows.
    GameState Saved() const {
        const auto loaded =
            Systems::SaveService((dataDirectory / "SaveData").string(), Engine::DiskFileSystem()).Load();
        EXPECT_TRUE(loaded.Success()) << loaded.Error();
        return loaded.Data().value_or(GameState{});
    }
    std::string FirstClickableChild(const char* path) const {
        return UI::Testing::FirstClickableChild(*host, path);
    }
    // Anchors are fractions of the parent, not pixels, so the expected values do not depend on the
    // canvas size.
    void ExpectFitted(const char* path, Engine::Vector2 min, Engine::Vector2 max) const {
        SCOPED_TRACE(path);
        const auto* rect = host->Engine().Find(path)->GetComponent<Engine::RectTransform>();
        ASSERT_NE(rect, nullptr);
        EXPECT_FLOAT_EQ(rect->AnchorMin().x, min.x);
        EXPECT_FLOAT_EQ(rect->AnchorMin().y, min.y);
        EXPECT_FLOAT_EQ(rect->AnchorMax().x, max.x);
        EXPECT_FLOAT_EQ(rect->AnchorMax().y, max.y);
    }
};

} // namespace

// The safe area starts 48 pixels up and is 2280 high on a 2400 pixel screen: 48 / 2400 = 0.02 for
// the lower anchor and (48 + 2280) / 2400 = 0.97 for the upper one.
TEST_F(GameSceneTest, RootRectanglesFollowTheSafeArea) {
    Open({std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "ui"}, {{"night1"}, "portraits"},
         {0, 48, 1080, 2280});
    ExpectFitted("GameCanvas/Safe", {0, 0.02f}, {1, 0.97f});
    // The pause panel has a safe rectangle of its own, checked once the back key has opened the
    // panel.
    host->PressBackKey();
    host->StepFrame();
    ExpectFitted("GameCanvas/PausePanel/Safe", {0, 0.02f}, {1, 0.97f});
}

// The shipped nights on the real scene: from a new game, always the first choice and the
// first upgrade offered, until an ending leads back to the menu.
TEST_F(GameSceneTest, AWholeRunOfTheShippedNightsReachesAnEnding) {
    Open({QUIETWICK_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR}, {}, {0, 0, 1080, 2400});
    ASSERT_EQ(host->LabelText(Paths::Night), "第 1 夜") << host->LabelText(Paths::Dialogue).value_or("");
    int lastNight = 1;
    int step = 0;
    // The cap of 2000 steps turns a story that loops for ever into a failure; the scene check
    // after the loop tells the two ways out apart.
    for (; step < 2000 && host->Engine().ActiveScene().Name() == Launch::SceneNames::Game; ++step) {
        // Choices take taps only once the (voice-paced) reveal is over.
        for (int frame = 0;
             frame < 900 && host->IsActive(Paths::Choices) && FirstClickableChild(Paths::Choices).empty();
             ++frame) {
            host->StepFrame();
        }
        // This speaker ends the test at once, with the dialogue text as the message, instead of
        // letting the run press on through it.
        ASSERT_NE(host->LabelText(Paths::Speaker), "系统提示")
            << host->LabelText(Paths::Dialogue).value_or("");
        // Asked first, so an open settlement is dealt with before any continue button or choice is
        // looked for.
        if (host->IsActive(Paths::SettlementPanel)) {
            // An empty path means that no upgrade can be clicked; the night is then settled
            // without one.
            if (const std::string upgrade = FirstClickableChild(Paths::Upgrades); !upgrade.empty()) {
                ASSERT_TRUE(host->Press(upgrade));
            }
            ASSERT_TRUE(host->Press(Paths::SettlementContinueButton));
            host->StepFrame();
            // Continuing from a settlement may also leave the game scene, and then there is no
            // next night to compare.
            if (host->Engine().ActiveScene().Name() == Launch::SceneNames::Game) {
                const int night = Saved().currentNight;
                EXPECT_EQ(host->LabelText(Paths::Night), "第 " + std::to_string(night) + " 夜");
                // Strictly greater, so a settlement that led back to the same night would stop the
                // run here. From 1, four settlements bring lastNight to the 5 expected at the end.
                ASSERT_GT(night, lastNight) << "each settled night leads into the next";
                lastNight = night;
            }
        } else if (host->IsActive(Paths::ContinueButton)) {
            ASSERT_TRUE(host->Press(Paths::ContinueButton));
            // A tap that finished a line holds the next one back for a moment.
            host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds);
        } else {
            const std::string choice = FirstClickableChild(Paths::Choices);
            ASSERT_FALSE(choice.empty());
            ASSERT_TRUE(host->Press(choice));
        }
    }
    EXPECT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::MainMenu) << step << " steps";
    const GameState saved = Saved();
    EXPECT_EQ(lastNight, 5);
    // Nights 1 to 4 are closed by a settlement. The fifth finishes through an ending instead,
    // which the game_complete flag and the unlocked endings stand for.
    for (int night = 1; night <= 4; ++night) {
        EXPECT_TRUE(saved.HasFlag(Core::GameStateMarkers::NightCompleteFlag(night))) << night;
    }
    EXPECT_TRUE(saved.HasFlag("game_complete"));
    EXPECT_FALSE(saved.unlockedEndings.empty());
    EXPECT_EQ(saved.equipment.size(), 4u) << "one upgrade after each of the four settled nights";
}

namespace {

const std::filesystem::path ScreensFixture = std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "screens";
// In the order of the rows: index 0 is the first one and index 4, "wait", the last, which the
// scrolling test relies on.
const std::string FiveChoices[] = {"route", "name", "knock", "fare", "wait"};

// Rectangles in reference pixels, as the pointer sees them (arranged first, as it does).
Engine::RectF Rect(HeadlessHost& host, const std::string& path) {
    Engine::Widget::ArrangeAll(host.Engine());
    const Engine::GameObject* object = host.Engine().Find(path);
    EXPECT_NE(object, nullptr) << path;
    // gtest's ASSERT macros cannot be used in a function that returns a value, so a missing object
    // is recorded above and answered with an empty rectangle.
    if (object == nullptr)
        return {};
    return Engine::RectTransform::ScreenRect(*object, Engine::RectTransform::CanvasRect(host.Engine()));
}

// Shared edges count as inside, and the slack absorbs float rounding in the layout.
bool Inside(const Engine::RectF& inner, const Engine::RectF& outer) {
    constexpr float Slack = 0.01f;
    return inner.x >= outer.x - Slack && inner.y >= outer.y - Slack &&
           inner.x + inner.width <= outer.x + outer.width + Slack &&
           inner.y + inner.height <= outer.y + outer.height + Slack;
}

Engine::Vector2 Centre(const Engine::RectF& rect) {
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// The fixture night: a long line, then a node with a long speaker and five long choices.
struct FiveChoiceScene : GameSceneTest {
    // Leaves the scene on the five-choice node with its line still being revealed; a test that
    // needs the choices ready must step time on first. The wait between the tap and the press is
    // needed because input right after a finished line is held back.
    void OpenAt(int width, int height, Engine::RectF safeArea, bool largeText = false,
                bool extraLarge = false) {
        Open({ScreensFixture}, {{"narrative/night1"}, "portraits"}, safeArea, width, height, largeText,
             extraLarge);
        ASSERT_TRUE(host->TapAt(Centre(Rect(*host, Paths::DialogueBox)))) << "the first line, finished";
        host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds);
        ASSERT_TRUE(host->Press(Paths::ContinueButton));
    }
    std::string Choice(const std::string& id) const { return std::string(Paths::Choices) + "/Choice_" + id; }
};

} // namespace

TEST_F(FiveChoiceScene, AllFiveChoicesAreOnScreenInTheSafeAreaAndTakeTheirTaps) {
    struct Case {
        const char* what;
        int width, height;
        Engine::RectF safeArea; // screen pixels, lower-left origin
    };
    // The notched cases keep the same proportions, 2% off the bottom and 3% off the top: 16 / 800
    // and 19.2 / 960 are both 0.02, and 776 / 800 and 931.2 / 960 are both 0.97.
    const Case cases[] = {
        {"360 x 800", 360, 800, {0, 0, 360, 800}},
        {"540 x 960", 540, 960, {0, 0, 540, 960}},
        {"1080 x 2400", 1080, 2400, {0, 0, 1080, 2400}},
        {"360 x 800 with the notch", 360, 800, {0, 16, 360, 760}},
        {"540 x 960 with the notch", 540, 960, {0, 19.2f, 540, 912}},
    };
    for (const Case& c : cases) {
        // The first and the last row are taken in turn, each from a newly opened scene, since a
        // pick leaves the node.
        for (const int pick : {0, 4}) {
            SCOPED_TRACE(std::string(c.what) + ", taking " + FiveChoices[pick]);
            OpenAt(c.width, c.height, c.safeArea);
            const Engine::RectF safe = Rect(*host, Paths::TapArea);
            const Engine::RectF list = Rect(*host, Paths::ChoiceList);
            const Engine::RectF box = Rect(*host, Paths::DialogueBox);
            EXPECT_TRUE(Inside(list, safe));
            // y grows upwards, so list.y is the lower edge of the list; the 0.01 allows for
            // rounding.
            EXPECT_GE(list.y + 0.01f, safe.y + 40) << "clear of the bottom edge";
            // The upper edge of the list may touch the lower edge of the box but not pass it.
            EXPECT_LE(list.y + list.height, box.y) << "below the dialogue box, not over it";
            EXPECT_FALSE(
                host->Engine().Find(Paths::ChoiceList)->GetComponent<Engine::ScrollView>()->CanScroll())
                << "five rows fit without scrolling";
            host->StepSeconds(10); // the line's reveal ends by itself
            for (const std::string& id : FiveChoices) {
                SCOPED_TRACE(id);
                const Engine::RectF rect = Rect(*host, Choice(id));
                EXPECT_GE(rect.height, 132) << "a thumb's height";
                EXPECT_TRUE(Inside(rect, list)) << "fully visible, nothing clipped";
                // Compares the object that was hit with the button itself, so anything lying over
                // the middle of a row would show up here.
                EXPECT_EQ(Engine::PointerInput::HitTest(host->Engine(), Centre(rect)),
                          host->Engine().Find(Choice(id)));
            }
            ASSERT_TRUE(host->TapAt(Centre(Rect(*host, Choice(FiveChoices[pick])))));
            // Read without stepping a frame: the tap itself must have moved the story and written
            // the save.
            EXPECT_EQ(Saved().currentNodeId, "N01_after_" + FiveChoices[pick]);
        }
    }
}

TEST_F(FiveChoiceScene, ChoicesThatCannotFitScrollAndTheLastOneCanBeReachedAndTaken) {
    // Large text on a short screen with deep insets: the box grows, the list cannot.
    OpenAt(1080, 1920, {0, 240, 1080, 1440}, true);
    host->StepSeconds(10);
    auto* scroll = host->Engine().Find(Paths::ChoiceList)->GetComponent<Engine::ScrollView>();
    ASSERT_TRUE(scroll->CanScroll());
    const Engine::RectF list = Rect(*host, Paths::ChoiceList);
    EXPECT_GE(list.height, 132) << "at least one row always shows";
    EXPECT_FALSE(Inside(Rect(*host, Choice("wait")), list)) << "the last row starts out of view";
    // The result of this tap is not checked, as something else may lie at that point; what matters
    // is that the node stays the same.
    host->TapAt(Centre(Rect(*host, Choice("wait"))));
    EXPECT_EQ(Saved().currentNodeId, "N01_five") << "a row out of view takes no tap";

    // A drag up brings it in; then it takes its tap.
    host->Pointer().Down(host->Engine(), {540, list.y + 20});
    host->StepFrame();
    host->Pointer().Move(host->Engine(), {540, list.y + 20 + 1000});
    host->Pointer().Up(host->Engine(), {540, list.y + 20 + 1000});
    host->StepSeconds(1);
    EXPECT_FLOAT_EQ(scroll->Offset(), scroll->MaxOffset());
    // Measured again, because scrolling has moved the row since the earlier tap.
    const Engine::RectF last = Rect(*host, Choice("wait"));
    EXPECT_TRUE(Inside(last, Rect(*host, Paths::ChoiceList)));
    ASSERT_TRUE(host->TapAt(Centre(last)));
    EXPECT_EQ(Saved().currentNodeId, "N01_after_wait");
}

TEST_F(FiveChoiceScene, ATapAnywhereFinishesTheRevealOnAChoiceNodeButNeverPicksOrAdvances) {
    OpenAt(1080, 2400, {0, 0, 1080, 2400});
    ASSERT_NE(host->LabelVisibleText(Paths::Dialogue), host->LabelText(Paths::Dialogue)) << "still revealing";
    EXPECT_FALSE(host->IsActive(Paths::LineMarker));
    // Accepting taps and looking ready are separate things: during the reveal the button is
    // clickable, yet its look says waiting.
    const auto* look = host->Engine().Find(Choice("route"))->GetComponent<UI::Theme::ButtonLook>();
    EXPECT_TRUE(host->IsClickable(Choice("route"))) << "a choice takes a tap while its line appears";
    EXPECT_TRUE(look->Waiting());

    // The portrait's area is no control: a tap there finishes the line at once.
    EXPECT_TRUE(host->TapAt({540, 2000}));
    EXPECT_EQ(host->LabelVisibleText(Paths::Dialogue), host->LabelText(Paths::Dialogue));
    // The look of the buttons is checked after a frame, whereas the full text above is there as
    // soon as the tap returns.
    host->StepFrame();
    EXPECT_FALSE(look->Waiting()) << "the choices show ready";
    // A second tap of the same double tap, on a choice, picks nothing.
    EXPECT_TRUE(host->TapAt(Centre(Rect(*host, Choice("route")))));
    EXPECT_EQ(Saved().currentNodeId, "N01_five");
    EXPECT_TRUE(host->IsActive(Paths::LineMarker)) << "the finished line is marked";

    // Later taps outside the choices leave the node as it is: a choice node waits for a choice.
    for (const Engine::Vector2 point :
         {Centre(Rect(*host, Paths::DialogueBox)), Engine::Vector2{540, 2000}}) {
        host->TapAt(point);
        // The second's wait gives an advance wrongly started by the tap time to show before the
        // save is read.
        host->StepSeconds(1);
        EXPECT_EQ(Saved().currentNodeId, "N01_five");
        EXPECT_TRUE(host->IsActive(Paths::Choices));
    }
}

// The tap on a choice while its line appears finishes the line (it does not pick); one tap
// right after is dropped as the second half of a double tap, and the next one, however soon,
// picks.
TEST_F(FiveChoiceScene, ATapOnAChoiceFinishesItsLineAndADeliberateSecondTapPicks) {
    OpenAt(360, 800, {0, 0, 360, 800});
    ASSERT_TRUE(host->TapAt(Centre(Rect(*host, Choice("route")))));
    EXPECT_EQ(host->LabelVisibleText(Paths::Dialogue), host->LabelText(Paths::Dialogue));
    EXPECT_EQ(Saved().currentNodeId, "N01_five") << "the first tap only finishes the line";
    // Puts the next tap in a frame of its own while staying well inside the debounce time.
    host->StepFrame();
    ASSERT_TRUE(host->TapAt(Centre(Rect(*host, Choice("route")))));
    EXPECT_EQ(Saved().currentNodeId, "N01_five") << "the double tap's second half";
    host->StepFrame();
    // Only one tap is swallowed after a finished line: this third one comes a single frame later,
    // with no RevealDebounceSeconds of waiting, and must pick.
    ASSERT_TRUE(host->TapAt(Centre(Rect(*host, Choice("route")))));
    EXPECT_NE(Saved().currentNodeId, "N01_five") << "a deliberate tap, within the moment, picks";
}

// 特大 reaches every text a player reads on the night: the choices, the toast and the meters
// as well as the dialogue; a choice of two lines gets a row tall enough to hold them clear of
// its edges, and the meters keep to their line.
TEST_F(FiveChoiceScene, TheLargestTextSizeReachesChoicesToastAndMeters) {
    // Both size settings are on, and the sizes below show that the extra large one wins.
    OpenAt(360, 800, {0, 0, 360, 800}, true, true);
    host->StepFrame();
    EXPECT_EQ(host->LabelFontSize(Paths::Dialogue), UI::Theme::Type::BodyExtraLarge);
    EXPECT_EQ(host->LabelFontSize(Paths::ToastText), UI::Theme::Type::CaptionExtraLarge);
    const auto* stats = host->Engine().Find(Paths::Stats)->GetComponent<Engine::Label>();
    // The meters need only be larger than the normal caption, not a fixed size, because they also
    // have to fit the width of their line.
    EXPECT_GT(stats->FontSize(), UI::Theme::Type::Caption);
    EXPECT_LE(stats->PreferredWidth(), Rect(*host, Paths::Stats).width) << "the meters fit their line";
    bool twoLines = false;
    for (const std::string& id : FiveChoices) {
        SCOPED_TRACE(id);
        const std::string label = Choice(id) + "/Label";
        EXPECT_EQ(host->LabelFontSize(label), UI::Theme::Type::BodyExtraLarge);
        const auto* text = host->Engine().Find(label)->GetComponent<Engine::Label>();
        const Engine::RectF row = Rect(*host, Choice(id));
        // 24 pixels are kept above and below the text. A label 84 high needs 84 + 48 = 132, the
        // minimum row height, so any taller label must make its row grow.
        EXPECT_GE(row.height, text->PreferredHeight() + 2 * 24) << "its lines clear of the edges";
        EXPECT_GE(row.height, 132.0f);
        // Remembers whether some label wrapped; without one, the row height checks would never
        // have met the two-line case.
        twoLines = twoLines || text->Layout().lines.size() > 1;
    }
    EXPECT_TRUE(twoLines) << "the fixture has a choice of two lines at this size";
}

TEST_F(FiveChoiceScene, ATapOnALineWithoutChoicesFinishesItAndTheNextOneGoesOn) {
    // Open is used directly because OpenAt would already have passed the line under test, which
    // has no choices.
    Open({ScreensFixture}, {{"narrative/night1"}, "portraits"}, {0, 0, 1080, 2400});
    EXPECT_TRUE(host->TapAt(Centre(Rect(*host, Paths::DialogueBox))));
    EXPECT_EQ(host->LabelVisibleText(Paths::Dialogue), host->LabelText(Paths::Dialogue));
    // Comes at once after the tap that finished the line, so it must not advance.
    host->TapAt(Centre(Rect(*host, Paths::DialogueBox)));
    EXPECT_EQ(Saved().currentNodeId, "N01_start") << "not within the moment after finishing";
    host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds);
    host->TapAt(Centre(Rect(*host, Paths::DialogueBox)));
    EXPECT_EQ(Saved().currentNodeId, "N01_five");
}

TEST_F(FiveChoiceScene, TheSpeakerPlateFitsItsNameAndTheToastTellsWhatChanged) {
    OpenAt(360, 800, {0, 0, 360, 800});
    auto* speaker = host->Engine().Find(Paths::Speaker)->GetComponent<Engine::Label>();
    // A hard assertion, since the width checks that follow mean little for any other, shorter
    // name.
    ASSERT_EQ(speaker->Text(), "隐藏结局：最后的乘客名单");
    const Engine::RectF plate = Rect(*host, Paths::SpeakerPlate);
    const Engine::RectF text = Rect(*host, Paths::Speaker);
    EXPECT_GE(text.width, speaker->PreferredWidth()) << "the name fits on one line";
    EXPECT_EQ(speaker->Layout().lines.size(), 1u);
    EXPECT_TRUE(Inside(plate, Rect(*host, Paths::TapArea)));
    EXPECT_GE(speaker->FontSize(), 36);

    // The step into the node found a clue and moved a meter: told where the player reads,
    // just above the dialogue box, a rise of 异常 in the warning colour, for as long as its
    // two lines take to read.
    host->StepFrame();
    EXPECT_TRUE(host->IsActive(Paths::Toast));
    // The label's text includes its colour tags; the visible text compared next is the same
    // without them.
    EXPECT_EQ(host->LabelText(Paths::ToastText),
              "发现线索：车票背面的手写终点\n<color=#F08070>异常 +5</color>");
    EXPECT_EQ(host->LabelVisibleText(Paths::ToastText), "发现线索：车票背面的手写终点\n异常 +5");
    const Engine::RectF toast = Rect(*host, Paths::Toast);
    const Engine::RectF box = Rect(*host, Paths::DialogueBox);
    const Engine::RectF switches = Rect(*host, Paths::AutoButton);
    EXPECT_GE(toast.y, switches.y + switches.height) << "above the box and its switches (y up)";
    // The gap is measured from the box, so the row of switches between box and toast counts
    // towards the 220.
    EXPECT_LT(toast.y - (box.y + box.height), 220.0f) << "and close to them";
    EXPECT_EQ(host->Engine().Find(Paths::ToastText)->GetComponent<Engine::Label>()->Layout().lines.size(), 2u)
        << "a line each, none broken";
    const auto* toastText = host->Engine().Find(Paths::ToastText)->GetComponent<Engine::Label>();
    EXPECT_LE(toastText->PreferredHeight(), Rect(*host, Paths::ToastText).height + 0.5f) << "nothing clipped";
    // Brackets the display time: the toast is still up at ToastSeconds + 0.1, and gone once two
    // more ToastSecondsPerLine have passed, one for each of its lines.
    host->StepSeconds(UI::GameScreenController::ToastSeconds + 0.1);
    EXPECT_TRUE(host->IsActive(Paths::Toast)) << "two lines take longer to read";
    host->StepSeconds(2 * UI::GameScreenController::ToastSecondsPerLine);
    EXPECT_FALSE(host->IsActive(Paths::Toast));
}

TEST_F(FiveChoiceScene, WhatAPlayerReadsAndTapsIsLargeEnough) {
    OpenAt(360, 800, {0, 0, 360, 800});
    host->StepSeconds(10);
    // Compared with an empty list rather than by its size, so a failure prints the entries found
    // too small.
    EXPECT_EQ(UI::Testing::TooSmallForAPhone(*host), std::vector<std::string>{});
    for (const char* label : {Paths::Dialogue, Paths::Speaker, Paths::Stats, Paths::Night}) {
        // A label that is missing counts as size 0 and fails.
        EXPECT_GE(host->LabelFontSize(label).value_or(0), 36) << label;
    }
    // Nothing in this test opens the pause, quit or settlement panels; their buttons are measured
    // all the same.
    for (const char* tap :
         {Paths::PauseButton, Paths::ResumeButton, Paths::MenuButton, Paths::QuitButton,
          Paths::ConfirmQuitButton, Paths::CancelQuitButton, Paths::SettlementContinueButton}) {
        EXPECT_GE(Rect(*host, tap).height, 132) << tap;
    }
}

TEST_F(FiveChoiceScene, ALineLongerThanTheTallestBoxScrollsInsideItFollowingTheReveal) {
    Open({ScreensFixture}, {{"narrative/night1"}, "portraits"}, {0, 0, 360, 800}, 360, 800);
    std::string story;
    // Sixteen copies of a 27-character sentence, 432 characters, more than the tallest box can
    // show at once.
    for (int i = 0; i < 16; ++i)
        story += "店里的灯一盏一盏地暗下去，只剩收银台上方那一根还亮着。";
    // Plays the text on the typewriter directly, so the fixture story needs no line this long.
    host->Engine().FindFirst<UI::TypewriterText>()->Play(story);
    auto* view = host->Engine().Find(Paths::DialogueView)->GetComponent<Engine::ScrollView>();
    auto* label = host->Engine().Find(Paths::Dialogue)->GetComponent<Engine::Label>();
    host->StepFrame();
    // True after a single frame, long before the text is revealed: what can be scrolled depends on
    // the whole line, not on the part shown so far.
    ASSERT_TRUE(view->CanScroll());
    EXPECT_EQ(view->Offset(), 0) << "it starts at its first line";
    const Engine::RectF box = Rect(*host, Paths::DialogueBox);
    EXPECT_LE(box.height, 640 + 0.01f) << "the box stops growing";
    // The safe area starts at y 0 here, so its height is also its upper edge, and 184 is what the
    // top bar keeps.
    EXPECT_LE(box.y + box.height, Rect(*host, Paths::TapArea).height - 184) << "below the top bar";

    host->StepSeconds(6);
    // The next checks hold only during the reveal, so the test stops here if the line has already
    // ended.
    ASSERT_TRUE(host->Engine().FindFirst<UI::TypewriterText>()->IsPlaying());
    EXPECT_GT(view->Offset(), 0) << "the view has followed the reveal down";
    // With 900 of text revealed and a viewport of 600, for example, the offset would have to be
    // 300, give or take 1.
    EXPECT_NEAR(label->VisibleHeight() - view->Offset(), view->ViewportHeight(), 1.0)
        << "the newest line sits at the bottom of the box";
    // Time enough for the rest of the line. Scrolling to the top after that must last, whereas
    // during the reveal the view would follow the text down again.
    host->StepSeconds(30);
    view->ScrollToTop();
    host->StepFrame();
    EXPECT_EQ(view->Offset(), 0) << "a finished line stays where the player scrolls it";
}

// The scene's buttons and the spawned choice buttons outlive the controller they call:
// once it is destroyed, a tap reaches nothing.
TEST_F(GameSceneTest, TapsDoNothingOnceTheControllerIsDestroyed) {
    Open({std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "ui"}, {{"night1"}, "portraits"},
         {0, 0, 1080, 2400});
    // Goes through the lines before the first choices, with at most four presses so that a changed
    // fixture cannot loop here.
    for (int press = 0; press < 4 && !host->IsActive(Paths::Choices); ++press) {
        ASSERT_TRUE(host->Press(Paths::ContinueButton));
        host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds); // past a finished line's hold
    }
    std::string choice;
    // The choices may be active before one can be clicked, so frames are stepped until a path is
    // found.
    for (int frame = 0; frame < 900 && choice.empty(); ++frame) {
        host->StepFrame();
        choice = FirstClickableChild(Paths::Choices);
    }
    ASSERT_FALSE(choice.empty());
    // Taken before the controller goes, as the whole state is compared at the end and not just the
    // node.
    const GameState before = Saved();
    ASSERT_EQ(before.currentNodeId, "N01_guest");

    host->Engine().Find(Paths::Controller)->Destroy();
    // A frame runs before the taps, so any destruction put off to the end of a frame is done by
    // then.
    host->StepFrame();
    // Whether these presses land on anything is left open; what counts is that no panel opens and
    // the save stays equal.
    host->Press(choice);
    host->Press(Paths::PauseButton);
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::PausePanel));
    EXPECT_EQ(Saved(), before);
}
