/*
 * Checks the choice of a simplified Chinese font in two steps. The first test feeds hand-made face
 * lists to the pure choosing function, so it needs no installed fonts. The second asks the real
 * system for a face, opens it by path and index, and compares what was opened with what was
 * promised, because a wrong index in a collection would still open a valid font.
 */
#include "Engine/Backends/Fontconfig/FontLocator.h"
#include "Engine/Text/Font.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;

TEST(FontLocator, ChoosesTheSimplifiedChineseFaceByName) {
    // The three regional faces share one path, so only the index tells them apart; an answer with
    // the right file but the wrong index must fail.
    const FontFaceInfo japanese{
        "/f/NotoSansCJK-Regular.ttc", 0, {"Noto Sans CJK JP", "Noto Sans CJK JP Regular"}, "Regular"};
    const FontFaceInfo korean{"/f/NotoSansCJK-Regular.ttc", 1, {"Noto Sans CJK KR"}, "Regular"};
    const FontFaceInfo simplified{
        "/f/NotoSansCJK-Regular.ttc", 2, {"Noto Sans CJK SC", "Noto Sans CJK SC Regular"}, "Regular"};
    const FontFaceInfo simplifiedBold{"/f/NotoSansCJK-Bold.ttc", 2, {"Noto Sans CJK SC"}, "Bold"};
    const FontFaceInfo microHei{"/f/wqy-microhei.ttc", 0, {"WenQuanYi Micro Hei", "文泉驿微米黑"}, "Regular"};
    const FontFaceInfo microHeiMono{"/f/wqy-microhei.ttc", 1, {"WenQuanYi Micro Hei Mono"}, "Regular"};
    const FontFaceInfo zenHei{"/f/wqy-zenhei.ttc", 0, {"WenQuanYi Zen Hei"}, "Regular"};

    struct Case {
        const char* name;
        std::vector<FontFaceInfo> candidates;
        std::optional<std::pair<std::string, int>> expected;
    };
    const Case cases[] = {
        {"collection order does not matter",
         {japanese, korean, simplifiedBold, simplified},
         std::pair{simplified.path, 2}},
        {"Noto before WenQuanYi", {microHei, simplified}, std::pair{simplified.path, 2}},
        {"bold only when nothing else", {simplifiedBold, japanese}, std::pair{simplifiedBold.path, 2}},
        {"the proportional face, not the mono one", {microHeiMono, microHei}, std::pair{microHei.path, 0}},
        {"Micro Hei before Zen Hei", {zenHei, microHei}, std::pair{microHei.path, 0}},
        {"Zen Hei alone", {zenHei}, std::pair{zenHei.path, 0}},
        {"a Japanese face is never taken", {japanese, korean}, std::nullopt},
        {"nothing installed", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto chosen = FontLocator::ChooseSimplifiedChinese(c.candidates);
        // Must stop here on a mismatch, because the expected pair is read below whenever a face
        // was chosen.
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (chosen) {
            EXPECT_EQ(chosen->path, c.expected->first);
            EXPECT_EQ(chosen->index, c.expected->second);
        }
    }
}

TEST(FontLocator, FindsAndOpensTheInstalledSimplifiedChineseFace) {
    FontFaceInfo face;
    std::string error;
    // A machine without such a font skips the test, but only after the message is checked for the
    // name of the package that would help.
    if (!FontLocator::TryFindChineseFont(face, error)) {
        EXPECT_NE(error.find("fonts-noto-cjk"), std::string::npos) << error;
        GTEST_SKIP() << error;
    }
    std::unique_ptr<Font> font;
    ASSERT_TRUE(Font::TryOpen(face.path, face.index, font, error)) << error;
    // The face FreeType opens at that index is the one fontconfig named.
    EXPECT_NE(std::find(face.families.begin(), face.families.end(), font->FamilyName()), face.families.end())
        << font->FamilyName();
    if (face.path.find("NotoSansCJK") != std::string::npos) {
        EXPECT_EQ(font->FamilyName(), "Noto Sans CJK SC");
        // The Japanese face of the same collection has its own glyph for 骨 (a form that
        // differs between the two), so the chosen face is not the collection's default one.
        std::unique_ptr<Font> japanese;
        ASSERT_TRUE(Font::TryOpen(face.path, 0, japanese, error)) << error;
        ASSERT_NE(japanese->FamilyName(), font->FamilyName());
        // Both glyphs are rendered at the same size, so a difference in coverage is one of shape
        // and not of scale.
        EXPECT_NE(japanese->Glyph(japanese->GlyphIndex(U'骨'), 48).coverage,
                  font->Glyph(font->GlyphIndex(U'骨'), 48).coverage);
    }
    // Glyph index 0 stands for a missing glyph in FreeType, so both the character and the full
    // stop must map to something else.
    EXPECT_NE(font->GlyphIndex(U'夜'), 0u);
    EXPECT_NE(font->GlyphIndex(U'。'), 0u);
}
