/*
 * Tests opening fonts, drawing and caching glyphs, and saving drawn glyphs so that a later run can
 * use them without opening the face. Font::TryOpen takes a path or a FontFace, which names a file
 * or holds the font's bytes; SaveGlyphs and Font::FromKept form the round trip for kept glyphs.
 * The tests that draw use whatever Chinese face the machine has and are skipped where there is
 * none, so they compare results with each other or with loose bounds, not with fixed pixels.
 */
#include "Engine/Backends/Headless/HeadlessPlatform.h"
#include "Engine/Text/Font.h"
#include "TemporaryDirectory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace Quietwick::Engine;

TEST(Font, OpeningFailsWithTheReason) {
    std::unique_ptr<Font> font;
    std::string error;
    EXPECT_FALSE(Font::TryOpen("/nonexistent/font.ttf", 0, font, error));
    EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
    EXPECT_EQ(font, nullptr);

    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::string notAFont = directory / "not-a-font.ttf";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the font is opened.
    std::ofstream(notAFont) << "plain text, not a font";
    // Cleared so that the text of the first failure cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(Font::TryOpen(notAFont, 0, font, error));
    EXPECT_FALSE(error.empty());
}

TEST(Font, GlyphsAreRenderedOncePerSizeAndCached) {
    Headless::HeadlessPlatform platform; // the installed face, as on the desktop
    FontFace face;
    std::string error;
    if (!platform.Fonts().TryFindChineseFace(face, error))
        GTEST_SKIP() << error;
    std::unique_ptr<Font> font;
    ASSERT_TRUE(Font::TryOpen(face.path, face.index, font, error)) << error;
    EXPECT_FALSE(Font::TryOpen(face.path, 99, font, error)) << "no such face in the file";

    // Opened again, so that what follows does not depend on what the failed open left in font.
    ASSERT_TRUE(Font::TryOpen(face.path, face.index, font, error)) << error;
    const std::uint32_t index = font->GlyphIndex(U'店');
    // Held by reference while another size is drawn and then read again, so cached glyphs must not
    // move when the cache grows.
    const GlyphBitmap& at32 = font->Glyph(index, 32);
    // Loose bounds for a full-width character at size 32: the advance should be close to 32 and
    // the drawn part well over half of it.
    EXPECT_GT(at32.width, 16);
    EXPECT_GT(at32.advance, 28);
    // The same address means that the glyph came from the cache and was not drawn a second time.
    EXPECT_EQ(&font->Glyph(index, 32), &at32);
    const GlyphBitmap& at64 = font->Glyph(index, 64);
    EXPECT_GT(at64.width, at32.width);
    // Three requests but two entries, since the size is part of the key and the repeated one at 32
    // adds nothing.
    EXPECT_EQ(font->CachedGlyphCount(), 2u);
    const LineMetrics line = font->Line(40);
    EXPECT_GT(line.ascender, 0);
    EXPECT_GT(line.height, 40);
}

TEST(Font, AFaceInMemoryDrawsAsTheSameFaceFromItsFile) {
    Headless::HeadlessPlatform platform;
    FontFace onDisk;
    std::string error;
    if (!platform.Fonts().TryFindChineseFace(onDisk, error))
        GTEST_SKIP() << error;
    std::ifstream in(onDisk.path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(chars.empty());
    FontFace inMemory;
    inMemory.index = onDisk.index;
    inMemory.bytes = std::make_shared<const std::vector<std::byte>>(
        reinterpret_cast<const std::byte*>(chars.data()),
        reinterpret_cast<const std::byte*>(chars.data()) + chars.size());
    chars.clear(); // the font keeps its own copy alive

    std::unique_ptr<Font> fromFile;
    std::unique_ptr<Font> fromMemory;
    ASSERT_TRUE(Font::TryOpen(onDisk, fromFile, error)) << error;
    ASSERT_TRUE(Font::TryOpen(inMemory, fromMemory, error)) << error;
    EXPECT_EQ(fromMemory->FamilyName(), fromFile->FamilyName());
    const std::uint32_t index = fromMemory->GlyphIndex(U'店');
    // Glyph indexes belong to a face, so the same number from both fonts is what allows one index
    // to be used for both below.
    ASSERT_EQ(index, fromFile->GlyphIndex(U'店'));
    const GlyphBitmap& a = fromFile->Glyph(index, 40);
    const GlyphBitmap& b = fromMemory->Glyph(index, 40);
    EXPECT_EQ(b.advance, a.advance);
    EXPECT_EQ(b.coverage, a.coverage);

    FontFace garbage;
    // Sixteen equal bytes are no font. There is no path to name in this case, so the error must
    // say that the font was in memory.
    garbage.bytes = std::make_shared<const std::vector<std::byte>>(16, std::byte{0x42});
    EXPECT_FALSE(Font::TryOpen(garbage, fromMemory, error));
    EXPECT_NE(error.find("a font in memory"), std::string::npos) << error;
}

namespace {

// Compares placement, size and advance as well as the pixels, since a glyph with the right
// coverage can still be drawn in the wrong place.
bool SameGlyph(const GlyphBitmap& a, const GlyphBitmap& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height &&
           a.advance == b.advance && a.coverage == b.coverage;
}

} // namespace

TEST(Font, KeptGlyphsDrawAsTheFaceDrewThemAndTheRestOpensTheFile) {
    Headless::HeadlessPlatform platform;
    FontFace face;
    std::string error;
    if (!platform.Fonts().TryFindChineseFace(face, error))
        GTEST_SKIP() << error;
    std::unique_ptr<Font> drawn;
    ASSERT_TRUE(Font::TryOpen(face, drawn, error)) << error;
    const std::uint32_t shop = drawn->GlyphIndex(U'店');
    const std::uint32_t night = drawn->GlyphIndex(U'夜');
    // The order of these three calls matters: SaveGlyphs below keeps the first two drawn, so the
    // third, 店 at size 20, is left out and later shows what happens to a glyph that was not kept.
    drawn->Glyph(shop, 32);
    drawn->Glyph(night, 20);
    drawn->Glyph(shop, 20);
    const LineMetrics line = drawn->Line(32);
    const std::vector<std::byte> kept = drawn->SaveGlyphs("face one", 2);

    auto font = Font::FromKept(face, "face one", kept);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->CachedGlyphCount(), 2u) << "the first two drawn, as the limit says";
    EXPECT_EQ(font->FamilyName(), drawn->FamilyName());
    // 夜 was looked up before saving, so its index has to be found again from the character.
    EXPECT_EQ(font->GlyphIndex(U'夜'), night);
    EXPECT_EQ(font->Line(32).ascender, line.ascender);
    EXPECT_TRUE(SameGlyph(font->Glyph(shop, 32), drawn->Glyph(shop, 32)));
    EXPECT_TRUE(SameGlyph(font->Glyph(night, 20), drawn->Glyph(night, 20)));
    // Not kept: the face is opened now and draws it as an open face does.
    EXPECT_TRUE(SameGlyph(font->Glyph(shop, 20), drawn->Glyph(shop, 20)));
    // Neither this character nor the line at size 48 was asked for before saving, so both answers
    // have to come from the face itself.
    EXPECT_EQ(font->GlyphIndex(U'便'), drawn->GlyphIndex(U'便'));
    EXPECT_EQ(font->Line(48).height, drawn->Line(48).height);
}

