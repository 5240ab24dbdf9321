/*
 * Looks up the Chinese font face with and without a memory file and checks that remembering does
 * not change the answer. A source writes its memory during the first lookup, and a fresh source
 * given the same path must return an equal face. Damaged or outdated memories must lead to a new
 * lookup and a rewritten file. Glyph data is kept in the same folder, once RememberFaceIn has
 * named one.
 */
#include "Engine/Backends/Fontconfig/FontconfigFontSource.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;
using namespace Quietwick::TestSupport;

namespace {

// The identity counts too: a recalled face with the right path and index but another identity is
// not the same face.
bool SameFace(const FontFace& a, const FontFace& b) {
    return a.path == b.path && a.index == b.index && a.identity == b.identity;
}

} // namespace

TEST(FontconfigFontSource, ARememberedFaceIsTheFaceFontconfigGives) {
    TemporaryDirectory directory;
    const std::string memory = directory / FontconfigFontSource::MemoryFileName;
    FontconfigFontSource looking;
    looking.RememberFaceIn(memory);
    FontFace found;
    std::string error;
    if (!looking.TryFindChineseFace(found, error))
        GTEST_SKIP() << error;
    EXPECT_FALSE(found.identity.empty()) << "a remembering source lets its glyphs be kept";
    ASSERT_TRUE(PathExists(memory));

    FontconfigFontSource recalling;
    recalling.RememberFaceIn(memory);
    FontFace recalled;
    ASSERT_TRUE(recalling.TryFindChineseFace(recalled, error)) << error;
    EXPECT_TRUE(SameFace(recalled, found));

    FontconfigFontSource forgetful;
    FontFace plain;
    ASSERT_TRUE(forgetful.TryFindChineseFace(plain, error)) << error;
    EXPECT_EQ(plain.path, found.path);
    EXPECT_TRUE(plain.identity.empty()) << "without a memory nothing is kept";
}

TEST(FontconfigFontSource, AMemoryThatNoLongerFitsIsAskedAgain) {
    TemporaryDirectory directory;
    const std::string memory = directory / FontconfigFontSource::MemoryFileName;
    FontconfigFontSource source;
    source.RememberFaceIn(memory);
    FontFace expected;
    std::string error;
    if (!source.TryFindChineseFace(expected, error))
        GTEST_SKIP() << error;
    const std::string remembered = ReadAll(memory);

    const std::string missingFont = directory / "gone.ttc";
    // Keeps the real first line and the real font path but replaces what lies between, so an
    // existing font file alone must not make a memory acceptable.
    const std::string wrongStamp =
        remembered.substr(0, remembered.find('\n') + 1) + "0:0 0:0 0:0\n2\n" + expected.path + "\n";
    // The last entry is the real memory with just the path changed to a file that was not created.
    const std::string memories[] = {
        "",
        "not a memory\n",
        wrongStamp,
        remembered.substr(0, remembered.rfind(expected.path)) + missingFont + "\n",
    };
    for (const std::string& text : memories) {
        SCOPED_TRACE(text);
        WriteAll(memory, text);
        FontconfigFontSource again;
        again.RememberFaceIn(memory);
        FontFace face;
        ASSERT_TRUE(again.TryFindChineseFace(face, error)) << error;
        EXPECT_TRUE(SameFace(face, expected));
        EXPECT_EQ(ReadAll(memory), remembered) << "the memory is written anew";
    }
}

TEST(FontconfigFontSource, KeepsGlyphsBesideTheMemory) {
    TemporaryDirectory directory;
    FontconfigFontSource source;
    EXPECT_TRUE(source.LoadGlyphs().empty());
    // Without a memory path the bytes are dropped and no error is raised.
    source.StoreGlyphs({std::byte{1}});
    EXPECT_FALSE(PathExists(directory / FontconfigFontSource::GlyphsFileName)) << "nowhere to keep them yet";

    source.RememberFaceIn(directory / FontconfigFontSource::MemoryFileName);
    // The zero byte in the middle would cut the data short if it were handled as text.
    const std::vector<std::byte> glyphs{std::byte{7}, std::byte{0}, std::byte{255}};
    source.StoreGlyphs(glyphs);
    EXPECT_EQ(source.LoadGlyphs(), glyphs);
}
