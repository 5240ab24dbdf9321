/*
 * Checks how an image blends and fills its pixels. The blending test changes one pixel of a fresh
 * image per case and reads it back along with its untouched neighbour; the filling test reads back
 * every pixel of images of several sizes, the empty one included.
 */
#include "Engine/Graphics/ImageRgba8.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;

TEST(Image, BlendComposesStraightAlphaOver) {
    struct Case {
        Color background;
        Color color;
        std::uint8_t coverage;
        Color expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {255, 0, 0, 255}, 255, {255, 0, 0, 255}},
        {{0, 0, 0, 0}, {255, 0, 0, 255}, 128, {255, 0, 0, 128}}, // colour kept, coverage to alpha
        {{0, 0, 255, 255}, {255, 0, 0, 255}, 0, {0, 0, 255, 255}},
        {{0, 0, 255, 255}, {255, 0, 0, 255}, 51, {51, 0, 204, 255}},
        {{0, 0, 255, 255}, {255, 0, 0, 128}, 255, {128, 0, 127, 255}},
        {{0, 0, 255, 128}, {255, 0, 0, 128}, 255, {170, 0, 85, 192}},
    };
    // The source's alpha is its own alpha times the coverage. In the last case both sides have
    // 128: the result's alpha is 128 + 128 * 127 / 255, about 192, and its red 255 * 128 / 192 =
    // 170, as colours are stored unmultiplied.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.coverage) << " " << int(c.color.a) << " " << int(c.background.a));
        ImageRgba8 image(2, 1, c.background);
        image.Blend(1, 0, c.color, c.coverage);
        EXPECT_EQ(image.At(1, 0), c.expected);
        EXPECT_EQ(image.At(0, 0), c.background);
    }
    // Blending left of the image or past its last row is ignored, so the one pixel stays
    // transparent.
    ImageRgba8 image(1, 1);
    image.Blend(-1, 0, {255, 255, 255, 255}, 255);
    image.Blend(0, 1, {255, 255, 255, 255}, 255);
    EXPECT_EQ(image.At(0, 0), (Color{0, 0, 0, 0}));
}

TEST(Image, AFilledImageHoldsItsColourEverywhere) {
    for (const Color fill : {Color{0, 0, 0, 0}, Color{1, 2, 3, 4}, Color{255, 255, 255, 255}}) {
        for (const auto& [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{3, 5}, std::pair{17, 9}}) {
            SCOPED_TRACE(testing::Message() << int(fill.r) << " " << w << "x" << h);
            const ImageRgba8 image(w, h, fill);
            ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(w * h * 4));
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(image.At(x, y), fill);
            }
        }
    }
}
