/*
 * Builds two asset folders with overlapping content and checks that lookups and reads take the
 * earlier folder's file while listings merge both.
 */
#include "Engine/Backends/Posix/DirectoryAssetSource.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Quietwick::Engine;
using Quietwick::TestSupport::TemporaryDirectory;
using Quietwick::TestSupport::WriteAll;

TEST(DirectoryAssetSource, TheFirstFolderHoldingAFileWinsAndListingsAreTheirUnion) {
    TemporaryDirectory dir;
    // The folder lin.png.d sits beside the files under a file-like name, so a listing has to check
    // the type of each entry.
    for (const char* folder : {"a/portraits/sub", "b/portraits/lin.png.d", "b/Voice"})
        std::filesystem::create_directories(dir / folder);
    WriteAll(dir / "a/portraits/lin.png", "first");
    WriteAll(dir / "b/portraits/lin.png", "second");
    WriteAll(dir / "b/portraits/chen.jpg", "chen");
    WriteAll(dir / "a/portraits/.hidden", "");
    // The order matters: a comes first, so its lin.png hides the one in b.
    DirectoryAssetSource source({dir / "a", dir / "b"});

    EXPECT_EQ(source.Locate("portraits/lin.png"), dir / "a/portraits/lin.png");
    EXPECT_EQ(source.Locate("portraits/chen.jpg"), dir / "b/portraits/chen.jpg");
    EXPECT_EQ(source.Locate("portraits/none.png"), std::nullopt);
    EXPECT_EQ(source.Locate("portraits/sub"), std::nullopt) << "a folder is not an asset";
    std::vector<std::byte> bytes;
    // The limit is inclusive: the file holds exactly 5 bytes, and a limit of 4 is refused further
    // down.
    ASSERT_TRUE(source.TryRead("portraits/lin.png", 5, bytes));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "first");
    EXPECT_FALSE(source.TryRead("portraits/none.png", 1024, bytes));
    EXPECT_FALSE(source.TryRead("portraits/lin.png", 4, bytes)) << "larger than the limit: not read";

    EXPECT_EQ(source.List("portraits"), (std::vector<std::string>{".hidden", "chen.jpg", "lin.png"}))
        << "files only, sorted, once each";
    // Voice exists but is empty and missing does not exist; both give an empty list, not an error.
    EXPECT_TRUE(source.List("Voice").empty());
    EXPECT_TRUE(source.List("missing").empty());
}
