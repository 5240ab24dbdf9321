// The game's own executable under SDL's offscreen driver, driven by --input and pictured by
// --screenshot at phone sizes. The pictures are judged by what matters (where the theme's
// faces lie, how tall they are, whether they stay on screen), not by whole-image hashes that
// break with every font change.
#include "Engine/Graphics/Canvas.h"
#include "Engine/Graphics/PictureCodec.h"
#include "TemporaryDirectory.h"
#include "UI/Game/SettlementReceipt.h"
#include "UI/Theme.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Quietwick::Engine::Color;
using Quietwick::Engine::ImageRgba8;
namespace Palette = Quietwick::UI::Theme::Palette;

const std::string Fixtures = QUIETWICK_FIXTURES_DIR;

struct Band {
    int top;    // first row
    int bottom; // one past the last row
    int Height() const { return bottom - top; }
    int Centre() const { return (top + bottom) / 2; }
};

// Runs of rows in which column x has exactly the colour.
std::vector<Band> Bands(const ImageRgba8& image, int x, Color color, int shortest = 4) {
    std::vector<Band> bands;
    int start = -1;
    for (int y = 0; y <= image.height; ++y) {
        const bool match = y < image.height && image.At(x, y) == color;
        if (match && start < 0)
            start = y;
        if (!match && start >= 0) {
            if (y - start >= shortest)
                bands.push_back({start, y});
            start = -1;
        }
    }
    return bands;
}

// Runs of rows in which column x is within `tolerance` of the colour on every channel: a
// translucent panel over a picture.
std::vector<Band> NearBands(const ImageRgba8& image, int x, Color color, int tolerance, int shortest = 4) {
    std::vector<Band> bands;
    int start = -1;
    for (int y = 0; y <= image.height; ++y) {
        const Color c = y < image.height ? image.At(x, y) : Color{};
        const bool match = y < image.height && std::abs(c.r - color.r) <= tolerance &&
                           std::abs(c.g - color.g) <= tolerance && std::abs(c.b - color.b) <= tolerance;
        if (match && start < 0)
            start = y;
        if (!match && start >= 0) {
            if (y - start >= shortest)
                bands.push_back({start, y});
            start = -1;
        }
    }
    return bands;
}

// "Source over" as the renderer blends onto an opaque pixel.
Color Over(Color top, Color under) {
    auto mix = [&](unsigned a, unsigned b) {
        return static_cast<std::uint8_t>((a * top.a + b * (255u - top.a) + 127) / 255);
    };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 255};
}

struct Screen {
    int width;
    int height;
    bool notch;
    // Reference pixels to screen pixels; the canvas is 1080 wide.
    float Scale() const { return static_cast<float>(width) / 1080.0f; }
    float CanvasHeight() const { return Quietwick::Engine::Canvas::ForScreen(width, height).height; }
    std::string Name() const {
        return std::to_string(width) + "x" + std::to_string(height) + (notch ? " notch" : "");
    }
    // The unsafe strips of --safe-area notch: 3% at the top, 2% at the bottom.
    int SafeTop() const { return notch ? static_cast<int>(std::ceil(height * 0.03)) : 0; }
    int SafeBottom() const { return notch ? height - static_cast<int>(std::ceil(height * 0.02)) : height; }
};

struct GameScreenshotTest : testing::Test {
    Quietwick::TestSupport::TemporaryDirectory data;

    GameScreenshotTest() { TutorialSeen(); }

