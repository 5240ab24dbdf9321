/*
 * Covers a set of read node ids that is kept between runs in read_nodes.json. Ids are marked on a
 * store, TryFlush puts them on disk, and a new store on the same directory loads them again. The
 * file system double counts calls and fails chosen ones, which shows when the store writes and
 * what survives a disk error. Reset clears both the count and the faults.
 */
#include "FaultInjectingFileSystem.h"
#include "Systems/ReadNodeStore.h"
#include "TemporaryDirectory.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace Quietwick;
using Engine::FaultInjectingFileSystem;
using Engine::FileCall;
using Systems::ReadNodeStore;
using TestSupport::TemporaryDirectory;

TEST(ReadNodeStore, WhatIsReadSurvivesARestartAndOnlyChangesAreWritten) {
    TemporaryDirectory directory;
    auto files = std::make_shared<FaultInjectingFileSystem>();
    std::string error;
    {
        ReadNodeStore store(directory.Path(), files);
        EXPECT_EQ(store.Count(), 0u);
        EXPECT_TRUE(store.LoadError().empty()) << "no file yet is not an error";
        store.MarkRead("N01_open");
        // Marking an id twice counts once: three marks here give the count of 2 after reopening.
        store.MarkRead("N01_open");
        store.MarkRead("N02_a:b");
        ASSERT_TRUE(store.TryFlush(error)) << error;
        // Zeroes the count, so that what follows measures the second flush alone.
        files->Reset();
        ASSERT_TRUE(store.TryFlush(error));
        EXPECT_EQ(files->CallCount(), 0u) << "nothing changed, nothing written";
    }
    ReadNodeStore reopened(directory.Path(), files);
    EXPECT_EQ(reopened.Count(), 2u);
    EXPECT_TRUE(reopened.IsRead("N01_open"));
    EXPECT_TRUE(reopened.IsRead("N02_a:b"));
    // Ids match as a whole; a prefix of a stored one is not read.
    EXPECT_FALSE(reopened.IsRead("N01_ope"));
    EXPECT_FALSE(TestSupport::PathExists(directory / "read_nodes.json.tmp"));
}

TEST(ReadNodeStore, ADamagedFileStartsEmptyAndSaysWhy) {
    // In order: JSON cut off midway, an array where an object is expected, a number in place of
    // the node list, and bytes that are not UTF-8.
    for (const std::string contents :
         {"{\"nodes\": [\"N01_a\"", "[\"N01_a\"]", "{\"nodes\": 3}", "\xff\xfe"}) {
        SCOPED_TRACE(contents);
        TemporaryDirectory directory;
        TestSupport::WriteAll(directory / "read_nodes.json", contents);
        ReadNodeStore store(directory.Path(), std::make_shared<FaultInjectingFileSystem>());
        EXPECT_EQ(store.Count(), 0u);
        EXPECT_FALSE(store.LoadError().empty());
        // The first write keeps what could not be read under a name of its own.
        store.MarkRead("N01_b");
        std::string error;
        ASSERT_TRUE(store.TryFlush(error)) << error;
        EXPECT_EQ(TestSupport::ReadAll(directory / "read_nodes.json.damaged-1"), contents);
        // Only N01_b is there: nothing is salvaged from the damaged contents into the new file.
        EXPECT_EQ(ReadNodeStore(directory.Path(), std::make_shared<FaultInjectingFileSystem>()).Count(), 1u);
    }
    // A file the disk fails to read may be whole: it is kept aside as well, not written over.
    TemporaryDirectory directory;
    TestSupport::WriteAll(directory / "read_nodes.json", "{\"nodes\": [\"N01_a\", \"N01_b\"]}");
    auto files = std::make_shared<FaultInjectingFileSystem>();
    // The contents are valid; only reading them fails, so the empty store says nothing about what
    // is on disk.
    files->FailEvery(FileCall::Read, "/read_nodes.json", EIO);
    ReadNodeStore store(directory.Path(), files);
    EXPECT_EQ(store.Count(), 0u);
    // The disk works again before the flush, so the store has to remember that its load failed.
    // Otherwise the new file with N02_a alone would replace two good ids.
    files->Reset();
    store.MarkRead("N02_a");
    std::string error;
    ASSERT_TRUE(store.TryFlush(error)) << error;
    EXPECT_EQ(TestSupport::ReadAll(directory / "read_nodes.json.damaged-1"),
              "{\"nodes\": [\"N01_a\", \"N01_b\"]}");
}

TEST(ReadNodeStore, AFailedWriteKeepsTheOldFileAndRetriesLater) {
    TemporaryDirectory directory;
    auto files = std::make_shared<FaultInjectingFileSystem>();
    ReadNodeStore store(directory.Path(), files);
    std::string error;
    store.MarkRead("N01_open");
    ASSERT_TRUE(store.TryFlush(error));
    const std::string before = TestSupport::ReadAll(directory / "read_nodes.json");

    store.MarkRead("N01_next");
    // Fsync fails before the new contents may take the old file's place, so the old file must stay
    // identical byte for byte.
    files->FailEvery(Engine::FileCall::Fsync, ENOSPC);
    EXPECT_FALSE(store.TryFlush(error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(TestSupport::ReadAll(directory / "read_nodes.json"), before);

    files->Reset();
    // No id is marked between the two flushes. Had the failed one cleared the changed state, this
    // call would succeed without writing and N01_next would be lost.
    ASSERT_TRUE(store.TryFlush(error)) << "still marked as changed";
    EXPECT_TRUE(ReadNodeStore(directory.Path(), files).IsRead("N01_next"));
}
