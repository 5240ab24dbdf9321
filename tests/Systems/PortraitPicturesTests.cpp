#include "Engine/Graphics/PictureCodec.h"
#include "Narrative/NarrativeConfigService.h"
#include "Systems/SceneCatalog.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace Quietwick;
namespace SceneCatalog = Systems::SceneCatalog;

namespace {

constexpr int PortraitWidth = 720;
constexpr int PortraitHeight = 1200;

// The poses the staging map may ask for beside the ids the nights name.
constexpr std::array<std::string_view, 5> PoseVariants{
    "lin_qing_unhooded", "chen_mo_desperate", "zhou_he_grief", "manager_cold", "last_guest_revealed"};

// The title screen's key art and one illustration per archive ending, drawn like scenes.
constexpr std::array<std::string_view, 6> KeyArt{"title",
                                                 "ending_bad_next_clerk",
                                                 "ending_unknown_off_map",
                                                 "ending_route_last_stop",
                                                 "ending_good_morning_witness",
                                                 "ending_hidden_true_last_guest"};

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool TryLoad(const std::string& path, Engine::ImageRgba8& image, std::string& error) {
    const std::optional<std::string> bytes = ReadFile(path);
    if (!bytes) {
        error = "missing " + path;
        return false;
    }
    return Engine::PictureCodec::TryDecode({reinterpret_cast<const std::byte*>(bytes->data()), bytes->size()},
                                           image, error);
}

std::string PortraitPath(std::string_view id) {
    return std::string(QUIETWICK_BUILT_ASSETS_DIR) + "/portraits/" + std::string(id) + ".png";
}

std::string ScenePath(std::string_view id) {
    return std::string(QUIETWICK_BUILT_ASSETS_DIR) + "/" + std::string(SceneCatalog::Folder) + "/" +
           std::string(id) + std::string(SceneCatalog::Extension);
}

// Every portrait id a node of the shipped nights names.
std::set<std::string> PortraitsOfTheNights() {
    std::set<std::string> ids;
    for (int night = 1; night <= 5; ++night) {
        const std::string path =
            std::string(QUIETWICK_ASSETS_DIR) + "/narrative/night" + std::to_string(night) + ".json";
        const std::optional<std::string> json = ReadFile(path);
        EXPECT_TRUE(json.has_value()) << path;
        if (!json)
            continue;
        std::optional<Narrative::NarrativeDatabase> database;
        std::string error;
        EXPECT_TRUE(Narrative::NarrativeConfigService::TryRead(*json, database, error))
            << path << ": " << error;
        if (!database)
            continue;
        for (const std::optional<Narrative::EventNode>& node : database->nodes) {
            if (node && !node->portrait.empty())
                ids.insert(node->portrait);
        }
    }
    return ids;
}

std::uint8_t Alpha(const Engine::ImageRgba8& image, int x, int y) {
    return image.At(x, y).a;
}

int Luma(Engine::Color c) {
    return (2126 * c.r + 7152 * c.g + 722 * c.b) / 10000;
}

double MeanLuma(const Engine::ImageRgba8& image, int top, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width; ++x)
            sum += Luma(image.At(x, y));
    }
    return sum / (static_cast<double>(bottom - top) * image.width);
}

// The raincoat's red (or anything as red and as saturated), on a pixel the eye would see.
bool IsRaincoatRed(Engine::Color c) {
    return c.a >= 128 && c.r >= 150 && c.r - std::max(c.g, c.b) >= 80;
}

} // namespace

TEST(PortraitPictures, TheNightsNameOnlyDrawnPortraits) {
    const std::set<std::string> named = PortraitsOfTheNights();
    ASSERT_FALSE(named.empty());
    for (const std::string& id : named)
        EXPECT_TRUE(ReadFile(PortraitPath(id)).has_value()) << "no picture for the portrait " << id;
}

// Each portrait is a cut-out: it decodes through the engine at its size, nothing of it is
// clipped at the top or the sides, its lower edge fades out to sit behind the dialogue box,
// a solid figure stands in it, and most of the canvas around the figure is see-through, so
// no box or backdrop comes with it into the scene.
TEST(PortraitPictures, EveryPortraitAndPoseIsACutOutFigure) {
    std::set<std::string> ids = PortraitsOfTheNights();
    ids.insert(PoseVariants.begin(), PoseVariants.end());
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        Engine::ImageRgba8 image;
        std::string error;
        ASSERT_TRUE(TryLoad(PortraitPath(id), image, error)) << error;
        ASSERT_EQ(image.width, PortraitWidth);
        ASSERT_EQ(image.height, PortraitHeight);

        int edgeCovered = 0;
        for (int x = 0; x < image.width; ++x)
            edgeCovered += Alpha(image, x, 0) != 0;
        for (int y = 0; y < image.height; ++y)
            edgeCovered += (Alpha(image, 0, y) != 0) + (Alpha(image, image.width - 1, y) != 0);
        EXPECT_EQ(edgeCovered, 0) << "the figure touches the top or a side";

        int bottomAlpha = 0;
        for (int x = 0; x < image.width; ++x)
            bottomAlpha = std::max<int>(bottomAlpha, Alpha(image, x, image.height - 1));
        EXPECT_LE(bottomAlpha, 8) << "the lower edge is cut, not faded";

        int solid = 0;
        int clear = 0;
        for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
            solid += image.pixels[i] >= 250;
            clear += image.pixels[i] == 0;
        }
        const double area = static_cast<double>(image.width) * image.height;
        EXPECT_GE(solid / area, 0.10) << "no figure to speak of";
        EXPECT_GE(clear / area, 0.30) << "a backdrop came with the figure";
    }
}

// Red belongs to 林晴's raincoat alone; in her portraits it is there.
TEST(PortraitPictures, OnlyTheRaincoatIsRed) {
    std::set<std::string> ids = PortraitsOfTheNights();
    ids.insert(PoseVariants.begin(), PoseVariants.end());
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        Engine::ImageRgba8 image;
        std::string error;
        ASSERT_TRUE(TryLoad(PortraitPath(id), image, error)) << error;
        int red = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x)
                red += IsRaincoatRed(image.At(x, y));
        }
        if (id.starts_with("lin_qing"))
            EXPECT_GE(red, image.width * image.height / 10);
        else
            EXPECT_EQ(red, 0);
    }
}

// The key art and the endings fill the screen like the backgrounds: opaque, the tallest
// canvas, dark under the top bar (where the title sits) and quiet under the lower half
// (the menu's buttons, the ending's lines), with the light in between.
TEST(KeyArtPictures, TitleAndEveryEndingAreFullScreenPictures) {
    for (std::string_view id : KeyArt) {
        SCOPED_TRACE(std::string(id));
        Engine::ImageRgba8 image;
        std::string error;
        ASSERT_TRUE(TryLoad(ScenePath(id), image, error)) << error;
        ASSERT_EQ(image.width, SceneCatalog::PictureWidth);
        ASSERT_EQ(image.height, SceneCatalog::PictureHeight);
        bool opaque = true;
        for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4)
            opaque = image.pixels[i] == 255;
        EXPECT_TRUE(opaque);
        EXPECT_LT(MeanLuma(image, 0, 420), 0.12 * 255) << "the title's band is too bright";
        EXPECT_LT(MeanLuma(image, 1500, image.height), 0.20 * 255) << "the lower band is too bright";
        int brightest = 0;
        for (int y = 420; y < 1500; ++y) {
            for (int x = 0; x < image.width; ++x)
                brightest = std::max(brightest, Luma(image.At(x, y)));
        }
        EXPECT_GE(brightest, 200) << "no light source where the picture's subject stands";
    }
}
