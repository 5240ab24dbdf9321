/*
 * Checks the scene id list and the built picture files behind it. One test works on the ids alone;
 * the others read files below QUIETWICK_BUILT_ASSETS_DIR, so the pictures must be built before
 * they run. TryLoad turns an id into a decoded RGBA image, Lumas reduces a band of its rows to
 * brightness values, and Mean and Percentile condense those into the numbers that the tests hold
 * against limits.
 */
#include "Engine/Graphics/PictureCodec.h"
#include "Systems/SceneCatalog.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace Quietwick;
namespace SceneCatalog = Systems::SceneCatalog;

namespace {

std::string PicturePath(std::string_view id) {
    return std::string(QUIETWICK_BUILT_ASSETS_DIR) + "/" + std::string(SceneCatalog::Folder) + "/" +
           std::string(id) + std::string(SceneCatalog::Extension);
}

// Both failures return false with a text in error: a file that cannot be opened is named by its
// path here, a decoding fault is left to TryDecode to word.
bool TryLoad(std::string_view id, Engine::ImageRgba8& image, std::string& error) {
    std::ifstream file(PicturePath(id), std::ios::binary);
    if (!file) {
        error = "missing " + PicturePath(id);
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> chars((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const std::byte*>(chars.data());
    return Engine::PictureCodec::TryDecode({bytes, chars.size()}, image, error);
}

// Luma (0..255) of each pixel in rows [top, bottom).
std::vector<int> Lumas(const Engine::ImageRgba8& image, int top, int bottom) {
    std::vector<int> lumas;
    lumas.reserve(static_cast<std::size_t>((bottom - top) * image.width));
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Engine::Color c = image.At(x, y);
            // The weights add up to 10000, so white stays exactly 255. The division truncates:
            // pure green gives 7152 * 255 / 10000 = 182.
            lumas.push_back((2126 * c.r + 7152 * c.g + 722 * c.b) / 10000);
        }
    }
    return lumas;
}

double Mean(const std::vector<int>& values) {
    double sum = 0;
    for (int v : values)
        sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// Takes its own copy because nth_element reorders it. The list must not be empty and share must
// lie in 0..1; the index is truncated, so 1000 values at 0.01 pick index 9.
int Percentile(std::vector<int> values, double share) {
    const auto at =
        values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace

TEST(SceneCatalog, IdsAreUniqueAndBlackIsNoPicture) {
    std::vector<std::string_view> ids(SceneCatalog::Backgrounds.begin(), SceneCatalog::Backgrounds.end());
    std::sort(ids.begin(), ids.end());
    // Sorting has put equal ids side by side, so a single pass over neighbours finds a duplicate.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_TRUE(SceneCatalog::IsScene(SceneCatalog::Black));
    EXPECT_FALSE(SceneCatalog::IsBackground(SceneCatalog::Black));
    EXPECT_TRUE(SceneCatalog::IsScene("store_counter"));
    // Ids match by exact case.
    EXPECT_FALSE(SceneCatalog::IsScene("Store_Counter"));
    EXPECT_FALSE(SceneCatalog::IsScene(""));
}

// Every background is built, decodes through the engine, is opaque, has the size the
// screens crop from, is a picture rather than a flat fill, and keeps the bands the screen
// covers dark: the top bar's and the dialogue box's.
TEST(ScenePictures, EveryBackgroundIsAFinishedPictureOfItsSize) {
    for (std::string_view id : SceneCatalog::Backgrounds) {
        SCOPED_TRACE(std::string(id));
        Engine::ImageRgba8 image;
        std::string error;
        ASSERT_TRUE(TryLoad(id, image, error)) << error;
        // These stop the test rather than go on, because the bands below read fixed rows up to
        // 1500 and beyond.
        ASSERT_EQ(image.width, SceneCatalog::PictureWidth);
        ASSERT_EQ(image.height, SceneCatalog::PictureHeight);
        bool opaque = true;
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
        for (std::size_t i = 3; i < image.pixels.size() && opaque; i += 4)
            opaque = image.pixels[i] == 255;
        EXPECT_TRUE(opaque);

        const std::vector<int> whole = Lumas(image, 0, image.height);
        // Measured between the 1st and 99th percentiles, so a few stray pixels cannot pass for
        // contrast.
        EXPECT_GE(Percentile(whole, 0.99) - Percentile(whole, 0.01), 60) << "too flat";
        std::vector<int> distinct = whole;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_GE(distinct.size(), 24u) << "too few tones";
        // The subject zone holds the light.
        EXPECT_GE(Percentile(Lumas(image, 420, 1500), 0.999), 120) << "no light source in the subject zone";
        // The limit is 30.6 here and 51 for the dialogue box's band.
        EXPECT_LT(Mean(Lumas(image, 0, 420)), 0.12 * 255) << "the top bar's band is too bright";
        EXPECT_LT(Mean(Lumas(image, 1500, image.height)), 0.20 * 255)
            << "the dialogue box's band is too bright";
    }
}

TEST(ScenePictures, DarkVariantsAreDarkerThanTheirLitScene) {
    struct Pair {
        std::string_view dark;
        std::string_view lit;
    };
    for (const Pair& pair :
         {Pair{"store_counter_dark", "store_counter"}, Pair{"store_aisle_dark", "store_aisle"}}) {
        SCOPED_TRACE(std::string(pair.dark));
        Engine::ImageRgba8 dark;
        Engine::ImageRgba8 lit;
        std::string error;
        ASSERT_TRUE(TryLoad(pair.dark, dark, error)) << error;
        ASSERT_TRUE(TryLoad(pair.lit, lit, error)) << error;
        // Compares whole-picture means: a lit scene averaging 50 needs a dark variant below 35.
        EXPECT_LT(Mean(Lumas(dark, 0, dark.height)), 0.7 * Mean(Lumas(lit, 0, lit.height)));
    }
}
