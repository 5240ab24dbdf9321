/*
 * Builds file operations from single file system calls that return errno codes, and reports a
 * failure as the call, the path and the system's message. Disk access goes through the IFileSystem
 * passed in, and no state is kept between calls. The writers share WriteSynced, which writes,
 * fsyncs and closes one file. The atomic ones fill a temporary file that way, rename it over the
 * target and then sync the parent directory; that order lets a crash leave the old or the new
 * contents, not a mix.
 */
#include "Engine/Storage/FileOperations.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace Quietwick::Engine::Files {

// Gives "open a/b: " followed by the system's message for the code. ErrorCodeOf searches for the
// colon, the space and that message, so the two must change together.
std::string DescribeError(std::string_view call, const std::string& path, int error) {
    std::string text(call);
    text += ' ';
    text += path;
    text += ": ";
    text += std::generic_category().message(error);
    return text;
}

// Recovers the code from a text DescribeError made, by looking for each listed code's message
// anywhere after a ": ". Text added behind the message does no harm, as with the byte limit
// ReadFile appends. A code outside the list, such as EEXIST, gives 0, as does text without a
// system message.
int ErrorCodeOf(std::string_view text) {
    for (int code : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EISDIR, ELOOP, ENOTDIR, EFBIG, EIO}) {
        if (text.find(": " + std::generic_category().message(code)) != std::string_view::npos)
            return code;
    }
    return 0;
}

// The link flag is tested before the type because a link's status also carries a type: Missing
// there means the link leads nowhere.
std::string_view DescribeType(const FileStatus& status) {
    if (status.isSymbolicLink)
        return status.type == FileType::Missing ? "a symbolic link to nothing" : "a symbolic link";
    switch (status.type) {
    case FileType::Regular:
        return "a regular file";
    case FileType::Directory:
        return "a directory";
    case FileType::Fifo:
        return "a FIFO";
    case FileType::CharacterDevice:
        return "a character device";
    case FileType::BlockDevice:
        return "a block device";
    case FileType::Socket:
        return "a socket";
    case FileType::Missing:
    case FileType::Other:
        break;
    }
    return "not a regular file";
}

// Any Stat failure counts as absent, not just ENOENT.
bool Exists(IFileSystem& fileSystem, const std::string& path) {
    FileStatus status;
    return fileSystem.Stat(path, status) == 0;
}

// Stricter than isRegular alone: a symbolic link is refused whatever it leads to. MoveAside relies
// on this.
bool IsFile(IFileSystem& fileSystem, const std::string& path) {
    FileStatus status;
    return fileSystem.Stat(path, status) == 0 && status.isRegular && !status.isSymbolicLink;
}