    void TutorialSeen() const {
        std::ofstream(data / "preferences.json")
            << R"({"ints": {"quietwick_tutorial_seen": 1}, "floats": {}})";
    }
    void WriteSave(const std::string& json) const {
        std::filesystem::create_directories(data / "SaveData");
        std::ofstream(data / "SaveData/save.json") << json;
    }
    std::string SavedText() const {
        std::ifstream in(data / "SaveData/save.json");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs the game with the script; returns its exit code.
    int Run(const Screen& screen, const std::string& script, const std::string& shot,
            const std::string& assets = "") const {
        std::ofstream(data / "input.txt") << script;
        std::ostringstream command;
        command << "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '"
                << QUIETWICK_GAME << "' --data-dir '" << data.Path() << "' --window-size " << screen.width
                << "x" << screen.height << " --safe-area " << (screen.notch ? "notch" : "none")
                << " --input '" << (data / "input.txt") << "' --screenshot '" << (data / shot) << "'";
        if (!assets.empty())
            command << " --assets '" << assets << "'";
        command << " 2>&1";
        return std::system(command.str().c_str());
    }
    ImageRgba8 Picture(const std::string& shot) const {
        std::ifstream in(data / shot, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ImageRgba8 image;
        std::string error;
        EXPECT_TRUE(Quietwick::Engine::PictureCodec::TryDecode(std::as_bytes(std::span(bytes)), image, error))
            << error;
        return image;
    }
};

// Into the fixture's five-choice node: the first line finished by a tap, continue, and the
// second line left to reveal itself.
const std::string IntoFiveChoices = "wait 3\n"
                                    "press MainMenuCanvas/SafeArea/Menu/NewGameButton\n"
                                    "wait 5\n"
                                    "tap 540 400\n"
                                    "wait 0.5s\n"
                                    "press GameCanvas/Safe/ContinueButton\n"
                                    "wait 8s\n";

} // namespace

TEST_F(GameScreenshotTest, AFiveChoiceNodeIsWhollyOnScreenAndItsLastChoiceTakesATap) {
    const Screen screens[] = {{360, 800, false}, {540, 960, false}, {1080, 2400, false}, {360, 800, true}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.Name());
        std::filesystem::remove_all(data / "SaveData");
        ASSERT_EQ(Run(screen, IntoFiveChoices, "five.png", Fixtures + "/screens"), 0);
        const ImageRgba8 shot = Picture("five.png");
        ASSERT_EQ(shot.width, screen.width);
        ASSERT_EQ(shot.height, screen.height);

        // Choice faces in a column right of their text and left of the scroll indicator,
        // below the top bar (whose pause button has the same face).
        const int column = static_cast<int>(std::lround(1002 * screen.Scale()));
        std::vector<Band> choices = Bands(shot, column, Palette::Raised, 8);
        std::erase_if(choices, [&](const Band& band) {
            return band.top < screen.SafeTop() + static_cast<int>(184 * screen.Scale());
        });
        ASSERT_EQ(choices.size(), 5u) << "five choice rows, none cut off";
        const float row = 132 * screen.Scale();
        for (const Band& band : choices) {
            EXPECT_NEAR(band.Height(), row, 2.0) << "each a whole thumb's height, row at " << band.top;
            EXPECT_GE(band.top, screen.SafeTop());
            EXPECT_LE(band.bottom, screen.SafeBottom()) << "clear of the gesture bar";
        }
        EXPECT_GE(screen.SafeBottom() - choices.back().bottom, static_cast<int>(30 * screen.Scale()))
            << "the last row keeps a margin from the edge";
        // The dialogue box stands above them, not over them (the scene shows faintly through it).
        const std::vector<Band> box = NearBands(shot, column, Palette::Surface, 6, 8);
        ASSERT_FALSE(box.empty());
        EXPECT_LT(box.back().bottom, choices.front().top);
        // The whole screen is the game's: no bars above or below, the night's dark (or the
        // scene's, under the top bar's scrim) to the edges.
        for (const int y : {0, screen.height - 1}) {
            const Color edge = shot.At(screen.width / 2, y);
            EXPECT_NE(edge, (Color{0, 0, 0, 255})) << "a bar at row " << y;
            EXPECT_LE(std::abs(edge.r - Palette::Night.r) + std::abs(edge.g - Palette::Night.g) +
                          std::abs(edge.b - Palette::Night.b),
                      24)
                << "row " << y;
        }

        // The same run again, and a tap in the middle of the fifth row.
        std::filesystem::remove_all(data / "SaveData");
        const float y = static_cast<float>(choices.back().Centre()) / screen.Scale();
        ASSERT_EQ(Run(screen, IntoFiveChoices + "tap 540 " + std::to_string(y) + "\nwait 3\n", "taken.png",
                      Fixtures + "/screens"),
                  0);
        EXPECT_NE(SavedText().find("\"currentNodeId\": \"N01_after_wait\""), std::string::npos)
            << SavedText();
    }
}

