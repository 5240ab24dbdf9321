/*
 * Checks how FontconfigFontSource remembers the Chinese face it found, and glyph data beside it,
 * in files. Each test points a source at a memory file in its own temporary directory with
 * RememberFaceIn, looks up the face, and then often starts a second source on the same files to
 * see what it makes of them. What the machine's fonts give is the reference, so the tests that
 * need a face skip where none is found.
 */
#include "Engine/Backends/Fontconfig/FontconfigFontSource.h"
#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quietwick::Engine;
using namespace Quietwick::TestSupport;

namespace {

// The identity counts too, so a face found without a memory, whose identity is empty, is not the
// same as a remembered one with the same path.
bool SameFace(const FontFace& a, const FontFace& b) {
    return a.path == b.path && a.index == b.index && a.identity == b.identity;
}

} // namespace

TEST(FontconfigFontSource, ARememberedFaceIsTheFaceFontconfigGives) {
    TemporaryDirectory directory;
    const std::string memory = directory / FontconfigFontSource::MemoryFileName;
    FontconfigFontSource looking;
    // Has to come before the lookup: the lookup is what writes the memory file.
    looking.RememberFaceIn(memory, std::make_shared<PosixFileSystem>());
    FontFace found;
    std::string error;
    if (!looking.TryFindChineseFace(found, error))
        GTEST_SKIP() << error;
    EXPECT_FALSE(found.identity.empty()) << "a remembering source lets its glyphs be kept";
    ASSERT_TRUE(PathExists(memory));

    // A new source on the same file, so the face cannot come from state held in the first object.
    FontconfigFontSource recalling;
    recalling.RememberFaceIn(memory, std::make_shared<PosixFileSystem>());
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
    source.RememberFaceIn(memory, std::make_shared<PosixFileSystem>());
    FontFace expected;
    std::string error;
    if (!source.TryFindChineseFace(expected, error))
        GTEST_SKIP() << error;
    // Serves both as the pattern for the damaged texts and as the exact contents expected after
    // each repair.
    const std::string remembered = ReadAll(memory);

    const std::string missingFont = directory / "gone.ttc";
    // Keeps the genuine first line and the right path, so only the lines between them can give
    // this text away.
    const std::string wrongStamp =
        remembered.substr(0, remembered.find('\n') + 1) + "0:0 0:0 0:0\n2\n" + expected.path + "\n";
    // From plainly broken to nearly right: empty, foreign text, a wrong stamp, and a genuine
    // memory whose path alone names a font that does not exist.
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
        again.RememberFaceIn(memory, std::make_shared<PosixFileSystem>());
        FontFace face;
        ASSERT_TRUE(again.TryFindChineseFace(face, error)) << error;
        EXPECT_TRUE(SameFace(face, expected));
        // A lookup that merely ignored the bad text would find the face but leave the file as it
        // was, and every later start would have to ask again.
        EXPECT_EQ(ReadAll(memory), remembered) << "the memory is written anew";
    }
}

TEST(FontconfigFontSource, KeepsGlyphsBesideTheMemory) {
    TemporaryDirectory directory;
    FontconfigFontSource source;
    EXPECT_TRUE(source.LoadGlyphs().empty());
    source.StoreGlyphs({std::byte{1}});
    EXPECT_FALSE(PathExists(directory / FontconfigFontSource::GlyphsFileName)) << "nowhere to keep them yet";

    // Only the memory's path is given; the glyphs' place follows from its directory.
    source.RememberFaceIn(directory / FontconfigFontSource::MemoryFileName,
                          std::make_shared<PosixFileSystem>());
    // Includes 0 and 255, which storage that treated the data as text could cut short or change.
    const std::vector<std::byte> glyphs{std::byte{7}, std::byte{0}, std::byte{255}};
    source.StoreGlyphs(glyphs);
    EXPECT_EQ(source.LoadGlyphs(), glyphs);
}

// The caches sit in the data folder beside the saves: links planted at their temporary
// names never carry cache bytes into the files they point at, and a FIFO or a directory at
// their names neither blocks the start nor is taken for a cache.
TEST(FontconfigFontSource, PlantedLinksAndFifosAtTheCachesLeaveOtherFilesAlone) {
    TemporaryDirectory directory;
    const std::string memory = directory / FontconfigFontSource::MemoryFileName;
    const std::string glyphs = directory / FontconfigFontSource::GlyphsFileName;
    const std::string save = directory / "save.json";
    const std::string backup = directory / "save.backup.json";
    // The two files differ in content, so each check below can tell its own file.
    WriteAll(save, "{\"money\": 1}");
    WriteAll(backup, "{\"money\": 0}");
    // Opening this name for writing in the ordinary way would follow the link and overwrite the
    // save.
    ASSERT_EQ(::symlink(save.c_str(), (memory + ".tmp").c_str()), 0);
    ASSERT_EQ(::symlink(backup.c_str(), (glyphs + ".tmp").c_str()), 0);

    FontconfigFontSource source;
    source.RememberFaceIn(memory, std::make_shared<PosixFileSystem>());
    FontFace found;
    std::string error;
    if (!source.TryFindChineseFace(found, error))
        GTEST_SKIP() << error;
    source.StoreGlyphs(std::vector<std::byte>(64, std::byte{0x5A}));
    EXPECT_EQ(ReadAll(save), "{\"money\": 1}");
    EXPECT_EQ(ReadAll(backup), "{\"money\": 0}");
    EXPECT_EQ(source.LoadGlyphs().size(), 64u) << "the caches were written all the same";

    // mkfifo fails on a name that exists, so the caches just written have to go first.
    std::filesystem::remove(memory);
    std::filesystem::remove(glyphs);
    ASSERT_EQ(::mkfifo(memory.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(glyphs.c_str(), 0644), 0);
    // A new source, as on the next start. Opening a FIFO for reading normally waits for a writer,
    // and none ever comes here.
    FontconfigFontSource blocked;
    blocked.RememberFaceIn(memory, std::make_shared<PosixFileSystem>());
    ASSERT_TRUE(blocked.TryFindChineseFace(found, error)) << error; // would hang on the FIFO
    EXPECT_TRUE(blocked.LoadGlyphs().empty());
    blocked.StoreGlyphs(std::vector<std::byte>(8, std::byte{1}));
    EXPECT_TRUE(std::filesystem::is_fifo(glyphs)) << "a FIFO is no cache to replace";
}
