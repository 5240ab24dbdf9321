/*
 * Encodes pictures to PNG and decodes them again, then gives the codec input it has to refuse.
 */
#include "Engine/Graphics/PictureCodec.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;

TEST(PictureCodec, PngRoundTripKeepsEveryChannel) {
    ImageRgba8 image(5, 3);
    // Each pixel gets a colour of its own and an alpha from 40 to 240, so swapped rows or a colour
    // changed by its translucency would show in the comparison.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            image.Blend(x, y,
                        Color{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7, 255},
                        static_cast<std::uint8_t>(40 + x * 50));
    }
    std::string error;
    std::vector<std::byte> bytes;
    ASSERT_TRUE(PictureCodec::TryEncodePng(image, bytes, error)) << error;
    ImageRgba8 decoded;
    ASSERT_TRUE(PictureCodec::TryDecode(bytes, decoded, error)) << error;
    EXPECT_EQ(decoded.width, 5);
    EXPECT_EQ(decoded.height, 3);
    EXPECT_EQ(decoded.pixels, image.pixels);
}

TEST(PictureCodec, RefusesWhatItCannotRead) {
    ImageRgba8 image;
    std::string error;
    std::vector<std::byte> encoded;
    // An image without pixels cannot be encoded.
    EXPECT_FALSE(PictureCodec::TryEncodePng(ImageRgba8{}, encoded, error));
    ASSERT_TRUE(PictureCodec::TryEncodePng(ImageRgba8(4, 4, {1, 2, 3, 4}), encoded, error));
    encoded.resize(encoded.size() / 2); // cut short
    EXPECT_FALSE(PictureCodec::TryDecode(encoded, image, error));
    EXPECT_FALSE(error.empty());
    const std::byte text[] = {std::byte{'h'}, std::byte{'i'}};
    EXPECT_FALSE(PictureCodec::TryDecode(text, image, error));
    // Both failed decodes were given this image, so a width of 0 shows that neither wrote a size
    // into it.
    EXPECT_EQ(image.width, 0) << "the target is left alone";
}