// A bare name such as "save.json" has an empty parent, which could not be opened for syncing, so
// it becomes ".". "a/b" gives "a".
std::string ParentDirectory(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Keeps the number beside the text, so that callers can branch on it as WriteUserFileAtomically
// does on EEXIST.
Base::Error SystemError(std::string_view call, const std::string& path, int error) {
    return Base::Error{DescribeError(call, path, error), error};
}

// On POSIX systems, fsync on a file need not save the directory entry that names it, so creating
// or renaming is followed by this. The descriptor is closed before either result is judged, so no
// error path leaks it, and an fsync error takes precedence over a close error.
Base::Result<void> SyncDirectory(IFileSystem& fileSystem, const std::string& directory) {
    int descriptor = -1;
    if (int result = fileSystem.Open(directory, OpenMode::Directory, descriptor); result != 0)
        return SystemError("open", directory, result);
    int syncResult = fileSystem.Fsync(descriptor);
    int closeResult = fileSystem.Close(descriptor);
    if (syncResult == EINVAL || syncResult == ENOTSUP || syncResult == EOPNOTSUPP)
        syncResult = 0; // nothing to sync on this file system: its entries are kept without
    if (syncResult != 0)
        return SystemError("fsync", directory, syncResult);
    if (closeResult != 0)
        return SystemError("close", directory, closeResult);
    return {};
}

// Walks down from the first component, making what is missing. For "a/b/c" with only "a" present,
// it makes "a/b" and syncs "a", then makes "a/b/c" and syncs "a/b". An empty path has no
// components and succeeds without touching the disk.
Base::Result<void> CreateDirectories(IFileSystem& fileSystem, const std::string& directory) {
    // Normalising works on the text alone: "a/x/../b" becomes "a/b", so "a/x" is not created on
    // the way.
    std::filesystem::path target = std::filesystem::path(directory).lexically_normal();
    if (!target.empty() && target.filename().empty())
        target = target.parent_path(); // "a/b/" names the same directory as "a/b"
    std::filesystem::path current;
    for (const auto& part : target) {
        current /= part;
        const std::string path = current.string();
        FileStatus status;
        int result = fileSystem.Stat(path, status);
        if (result == 0) {
            if (!status.isDirectory)
                return SystemError("mkdir", path, ENOTDIR);
            continue;
        }
        // Only ENOENT means the directory can be made; any other code leaves its state unknown and
        // ends the walk.
        if (result != ENOENT)
            return SystemError("stat", path, result);
        result = fileSystem.MakeDirectory(path);
        if (result == EEXIST) {
            // Appeared meanwhile; fine as long as it is a directory.
            if (fileSystem.Stat(path, status) == 0 && status.isDirectory)
                continue;
            return SystemError("mkdir", path, ENOTDIR);
        }
        if (result != 0)
            return SystemError("mkdir", path, result);
        // Syncing at each level makes a new directory's entry durable before anything is created
        // inside it.
        QW_TRY(SyncDirectory(fileSystem, ParentDirectory(path)));
    }
    return {};
}

namespace {

// Writes contents to a file opened for writing, fsyncs and closes it.
Base::Result<void> WriteSynced(IFileSystem& fileSystem, const std::string& path, OpenMode mode,
                               std::string_view contents) {
    int descriptor = -1;
    if (int result = fileSystem.Open(path, mode, descriptor); result != 0)
        return SystemError("open", path, result);
    // For failures while the descriptor is still open. The close result is dropped because the
    // earlier error is the one worth reporting.
    auto fail = [&](std::string_view call, int result) {
        (void)fileSystem.Close(descriptor);
        return SystemError(call, path, result);
    };
    std::size_t offset = 0;
    // Write may take fewer bytes than offered: of 10 bytes it may accept 6, and the next pass
    // offers the remaining 4 from offset 6. Empty contents skip the loop and still leave a synced,
    // empty file.
    while (offset < contents.size()) {
        std::size_t written = 0;
        if (int result =
                fileSystem.Write(descriptor, contents.data() + offset, contents.size() - offset, written);
            result != 0)
            return fail("write", result);
        if (written == 0)
            return fail("write", EIO); // a write that makes no progress would loop forever
        offset += written;
    }
    if (int result = fileSystem.Fsync(descriptor); result != 0)
        return fail("fsync", result);
    // Does not go through fail, which would close the same descriptor a second time. The result
    // matters because some file systems report a failed write only on close.
    if (int result = fileSystem.Close(descriptor); result != 0)
        return SystemError("close", path, result);
    return {};
}

// A plain directory gets the EISDIR code and its system message. Anything else, a link to a
// directory included, has no fitting errno and is described in words, as in "read p: not a regular
// file (a FIFO)".
Base::Error NotRegular(std::string_view call, const std::string& path, const FileStatus& status) {
    if (status.isDirectory && !status.isSymbolicLink)
        return SystemError(call, path, EISDIR);
    return Base::Error{std::string(call) + " " + path + ": not a regular file (" +
                       std::string(DescribeType(status)) + ")"};
}

} // namespace

// Writes over the file in place, so a failure part way leaves it incomplete; WriteFileAtomically
// keeps the old contents until the new ones are whole.
Base::Result<void> WriteFileSynced(IFileSystem& fileSystem, const std::string& path,
                                   std::string_view contents) {
    return WriteSynced(fileSystem, path, OpenMode::WriteTruncate, contents);
}

Base::Result<void> WriteNewFileSynced(IFileSystem& fileSystem, const std::string& path,
                                      std::string_view contents) {
    // unlink removes a link itself, never what it points to.
    if (int result = fileSystem.Unlink(path); result != 0 && result != ENOENT)
        return SystemError("unlink", path, result);
    // CreateNew makes the open fail if something has taken the name since the unlink.
    return WriteSynced(fileSystem, path, OpenMode::CreateNew, contents);
}

// The source is checked and opened before the target name is unlinked, so an unreadable source
// costs the target nothing. A failure after that leaves a partial target behind for the caller to
// deal with.
Base::Result<void> CopyFileSynced(IFileSystem& fileSystem, const std::string& from, const std::string& to) {
    FileStatus status;
    if (int result = fileSystem.Stat(from, status); result != 0)
        return SystemError("stat", from, result);
    // Checked before opening, since opening a FIFO for reading can block until a writer appears.
    if (!status.isRegular)
        return NotRegular("read", from, status);
    int source = -1;
    if (int result = fileSystem.Open(from, OpenMode::Read, source); result != 0)
        return SystemError("open", from, result);
    // A new file, as WriteNewFileSynced makes one: nothing planted at the name receives
    // the bytes, and nothing that was there is cut short before the copy is whole.
    if (int result = fileSystem.Unlink(to); result != 0 && result != ENOENT) {
        (void)fileSystem.Close(source);
        return SystemError("unlink", to, result);
    }
    int target = -1;
    if (int result = fileSystem.Open(to, OpenMode::CreateNew, target); result != 0) {
        (void)fileSystem.Close(source);
        return SystemError("open", to, result);
    }
    auto fail = [&](std::string_view call, const std::string& path, int result) {
        (void)fileSystem.Close(target);
        (void)fileSystem.Close(source);
        return SystemError(call, path, result);
    };
    char buffer[16384];
    while (true) {
        std::size_t count = 0;
        if (int result = fileSystem.Read(source, buffer, sizeof buffer, count); result != 0)
            return fail("read", from, result);
        if (count == 0)
            break;
        // One chunk may need several writes: if 10000 of 16384 bytes are taken, the next pass
        // offers the other 6384.
        for (std::size_t offset = 0; offset < count;) {
            std::size_t written = 0;
            if (int result = fileSystem.Write(target, buffer + offset, count - offset, written); result != 0)
                return fail("write", to, result);
            if (written == 0)
                return fail("write", to, EIO);
            offset += written;
        }
    }
    if (int result = fileSystem.Fsync(target); result != 0)
        return fail("fsync", to, result);
    // A read-only descriptor has nothing left to lose on close.
    (void)fileSystem.Close(source);
    // The source is already closed here, so fail, which closes both descriptors, must not be used
    // any more.
    if (int result = fileSystem.Close(target); result != 0)
        return SystemError("close", to, result);
    return {};
}

// Returns the whole file or an error, never a shortened text. The limit is inclusive: with
// maxBytes 100, a file of 100 bytes is read and one of 101 is refused.
Base::Result<std::string> ReadFile(IFileSystem& fileSystem, const std::string& path, std::size_t maxBytes) {
    FileStatus status;
    if (int result = fileSystem.Stat(path, status); result != 0)
        return SystemError("stat", path, result);
    if (!status.isRegular)
        return NotRegular("read", path, status);
    const auto tooLarge = [&] {
        return Base::Error{
            DescribeError("read", path, EFBIG) + " (over " + std::to_string(maxBytes) + " bytes)", EFBIG};
    };
    if (status.size > maxBytes)
        return tooLarge();
    int descriptor = -1;
    if (int result = fileSystem.Open(path, OpenMode::Read, descriptor); result != 0)
        return SystemError("open", path, result);
    std::string text;
    char buffer[16384];
    while (true) {
        std::size_t count = 0;
        if (int result = fileSystem.Read(descriptor, buffer, sizeof buffer, count); result != 0) {
            (void)fileSystem.Close(descriptor);
            return SystemError("read", path, result);
        }
        if (count == 0)
            break;
        // Tested before appending, so the text never grows past the limit. With a limit of 20000,
        // a second full chunk would make 32768 and is refused.
        if (text.size() + count > maxBytes) {
            (void)fileSystem.Close(descriptor);
            return tooLarge(); // it grew while being read
        }
        text.append(buffer, count);
    }
    // A read-only descriptor has nothing left to lose on close.
    (void)fileSystem.Close(descriptor);
    return text;
}

namespace {

// Only a regular file, or nothing, is ever replaced: a link, FIFO, device or directory at
// the path stays as it is.
Base::Result<void> CheckReplaceable(IFileSystem& fileSystem, const std::string& path) {
    FileStatus status;
    if (int result = fileSystem.Stat(path, status); result == 0) {
        if (!status.isRegular || status.isSymbolicLink)
            return Base::Error{"not replacing " + path + ": it is " + std::string(DescribeType(status)) +
                               ", not a regular file"};
    } else if (result != ENOENT) {
        // ENOENT passes, as there is nothing to replace; any other failure leaves the type unknown
        // and refuses the write.
        return SystemError("stat", path, result);
    }
    return {};
}

} // namespace

// Both paths must be on one file system, because a rename cannot cross between two. Whatever file
// is at temporaryPath is removed first, so that name must belong to the caller. An error from the
// final directory sync comes after the rename, when path already holds the new contents.
Base::Result<void> WriteFileAtomically(IFileSystem& fileSystem, const std::string& path,
                                       const std::string& temporaryPath, std::string_view contents) {
    QW_TRY(CheckReplaceable(fileSystem, path));
    if (auto written = WriteNewFileSynced(fileSystem, temporaryPath, contents); !written) {
        RemoveQuietly(fileSystem, temporaryPath);
        return written;
    }
    if (int result = fileSystem.Rename(temporaryPath, path); result != 0) {
        RemoveQuietly(fileSystem, temporaryPath);
        return SystemError("rename", temporaryPath + " -> " + path, result);
    }
    return SyncDirectory(fileSystem, ParentDirectory(path));
}

// Keeps the file under the first free numbered name and returns that name: with "save.damaged-1"
// taken, "save" becomes "save.damaged-2".
Base::Result<std::string> MoveAside(IFileSystem& fileSystem, const std::string& path) {
    if (!IsFile(fileSystem, path))
        return Base::Error{"not moving " + path + " aside: not a regular file"};
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string target = path + ".damaged-" + std::to_string(attempt);
        // A hard link fails with EEXIST on a taken name, where a rename would silently replace the
        // file there. The old name is unlinked only once the new one exists, so the contents
        // always have a name.
        int result = fileSystem.Link(path, target);
        if (result == EEXIST)
            continue;
        if (result == 0) {
            if (result = fileSystem.Unlink(path); result != 0)
                return SystemError("unlink", path, result);
            return target;
        }
        // These codes mean that a hard link cannot be made here, or that the file has reached its
        // link limit; the rename below is then used instead. Other errors are final.
        if (result != EPERM && result != ENOTSUP && result != EOPNOTSUPP && result != ENOSYS &&
            result != EMLINK)
            return SystemError("link", path + " -> " + target, result);
        if (Exists(fileSystem, target))
            continue;
        if (result = fileSystem.Rename(path, target); result != 0)
            return SystemError("rename", path + " -> " + target, result);
        return target;
    }
    return Base::Error{"no free name to move " + path + " aside"};
}

