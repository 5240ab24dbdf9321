/*
 * Covers the preference store from memory to disk and back: setters and getters work on values in
 * memory, and Flush writes them as JSON to the path given at construction, where the next
 * FilePreferences reads them. Damaged or unusable files must yield an empty store that still
 * works, with the reason in LastError. Most tests write with one object and reread with another,
 * because only a second object proves what reached the disk. DiskFileSystem serves the ordinary
 * cases, and a FaultInjectingFileSystem stands in where a write has to fail.
 */
#include "DiskFileSystem.h"
#include "Engine/Storage/FilePreferences.h"
#include "FaultInjectingFileSystem.h"
#include "TemporaryDirectory.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace Quietwick::Engine {
namespace {

using TestSupport::PathExists;
using TestSupport::ReadAll;
using TestSupport::TemporaryDirectory;
using TestSupport::WriteAll;

TEST(FilePreferencesTests, AbsentAndOtherTypedKeysGiveTheDefault) {
    TemporaryDirectory dir;
    FilePreferences preferences(dir / "preferences.json", DiskFileSystem());
    EXPECT_FALSE(preferences.HasKey("a"));
    EXPECT_EQ(preferences.GetInt("a", 7), 7);
    EXPECT_EQ(preferences.GetFloat("a", 0.5f), 0.5f);

    preferences.SetInt("a", 3);
    preferences.SetFloat("b", 0.25f);
    EXPECT_TRUE(preferences.HasKey("a"));
    // The key exists, but as an int. A getter of the other type gives the default and does not
    // convert the 3.
    EXPECT_EQ(preferences.GetFloat("a", 9.f), 9.f);
    EXPECT_EQ(preferences.GetInt("b", 9), 9);
    preferences.SetFloat("a", 1.5f); // a key changes type when set with the other one
    EXPECT_EQ(preferences.GetFloat("a", 9.f), 1.5f);
    preferences.DeleteKey("a");
    EXPECT_FALSE(preferences.HasKey("a"));
    EXPECT_FALSE(PathExists(dir / "preferences.json")); // nothing is written before Flush
}

// Covers the values a text format loses most easily: fractions without an exact decimal form,
// negative zero, the extremes of both types, and infinities and NaN, for which JSON has no number.
TEST(FilePreferencesTests, FlushedValuesRoundTripExactly) {
    TemporaryDirectory dir;
    // Neither nested nor dir exists yet, so Flush also has to create the directories.
    const std::string path = dir / "nested/dir/preferences.json";
    const float floats[] = {0.1f,
                            0.8f,
                            1.0f / 3.0f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    const int ints[] = {0, 1, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    {
        FilePreferences preferences(path, DiskFileSystem());
        for (std::size_t i = 0; i < std::size(floats); ++i)
            preferences.SetFloat("f" + std::to_string(i), floats[i]);
        for (std::size_t i = 0; i < std::size(ints); ++i)
            preferences.SetInt("i" + std::to_string(i), ints[i]);
        preferences.SetInt("中文键", 5);
        ASSERT_TRUE(preferences.Flush()) << preferences.LastError();
    }
    EXPECT_FALSE(PathExists(path + ".tmp"));
    FilePreferences reread(path, DiskFileSystem());
    EXPECT_TRUE(reread.LastError().empty()) << reread.LastError();
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        SCOPED_TRACE(i);
        // Compared as bits, because == would call NaN unequal to itself and -0.0f equal to 0.0f.
        // The default of 42 is not among the stored values, so a lost key cannot pass unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(reread.GetFloat("f" + std::to_string(i), 42.f)),
                  std::bit_cast<std::uint32_t>(floats[i]));
    }
    for (std::size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(reread.GetInt("i" + std::to_string(i), 42), ints[i]);
    EXPECT_EQ(reread.GetInt("中文键", 0), 5);
}

TEST(FilePreferencesTests, DamagedStoreReadsAsEmptyAndTheNextFlushRewritesIt) {
    // Each text is refused for a different reason: no content, no JSON, a missing brace, an array
    // at the top, bytes that are not UTF-8, nesting 100000 deep that could exhaust the stack of a
    // recursive parser, and sheer size. The last would be a valid empty store if it were shorter
    // than its 2097152 spaces.
    const std::string cases[] = {
        "",
        "not json",
        "{\"ints\": {\"a\": 1}", // cut short
        "[1, 2, 3]",
        "{\"ints\": {\"a\": \"\xFF\xFE\"}}",
        std::string(100000, '[') + std::string(100000, ']'),
        std::string(2 << 20, ' ') + "{}", // larger than any real store
    };
    for (const auto& contents : cases) {
        // Only the first 40 characters, since some cases run to hundreds of thousands.
        SCOPED_TRACE(contents.substr(0, 40));
        TemporaryDirectory dir;
        WriteAll(dir / "p.json", contents);
        FilePreferences preferences(dir / "p.json", DiskFileSystem());
        EXPECT_FALSE(preferences.HasKey("a"));
        EXPECT_FALSE(preferences.LastError().empty());
        preferences.SetInt("b", 2);
        ASSERT_TRUE(preferences.Flush()) << preferences.LastError();
        // What could not be read is kept under a name of its own, not written over.
        EXPECT_EQ(ReadAll(dir / "p.json.damaged-1"), contents);
        // The rewritten file must load without complaint, so the damage is reported once and not
        // at every start.
        FilePreferences reread(dir / "p.json", DiskFileSystem());
        EXPECT_TRUE(reread.LastError().empty()) << reread.LastError();
        EXPECT_EQ(reread.GetInt("b", 0), 2);
    }
}

// A bad entry costs only itself, not the store. Among the ints, 3000000000 exceeds the int maximum
// of 2147483647 and 1.5 is no whole number; among the floats, the whole number 2 is accepted,
// while null and an arbitrary string are not.
TEST(FilePreferencesTests, EntriesOfTheWrongShapeAreDroppedOneByOne) {
    TemporaryDirectory dir;
    WriteAll(dir / "p.json",
             R"({"ints": {"ok": 4, "text": "x", "big": 3000000000, "frac": 1.5, "nested": [1]},
                                 "floats": {"f": 0.5, "bad": "nope", "null": null, "n": 2}})");
    FilePreferences preferences(dir / "p.json", DiskFileSystem());
    EXPECT_EQ(preferences.GetInt("ok", 0), 4);
    EXPECT_EQ(preferences.GetFloat("f", 0.f), 0.5f);
    EXPECT_EQ(preferences.GetFloat("n", 0.f), 2.f);
    for (const char* dropped : {"text", "big", "frac", "nested", "bad", "null"})
        EXPECT_FALSE(preferences.HasKey(dropped)) << dropped;
}

TEST(FilePreferencesTests, ADirectoryInPlaceOfTheFileIsAnEmptyStoreAndFlushFails) {
    TemporaryDirectory dir;
    ::mkdir((dir / "p.json").c_str(), 0755);
    FilePreferences preferences(dir / "p.json", DiskFileSystem());
    EXPECT_FALSE(preferences.HasKey("a"));
    preferences.SetInt("a", 1);
    EXPECT_FALSE(preferences.Flush());
    EXPECT_FALSE(preferences.LastError().empty());
    // A failed Flush must not cost the running program its settings.
    EXPECT_EQ(preferences.GetInt("a", 0), 1);
    EXPECT_FALSE(PathExists(dir / "p.json.tmp"));
}

// Every settings change flushes; a store that cannot be written says so in the log, once
// for each new reason, instead of failing in silence.
TEST(FilePreferencesTests, AFailingFlushIsReportedOncePerReason) {
    TemporaryDirectory dir;
    ::mkdir((dir / "p.json").c_str(), 0755);
    std::vector<std::string> reports;
    FilePreferences preferences(dir / "p.json", DiskFileSystem());
    // The callback appends to a local vector, which is declared before the store and so outlives
    // it.
    preferences.OnFlushFailure([&](const std::string& error) { reports.push_back(error); });
    for (int i = 0; i < 3; ++i) {
        preferences.SetInt("a", i);
        EXPECT_FALSE(preferences.Flush());
    }
    // Three flushes failed for the same reason with different values, so it is the reason that is
    // compared and not the data.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "not replacing " + (dir / "p.json") + ": it is a directory, not a regular file");

    ::rmdir((dir / "p.json").c_str());
    // With the directory gone the flush succeeds, which also forgets the last reported reason. The
    // directory made afterwards brings back the very same error, and it must be reported again.
    EXPECT_TRUE(preferences.Flush());
    ::unlink((dir / "p.json").c_str());
    ::mkdir((dir / "p.json").c_str(), 0755);
    EXPECT_FALSE(preferences.Flush());
    EXPECT_EQ(reports.size(), 2u) << "reported again after a flush succeeded in between";
}

TEST(FilePreferencesTests, TheTextFormatReadsBackWhatItWrites) {
    TemporaryDirectory dir;
    FilePreferences preferences(dir / "p.json", DiskFileSystem());
    std::string error;
    // Works on text alone and writes no file. The string "NaN" is accepted among the floats,
    // unlike the string "nope" in the test above.
    ASSERT_TRUE(preferences.TryReadText(R"({"ints": {"a": 1}, "floats": {"b": 0.5, "c": "NaN"}})", error))
        << error;
    EXPECT_EQ(preferences.GetInt("a", 0), 1);
    FilePreferences again(dir / "q.json", DiskFileSystem());
    ASSERT_TRUE(again.TryReadText(preferences.Serialize(), error)) << error;
    // Comparing the texts also covers the NaN, which could not be compared as a value.
    EXPECT_EQ(again.Serialize(), preferences.Serialize());
    // A refused text leaves the store empty: the key read successfully before is gone, so the
    // caller cannot count on the old values.
    EXPECT_FALSE(again.TryReadText("[]", error));
    EXPECT_FALSE(again.HasKey("a"));
}

TEST(FilePreferencesTests, AFailedFlushKeepsTheOldFileAndTheValuesInMemory) {
    // Shared, because the store uses the file system while the test keeps a hold on it to set and
    // clear faults.
    auto fs = std::make_shared<FaultInjectingFileSystem>();
    TemporaryDirectory dir;
    const std::string path = dir / "p.json";
    {
        // The first contents are written through the real disk, so no fault or recorded call is
        // involved yet.
        FilePreferences first(path, DiskFileSystem());
        first.SetInt("a", 1);
        ASSERT_TRUE(first.Flush());
    }
    const std::string before = ReadAll(path);
    FilePreferences preferences(path, fs);
    preferences.SetInt("a", 2);
    fs->Reset();
    // Only writes fail, as on a full disk. Opening and removing still work, so the temporary file
    // can be cleaned up.
    fs->FailEvery(FileCall::Write, ENOSPC);
    EXPECT_FALSE(preferences.Flush());
    EXPECT_NE(preferences.LastError().find("No space left on device"), std::string::npos);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(PathExists(path + ".tmp"));
    EXPECT_EQ(preferences.GetInt("a", 0), 2);

    fs->Reset();
    // Nothing is set again before this retry, so the value from the failed flush must still count
    // as unsaved. The reread below would otherwise find 1.
    ASSERT_TRUE(preferences.Flush());
    EXPECT_EQ(FilePreferences(path, DiskFileSystem()).GetInt("a", 0), 2);
}

} // namespace
} // namespace Quietwick::Engine
