/*
 * Runs several FontLibrary objects one after another over a single glyph source, to compare what
 * one run draws with what a later run draws once bytes have been stored. KeepingFontSource passes
 * the face lookup on, holds the stored bytes in memory and counts the stores. Each library lives
 * in its own block, so it is destroyed before the count is read or the next library starts, while
 * the source outlives them all.
 */
#include "Engine/Log/Logger.h"
#include "Engine/Text/FontLibrary.h"

#ifdef __EMSCRIPTEN__
#include "Engine/Backends/Posix/FileFontSource.h"
#else
#include "Engine/Backends/Fontconfig/FontconfigFontSource.h"
#endif

#include <gtest/gtest.h>

using namespace Quietwick::Engine;

namespace {

// The installed face, with its glyphs kept in memory instead of a file.
class KeepingFontSource final : public IFontSource {
public:
    bool TryFindChineseFace(FontFace& face, std::string& error) override {
        if (!_installed.TryFindChineseFace(face, error))
            return false;
        // Set only after a successful lookup, so each run sees the same identity whichever face is
        // installed.
        face.identity = "the installed face";
        return true;
    }
    std::vector<std::byte> LoadGlyphs() override { return kept; }
    void StoreGlyphs(const std::vector<std::byte>& bytes) override {
        kept = bytes;
        ++stores;
    }

    std::vector<std::byte> kept;
    int stores{0};

private:
#ifdef __EMSCRIPTEN__
    // No fontconfig in the wasm build: Debian's collection at its path, as the headless
    // platform finds it there.
    FileFontSource _installed{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2};
#else
    FontconfigFontSource _installed;
#endif
};

// Gives one bitmap per character, in order and with repeats; they are copies, so the result
// outlives the library that drew it.
std::vector<GlyphBitmap> Draw(IGlyphSource& glyphs, std::u32string_view text, int size) {
    std::vector<GlyphBitmap> drawn;
    for (char32_t c : text)
        drawn.push_back(glyphs.Glyph(glyphs.GlyphIndex(c), size));
    return drawn;
}

bool Same(const std::vector<GlyphBitmap>& a, const std::vector<GlyphBitmap>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].advance != b[i].advance ||
            a[i].coverage != b[i].coverage)
            return false;
    }
    return true;
}

} // namespace

TEST(FontLibrary, TheGlyphsOfOneRunAreHandedToTheNext) {
    Logger log;
    KeepingFontSource source;
    std::vector<GlyphBitmap> first;
    {
        FontLibrary library(log, source);
        if (!library.HasChineseFont())
            GTEST_SKIP() << "no Chinese face installed";
        first = Draw(library.Glyphs(), U"正在开店", 20);
    }
    ASSERT_EQ(source.stores, 1);
    ASSERT_FALSE(source.kept.empty());
    {
        FontLibrary library(log, source);
        EXPECT_TRUE(Same(Draw(library.Glyphs(), U"正在开店", 20), first));
    }
    EXPECT_EQ(source.stores, 1) << "nothing new was drawn, so nothing is stored again";
    {
        FontLibrary library(log, source);
        // This character is not in the first text, so it needs a second store, which must still
        // hold the earlier four.
        Draw(library.Glyphs(), U"夜", 20);
    }
    EXPECT_EQ(source.stores, 2);
    {
        FontLibrary library(log, source);
        EXPECT_TRUE(Same(Draw(library.Glyphs(), U"正在开店", 20), first));
    }
}
