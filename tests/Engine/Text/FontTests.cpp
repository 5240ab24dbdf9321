#include "Engine/Backends/Fontconfig/FontLocator.h"
#include "Engine/Text/Font.h"
#include "TemporaryDirectory.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace Quietwick::Engine;

TEST(Font, OpeningFailsWithTheReason) {
    std::unique_ptr<Font> font;
    std::string error;
    EXPECT_FALSE(Font::TryOpen("/nonexistent/font.ttf", 0, font, error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
    EXPECT_EQ(font, nullptr);

    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::string notAFont = directory / "not-a-font.ttf";
    std::ofstream(notAFont) << "plain text, not a font";
    error.clear();
    EXPECT_FALSE(Font::TryOpen(notAFont, 0, font, error));
    EXPECT_FALSE(error.empty());
}

TEST(Font, GlyphsAreRenderedOncePerSizeAndCached) {
    FontFaceInfo face;
    std::string error;
    if (!FontLocator::TryFindChineseFont(face, error))
        GTEST_SKIP() << error;
    std::unique_ptr<Font> font;
    ASSERT_TRUE(Font::TryOpen(face.path, face.index, font, error)) << error;
    EXPECT_FALSE(Font::TryOpen(face.path, 99, font, error)) << "no such face in the file";

    ASSERT_TRUE(Font::TryOpen(face.path, face.index, font, error)) << error;
    const std::uint32_t index = font->GlyphIndex(U'店');
    const GlyphBitmap& at32 = font->Glyph(index, 32);
    EXPECT_GT(at32.width, 16);
    EXPECT_GT(at32.advance, 28);
    EXPECT_EQ(&font->Glyph(index, 32), &at32);
    const GlyphBitmap& at64 = font->Glyph(index, 64);
    EXPECT_GT(at64.width, at32.width);
    EXPECT_EQ(font->CachedGlyphCount(), 2u);
    const LineMetrics line = font->Line(40);
    EXPECT_GT(line.ascender, 0);
    EXPECT_GT(line.height, 40);
}