TEST_F(GameScreenshotTest, TheArchiveOf38CluesScrollsToItsEnd) {
    std::string clues;
    {
        // Every clue of the archive, from the save fixture that holds them all.
        std::ifstream in(Fixtures + "/saves/all-clues.json");
        ASSERT_TRUE(in) << "fixture";
        clues = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    WriteSave(clues);
    const Screen screen{360, 800, true};
    const std::string script = "wait 3\n"
                               "press MainMenuCanvas/SafeArea/Menu/ArchiveButton\n"
                               "press MainMenuCanvas/ArchivePanel/SafeArea/Card/CluesTab\n"
                               "wait 2\n"
                               "screenshot " +
                               (data / "top.png") +
                               "\n"
                               "wheel 540 1400 -100\n"
                               "wait 2\n";
    ASSERT_EQ(Run(screen, script, "end.png"), 0);
    const ImageRgba8 top = Picture("top.png");
    const ImageRgba8 end = Picture("end.png");

    // The thin indicator at the page's right edge: at the top first, at the bottom after.
    const Color thumb = Over({255, 255, 255, 110}, Palette::Surface);
    const int column = static_cast<int>(std::lround((1080 - 32 - 48 - 6 - 4) * screen.Scale()));
    const std::vector<Band> before = Bands(top, column, thumb);
    const std::vector<Band> after = Bands(end, column, thumb);
    ASSERT_EQ(before.size(), 1u) << "a list that does not fit shows where it stands";
    ASSERT_EQ(after.size(), 1u);
    // The page ends 48 + 204 reference pixels above the safe area's bottom (card margin,
    // button band), the indicator 6 inside it.
    const float pageEnd = static_cast<float>(screen.SafeBottom()) - (48 + 204 + 6) * screen.Scale();
    EXPECT_NEAR(after[0].bottom, pageEnd, 2.0) << "the view went all the way down";
    EXPECT_GT(after[0].top, before[0].top + 50);
    EXPECT_LT(before[0].bottom, pageEnd - 50) << "from a start at the top";
    // The close button lies below the page's end: the list never runs under it.
    const std::vector<Band> buttons = Bands(end, screen.width / 2, Palette::Raised, 8);
    ASSERT_FALSE(buttons.empty());
    EXPECT_LT(after[0].bottom, buttons.back().top);
    EXPECT_LE(buttons.back().bottom, screen.SafeBottom());
}

TEST_F(GameScreenshotTest, ANewGameOverASaveAsksFirstAndBackClosesTheQuestion) {
    WriteSave(R"({"schemaVersion": 1, "currentNight": 3, "flags": ["game_complete"]})");
    const std::string before = SavedText();
    const Screen screen{540, 960, false};
    const std::string script = "wait 3\n"
                               "press MainMenuCanvas/SafeArea/Menu/NewGameButton\n"
                               "wait 2\n"
                               "screenshot " +
                               (data / "question.png") +
                               "\n"
                               "back\n"
                               "wait 2\n";
    ASSERT_EQ(Run(screen, script, "menu.png"), 0);
    const ImageRgba8 question = Picture("question.png");
    const ImageRgba8 menu = Picture("menu.png");
    // A card in the middle with the two answers, the one that keeps the save in the sign colour.
    const int middle = screen.height / 2;
    EXPECT_EQ(question.At(screen.width / 2, middle), Palette::Surface);
    const std::vector<Band> keep = Bands(question, static_cast<int>(screen.width * 0.75f), Palette::Sign, 8);
    ASSERT_EQ(keep.size(), 1u);
    EXPECT_NEAR(keep[0].Height(), 132 * screen.Scale(), 2.0);
    // The menu beneath is dimmed, then back as it was once the question is closed.
    const int menuButton = static_cast<int>(screen.height * 0.9f);
    EXPECT_NE(question.At(screen.width / 2, menuButton), menu.At(screen.width / 2, menuButton));
    EXPECT_NE(menu.At(screen.width / 2, middle), Palette::Surface);
    EXPECT_EQ(SavedText(), before) << "nothing was started";
}

TEST_F(GameScreenshotTest, TheHistoryShowsTheNightSoFarInRowsAThumbCanTap) {
    std::string script;
    {
        std::ifstream in(std::string(QUIETWICK_SOURCE_DIR) + "/tests/App/history-panel.txt");
        ASSERT_TRUE(in) << "the README's script";
        script = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const Screen screens[] = {{360, 800, true}, {1080, 2400, false}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.Name());
        std::filesystem::remove_all(data / "SaveData");
        ASSERT_EQ(Run(screen, script, "history.png"), 0);
        const ImageRgba8 shot = Picture("history.png");

        // The close button, in the middle column; the rows' faces in a column of their right
        // padding, clear of the ▶ marks and of the indicator's lane.
        const std::vector<Band> buttons = Bands(shot, screen.width / 2, Palette::Raised, 8);
        ASSERT_FALSE(buttons.empty());
        const Band close = buttons.back();
        EXPECT_NEAR(close.Height(), 132 * screen.Scale(), 2.0);
        EXPECT_LE(close.bottom, screen.SafeBottom());
        const int column = static_cast<int>(std::lround((1080 - 32 - 24 - 18 - 16) * screen.Scale()));
        const int pageTop = screen.SafeTop() +
                            static_cast<int>(std::ceil(
                                (Quietwick::UI::Theme::Space::Margin + Quietwick::UI::Theme::CardContentTop) *
                                screen.Scale()));
        std::vector<Band> rows = Bands(shot, column, Palette::Raised, 8);
        std::erase_if(rows, [&](const Band& band) {
            return band.top <= pageTop + 2 || band.top >= close.top; // cut by the page's top; the button
        });
        ASSERT_GE(rows.size(), 3u) << "voiced lines";
        for (const Band& row : rows) {
            EXPECT_GE(row.Height(), 132 * screen.Scale() - 4) << "a line a thumb can tap, row at " << row.top;
            EXPECT_LT(row.bottom, close.top) << "the list never runs under the close button";
        }
        // Opaque over the night: the dialogue beneath does not show through.
        EXPECT_EQ(shot.At(static_cast<int>(40 * screen.Scale()), screen.height / 2), Palette::Surface);
    }
}

// The real game closing a night at phone sizes: the summary printed on the receipt's paper,
// as long as its lines (not the whole view), above the upgrades, and the pick told on it.
TEST_F(GameScreenshotTest, TheSettlementIsTheShiftsReceiptAboveTheUpgrades) {
    for (const Screen& screen : {Screen{360, 800, false}, Screen{540, 1200, true}}) {
        SCOPED_TRACE(screen.Name());
        WriteSave(R"({"schemaVersion": 1, "currentNight": 1, "currentNodeId": "N01_end", "sanity": 70})");
        const std::string script = "wait 3\n"
                                   "press MainMenuCanvas/SafeArea/Menu/ContinueButton\n"
                                   "wait 5\n"
                                   "tap 540 400\n"
                                   "wait 0.5s\n"
                                   "press GameCanvas/Safe/ContinueButton\n"
                                   "wait 1s\n";
        ASSERT_EQ(Run(screen, script, "receipt.png"), 0);
        const ImageRgba8 picture = Picture("receipt.png");
        // Beside the text, at the paper's left margin, only paper shows from its top to its end.
        const int x = static_cast<int>(screen.width * 0.095f);
        const std::vector<Band> paper = Bands(picture, x, Quietwick::UI::SettlementReceipt::Paper, 20);
        ASSERT_EQ(paper.size(), 1u);
        EXPECT_GT(paper[0].Height(), 0.3 * screen.height) << "the receipt's lines";
        EXPECT_LT(paper[0].bottom, static_cast<int>(0.62 * screen.height)) << "ends above the upgrades";
        EXPECT_GE(paper[0].top, screen.SafeTop());
    }
}