TEST(Font, KeptGlyphsOfAnotherFaceOrDamagedOnesAreRefusedWhole) {
    Headless::HeadlessPlatform platform;
    FontFace face;
    std::string error;
    if (!platform.Fonts().TryFindChineseFace(face, error))
        GTEST_SKIP() << error;
    std::unique_ptr<Font> drawn;
    ASSERT_TRUE(Font::TryOpen(face, drawn, error)) << error;
    drawn->Glyph(drawn->GlyphIndex(U'店'), 32);
    const std::vector<std::byte> kept = drawn->SaveGlyphs("face one", 100);
    // The untouched bytes must be accepted first, or the refusals below would prove nothing.
    ASSERT_NE(Font::FromKept(face, "face one", kept), nullptr);

    EXPECT_EQ(Font::FromKept(face, "face two", kept), nullptr) << "another face";
    EXPECT_EQ(Font::FromKept(face, "face one", {}), nullptr) << "nothing kept";
    // Cut inside the last glyph's coverage, about halfway, and within the first few bytes, so that
    // a check at one place only would not be enough.
    for (std::size_t size : {kept.size() - 1, kept.size() / 2, std::size_t{3}}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Font::FromKept(face, "face one", std::vector<std::byte>(kept.begin(), kept.begin() + size)),
                  nullptr);
    }
    std::vector<std::byte> longer = kept;
    longer.push_back(std::byte{0});
    EXPECT_EQ(Font::FromKept(face, "face one", longer), nullptr) << "bytes after the last glyph";

    // A glyph placed or advanced absurdly far (which would overflow the drawing's sums) is
    // refused as damaged. The last record ends with left, top, advance, width, height and
    // the coverage; the bytes written read huge (or not a number) in either byte order.
    const GlyphBitmap& glyph = drawn->Glyph(drawn->GlyphIndex(U'店'), 32);
    // One byte for each pixel, so the coverage takes width times height bytes.
    const std::size_t coverage = static_cast<std::size_t>(glyph.width) * glyph.height;
    // Counted back from the end, past the coverage, 2 bytes each for height and width, and 4 each
    // for advance, top and left. A glyph of 30 by 30 has 900 bytes of coverage, which puts left
    // 916 bytes before the end. Only one glyph was drawn, so the last record is this one. A change
    // to the record's layout has to be followed here.
    const std::size_t leftAt = kept.size() - coverage - 2 - 2 - 4 - 4 - 4;
    // The three fields of 4 bytes in turn: left, top and advance. Each is damaged alone in a fresh
    // copy, so each needs its own check.
    for (std::size_t at : {leftAt, leftAt + 4, leftAt + 8}) {
        SCOPED_TRACE(at - leftAt);
        std::vector<std::byte> crafted = kept;
        const std::byte bytes[4] = {std::byte{0x7F}, std::byte{0xC0}, std::byte{0x00}, std::byte{0x7F}};
        std::copy(std::begin(bytes), std::end(bytes), crafted.begin() + static_cast<std::ptrdiff_t>(at));
        EXPECT_EQ(Font::FromKept(face, "face one", crafted), nullptr);
    }
}