// The temporary file sits beside the target, so the rename stays within one directory:
// "docs/a.txt" is first written as "docs/.a.txt.1.tmp". Unlike WriteFileAtomically, it picks the
// name itself and tries up to 100 numbers.
Base::Result<void> WriteUserFileAtomically(IFileSystem& fileSystem, const std::string& path,
                                           std::string_view contents) {
    QW_TRY(CheckReplaceable(fileSystem, path));
    const std::filesystem::path target(path);
    // Created exclusively, so a name someone else holds (another run, a crashed one's
    // leftover) is skipped, never reused or removed.
    const std::string stem = (target.parent_path() / ("." + target.filename().string())).string() + ".";
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string temporary = stem + std::to_string(attempt) + ".tmp";
        if (Exists(fileSystem, temporary))
            continue; // someone's: never removed
        if (auto written = WriteSynced(fileSystem, temporary, OpenMode::CreateNew, contents); !written) {
            // EEXIST comes from the exclusive open, so the file belongs to someone else and must
            // not reach the removal below.
            if (written.Error().code == EEXIST)
                continue; // appeared meanwhile
            RemoveQuietly(fileSystem, temporary);
            return written;
        }
        if (int result = fileSystem.Rename(temporary, path); result != 0) {
            RemoveQuietly(fileSystem, temporary);
            return SystemError("rename", temporary + " -> " + path, result);
        }
        return SyncDirectory(fileSystem, ParentDirectory(path));
    }
    return Base::Error{"no free temporary name beside " + path};
}

// Used for clean-up after a failure, where an unlink error, or a file that was never created, must
// not hide the error being returned.
void RemoveQuietly(IFileSystem& fileSystem, const std::string& path) {
    (void)fileSystem.Unlink(path);
}

} // namespace Quietwick::Engine::Files
