/*
 * Runs the storage file operations on real temporary directories, through PosixFileSystem for
 * ordinary results and FaultInjectingFileSystem for failures. The exhaustive tests share one
 * pattern: a run without faults counts the calls, then the operation is repeated in a fresh
 * directory with one call failed at a time. Between rounds Reset clears the recorded calls and the
 * faults, so call indexes start again from zero. Outcomes are judged by what is on disk afterwards
 * and by the text or code of the error.
 */
#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "FaultInjectingFileSystem.h"
#include "TemporaryDirectory.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quietwick::Engine {
namespace {

using Files::TryWriteFileAtomically;
using TestSupport::PathExists;
using TestSupport::ReadAll;
using TestSupport::TemporaryDirectory;
using TestSupport::WriteAll;

// The second write finds a.json already there and the temporary name free again, so it covers
// replacing as well as creating.
TEST(FileOperationsTests, AtomicWriteReplacesAndLeavesNoTemporaryFile) {
    TemporaryDirectory dir;
    PosixFileSystem fs;
    std::string error;
    ASSERT_TRUE(TryWriteFileAtomically(fs, dir / "a.json", dir / "a.tmp", "first", error)) << error;
    ASSERT_TRUE(TryWriteFileAtomically(fs, dir / "a.json", dir / "a.tmp", "second", error)) << error;
    EXPECT_EQ(ReadAll(dir / "a.json"), "second");
    EXPECT_FALSE(PathExists(dir / "a.tmp"));
}

// Every call of the protocol, failed with each error: the target keeps its old contents
// (or, only when the rename already happened, the new ones), the temporary file is gone
// and the error names the call and the system's message.
TEST(FileOperationsTests, AtomicWriteSurvivesAFailureAtEveryCall) {
    FaultInjectingFileSystem fs;
    // Measured by a run without faults rather than written down, so the loops below follow the
    // protocol when calls are added to it.
    std::size_t callCount = 0;
    {
        TemporaryDirectory dir;
        WriteAll(dir / "a.json", "old");
        std::string error;
        ASSERT_TRUE(TryWriteFileAtomically(fs, dir / "a.json", dir / "a.tmp", "new", error));
        callCount = fs.CallCount();
        fs.Reset();
    }
    // Guards the loops below: with a count of zero they would run no round and the test would pass
    // without checking anything.
    ASSERT_GE(callCount, 7u); // open, write, fsync, close, rename, open dir, fsync dir, close dir

    for (int errorCode : {EIO, ENOSPC, EACCES}) {
        for (std::size_t index = 0; index < callCount; ++index) {
            SCOPED_TRACE(std::to_string(errorCode) + " at call " + std::to_string(index));
            // Each round needs its own directory, because a failure after the rename leaves "new"
            // in the target and would spoil the next round's starting point.
            TemporaryDirectory dir;
            WriteAll(dir / "a.json", "old");
            fs.Reset();
            fs.FailCall(index, errorCode);
            std::string error;
            EXPECT_FALSE(TryWriteFileAtomically(fs, dir / "a.json", dir / "a.tmp", "new", error));
            // The failed call is recorded too, so the entry at the injected index tells which name
            // the error has to start with.
            const FileCall failed = fs.Calls()[index].call;
            EXPECT_NE(error.find(std::generic_category().message(errorCode)), std::string::npos) << error;
            // rfind with position 0 matches only at the start of the string, which makes this a
            // prefix test.
            EXPECT_EQ(error.rfind(FileCallName(failed), 0), 0u) << error;
            const std::string contents = ReadAll(dir / "a.json");
            // Looks only at calls before the failed one. If the rename is call 4, failing call 4
            // itself must leave "old", while failing call 5 comes too late to undo it and must
            // leave "new".
            const bool renamed = [&] {
                for (std::size_t i = 0; i < index; ++i) {
                    if (fs.Calls()[i].call == FileCall::Rename)
                        return true;
                }
                return false;
            }();
            EXPECT_EQ(contents, renamed ? "new" : "old");
            EXPECT_FALSE(PathExists(dir / "a.tmp"));
        }
    }
}

// An interruption gives the writer no chance to clean up, so neither the result nor a leftover
// temporary file is checked. What must hold is that the target is whole: a shortened or mixed text
// equals neither string and fails.
TEST(FileOperationsTests, AtomicWriteInterruptedAnywhereLeavesOldOrNewContents) {
    FaultInjectingFileSystem fs;
    // The bound is fixed, unlike the measured count above: 0 stops before the first call and 8
    // after the eighth. A protocol with more calls needs a higher bound to stay covered to its
    // end.
    for (std::size_t crashAt = 0; crashAt <= 8; ++crashAt) {
        SCOPED_TRACE("crash after " + std::to_string(crashAt) + " calls");
        TemporaryDirectory dir;
        WriteAll(dir / "a.json", "old contents");
        fs.Reset();
        fs.CrashAfter(crashAt);
        std::string error;
        (void)TryWriteFileAtomically(fs, dir / "a.json", dir / "a.tmp", "new contents", error);
        const std::string contents = ReadAll(dir / "a.json");
        EXPECT_TRUE(contents == "old contents" || contents == "new contents") << contents;
    }
}

TEST(FileOperationsTests, CreateDirectoriesMakesEveryMissingLevel) {
    TemporaryDirectory dir;
    PosixFileSystem fs;
    std::string error;
    // Three levels are missing and the path ends in a slash, which must not count as a further,
    // empty level.
    ASSERT_TRUE(Files::TryCreateDirectories(fs, dir / "a/b/c/", error)) << error;
    EXPECT_TRUE(PathExists(dir / "a/b/c"));
    ASSERT_TRUE(Files::TryCreateDirectories(fs, dir / "a/b/c", error)) << error; // already there

    WriteAll(dir / "file", "x");
    // The parent exists but is a regular file, so an existing name alone must not pass for a
    // directory.
    EXPECT_FALSE(Files::TryCreateDirectories(fs, dir / "file/sub", error));
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
}

TEST(FileOperationsTests, CreateDirectoriesReportsARefusedMkdir) {
    TemporaryDirectory dir;
    FaultInjectingFileSystem fs;
    // Only directory creation is refused; the other calls still work, so the error has to come
    // from mkdir and carry its path and message.
    fs.FailEvery(FileCall::MakeDirectory, EACCES);
    std::string error;
    EXPECT_FALSE(Files::TryCreateDirectories(fs, dir / "new", error));
    EXPECT_EQ(error, "mkdir " + (dir / "new") + ": Permission denied");
}

// Every refusal must leave the caller's string alone, which is why contents starts with a marker
// that is checked once after all of them. The limit of 1 << 20 (1048576 bytes) is far above the
// sizes involved, so those refusals cannot be about size.
TEST(FileOperationsTests, ReadFileRefusesMissingDirectoriesAndOversizedFiles) {
    TemporaryDirectory dir;
    PosixFileSystem fs;
    WriteAll(dir / "big", std::string(40000, 'x'));
    ::mkdir((dir / "sub").c_str(), 0755);
    std::string contents = "unchanged", error;

    EXPECT_FALSE(Files::TryReadFile(fs, dir / "missing", 1 << 20, contents, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(Files::TryReadFile(fs, dir / "sub", 1 << 20, contents, error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
#ifndef __EMSCRIPTEN__ // the wasm build's file layer makes a FIFO a plain file
    ::mkfifo((dir / "fifo").c_str(), 0644);
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader
    // that does not guard against this would hang instead of failing.
    EXPECT_FALSE(Files::TryReadFile(fs, dir / "fifo", 1 << 20, contents, error));
    EXPECT_EQ(error, "read " + (dir / "fifo") + ": not a regular file (a FIFO)");
#endif
    // The limit is inclusive: the file has 40000 bytes, so 39999 refuses it and 40000 below reads
    // it whole.
    EXPECT_FALSE(Files::TryReadFile(fs, dir / "big", 39999, contents, error));
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(contents, "unchanged");

    ASSERT_TRUE(Files::TryReadFile(fs, dir / "big", 40000, contents, error)) << error;
    EXPECT_EQ(contents.size(), 40000u);
}

// Output files: only a regular file or nothing is replaced, and a link planted at the
// temporary name is removed, never written through.
TEST(FileOperationsTests, AtomicWriteReplacesOnlyRegularFilesAndNeverFollowsALink) {
    TemporaryDirectory dir;
    PosixFileSystem fs;
    WriteAll(dir / "victim", "precious");
    ::symlink((dir / "victim").c_str(), (dir / "link").c_str());
    ::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str());
    ::mkfifo((dir / "fifo").c_str(), 0644);
    ::mkdir((dir / "folder").c_str(), 0755);
    // Each kind needs its own wording in the message. The two links differ only in whether their
    // target exists, so the check has to look at the link itself and then at what it points to.
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"link", "a symbolic link"},
        {"dangling", "a symbolic link to nothing"},
        {"fifo", "a FIFO"},
        {"folder", "a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef __EMSCRIPTEN__
        if (std::string_view(c.name) == "fifo")
            continue; // the wasm build's file layer makes a FIFO a plain file
#endif
        std::string error;
        EXPECT_FALSE(TryWriteFileAtomically(fs, dir / c.name, dir / "out.tmp", "new", error));
        EXPECT_EQ(error, "not replacing " + (dir / c.name) + ": it is " + c.kind + ", not a regular file");
        // A refusal must not leave a temporary file behind either.
        EXPECT_FALSE(PathExists(dir / "out.tmp"));
    }
    EXPECT_EQ(ReadAll(dir / "victim"), "precious");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(PathExists(dir / "nowhere"));

    ::symlink((dir / "victim").c_str(), (dir / "a.tmp").c_str());
    // The temporary name is now a link to the victim. Opening it for writing as it stands would
    // follow the link and overwrite the precious file, so the link has to go first.
    std::string error;
    ASSERT_TRUE(TryWriteFileAtomically(fs, dir / "a.json", dir / "a.tmp", "new", error)) << error;
    EXPECT_EQ(ReadAll(dir / "a.json"), "new");
    EXPECT_EQ(ReadAll(dir / "victim"), "precious");
    EXPECT_FALSE(PathExists(dir / "a.tmp"));

    // The target's directory is missing, so there is nothing to refuse about the target itself and
    // the error has to be the system's own.
    EXPECT_FALSE(
        TryWriteFileAtomically(fs, "/nonexistent-dir/x.png", "/nonexistent-dir/x.png.tmp", "x", error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// Some file systems cannot sync a directory (EINVAL, ENOTSUP); their entries are kept all
// the same, so that is no failure. Any other error is.
TEST(FileOperationsTests, ADirectorySyncTheFileSystemDoesNotOfferCountsAsDone) {
    TemporaryDirectory dir;
    FaultInjectingFileSystem fs;
    std::string error;
    // ENOTSUP and EOPNOTSUPP are the same number on Linux but may differ on other systems, so both
    // are tried.
    for (int errorCode : {EINVAL, ENOTSUP, EOPNOTSUPP}) {
        fs.Reset();
        fs.FailEvery(FileCall::Fsync, errorCode);
        EXPECT_TRUE(Files::TrySyncDirectory(fs, dir.Path(), error)) << errorCode;
    }
    // Drops the rule of the last round, so that EIO is the only fault in force.
    fs.Reset();
    fs.FailEvery(FileCall::Fsync, EIO);
    EXPECT_FALSE(Files::TrySyncDirectory(fs, dir.Path(), error));
    // The C library words it (glibc: "Input/output error", the wasm build's: "I/O error").
    EXPECT_EQ(error, "fsync " + dir.Path() + ": " + std::generic_category().message(EIO));
}

TEST(FileOperationsTests, CopyHasNoSizeLimitAndWritesNoLink) {
    TemporaryDirectory dir;
    PosixFileSystem fs;
    // 5 << 20 is 5242880 bytes, large enough that a copy has to go beyond a single small buffer.
    // ReadAll compares the contents, not only the size.
    const std::string big(5u << 20, 'q');
    WriteAll(dir / "big", big);
    std::string error;
    ASSERT_TRUE(Files::TryCopyFileSynced(fs, dir / "big", dir / "copy", error)) << error;
    EXPECT_EQ(ReadAll(dir / "copy"), big);
    WriteAll(dir / "victim", "precious");
    ::symlink((dir / "victim").c_str(), (dir / "link").c_str());
    // A link planted at the name is replaced by the copy; what it pointed at is untouched.
    ASSERT_TRUE(Files::TryCopyFileSynced(fs, dir / "big", dir / "link", error)) << error;
    EXPECT_EQ(ReadAll(dir / "victim"), "precious");
    EXPECT_TRUE(Files::IsFile(fs, dir / "link"));
    // Together with the untouched victim this shows that the name now holds a file of its own:
    // through a link, both names would read the same.
    EXPECT_EQ(ReadAll(dir / "link"), big);
}

// ErrorCodeOf works back from text to errno, for errors that only travel as strings. It must find
// the system's message in the middle of a longer text, as in the case with words before and after
// it. Codes it does not recognise, such as EBADF here, and texts without a message give 0.
TEST(FileOperationsTests, ErrorCodesAreToldApartByTheirMessage) {
    EXPECT_EQ(Files::ErrorCodeOf(Files::DescribeError("write", "/d/a", ENOSPC)), ENOSPC);
    EXPECT_EQ(Files::ErrorCodeOf(Files::DescribeError("open", "/d/a", EROFS)), EROFS);
    EXPECT_EQ(Files::ErrorCodeOf("存档写入失败：" + Files::DescribeError("read", "/d/a", EFBIG) +
                                 " (over 9 bytes)"),
              EFBIG);
    EXPECT_EQ(Files::ErrorCodeOf(Files::DescribeError("open", "/d/a", EBADF)), 0);
    EXPECT_EQ(Files::ErrorCodeOf("no colon here"), 0);
}

// What a caller branches on (a full disk, a file too large) is the failed call's own errno,
// carried beside the text: every call of every operation, failed with each error, fails the
// operation with that code, or is one whose failure the operation outlives.
TEST(FileOperationsTests, AFailedCallGivesItsErrnoAsTheCode) {
    using Operation = std::function<Base::Result<void>(IFileSystem&, const TemporaryDirectory&)>;
    // Every entry is brought to the same signature, so one loop can drive all of them. Each relies
    // on a.json existing beforehand or does not mind it, since the loop writes that file for every
    // operation.
    const std::pair<const char*, Operation> operations[] = {
        {"atomic write",
         [](IFileSystem& fs, const TemporaryDirectory& dir) {
             return Files::WriteFileAtomically(fs, dir / "a.json", dir / "a.tmp", "new");
         }},
        {"user file write",
         [](IFileSystem& fs, const TemporaryDirectory& dir) {
             return Files::WriteUserFileAtomically(fs, dir / "a.json", "new");
         }},
        {"copy",
         [](IFileSystem& fs, const TemporaryDirectory& dir) {
             return Files::CopyFileSynced(fs, dir / "a.json", dir / "b.json");
         }},
        {"read",
         [](IFileSystem& fs, const TemporaryDirectory& dir) -> Base::Result<void> {
             // The contents are dropped, since only the success or the error matters here; an
             // error is passed on to the caller as it is.
             QW_TRY(Files::ReadFile(fs, dir / "a.json", 1 << 20));
             return {};
         }},
        {"directories",
         [](IFileSystem& fs, const TemporaryDirectory& dir) {
             return Files::CreateDirectories(fs, dir / "x/y");
         }},
    };
    FaultInjectingFileSystem fs;
    for (const auto& [name, operation] : operations) {
        std::size_t callCount = 0;
        {
            TemporaryDirectory dir;
            WriteAll(dir / "a.json", "old");
            fs.Reset();
            // The run without faults must succeed, or its call count would describe an operation
            // that stopped early and leave the later calls untested.
            ASSERT_TRUE(operation(fs, dir)) << name;
            callCount = fs.CallCount();
        }
        ASSERT_GT(callCount, 0u) << name;
        for (int errorCode : {EIO, ENOSPC, EACCES, EROFS}) {
            // Counts the rounds in which the operation really failed. Successful rounds are
            // skipped below, so without this count an operation that swallowed every error would
            // pass.
            std::size_t failures = 0;
            for (std::size_t index = 0; index < callCount; ++index) {
                SCOPED_TRACE(std::string(name) + ": " + std::to_string(errorCode) + " at call " +
                             std::to_string(index));
                TemporaryDirectory dir;
                WriteAll(dir / "a.json", "old");
                fs.Reset();
                fs.FailCall(index, errorCode);
                const Base::Result<void> result = operation(fs, dir);
                if (result)
                    continue; // a read-only close, or a clean-up that may fail
                ++failures;
                // The code must be the injected one even when clean-up calls follow the failed
                // call, since those could otherwise replace it with an errno of their own.
                EXPECT_EQ(result.Error().code, errorCode) << result.Message();
                EXPECT_NE(result.Message().find(std::generic_category().message(errorCode)),
                          std::string::npos)
                    << result.Message();
            }
            EXPECT_GT(failures, 0u) << name;
        }
    }

    // Refusals made without a failed call carry the code a caller would look for, or none.
    TemporaryDirectory dir;
    PosixFileSystem disk;
    WriteAll(dir / "big", std::string(100, 'x'));
    ::mkdir((dir / "sub").c_str(), 0755);
    // The file has 100 bytes against a limit of 99, so no system call fails; EFBIG is supplied by
    // the reader.
    EXPECT_EQ(Files::ReadFile(disk, dir / "big", 99).Error().code, EFBIG);
    EXPECT_EQ(Files::ReadFile(disk, dir / "sub", 1 << 20).Error().code, EISDIR);
    // The target is a directory, which the writer refuses to replace. No errno belongs to that
    // decision, so the code stays 0 and only the message explains it.
    const auto refused = Files::WriteFileAtomically(disk, dir / "sub", dir / "sub.tmp", "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().code, 0) << refused.Message();
}

TEST(FileOperationsTests, RenameExchangeSwapsTwoFiles) {
    TemporaryDirectory dir;
    PosixFileSystem fs;
    WriteAll(dir / "a", "A");
    WriteAll(dir / "b", "B");
    // The result is an errno value, with 0 for success. The three codes below mean that exchanging
    // names is not offered, which skips the test; any other non-zero value fails it.
    int result = fs.RenameExchange(dir / "a", dir / "b");
    if (result == EINVAL || result == ENOSYS || result == EOPNOTSUPP)
        GTEST_SKIP() << "the temporary directory's file system cannot exchange names";
    ASSERT_EQ(result, 0);
    // Both names must still exist with each other's contents; a plain rename would have left only
    // one.
    EXPECT_EQ(ReadAll(dir / "a"), "B");
    EXPECT_EQ(ReadAll(dir / "b"), "A");
}

} // namespace
} // namespace Quietwick::Engine
