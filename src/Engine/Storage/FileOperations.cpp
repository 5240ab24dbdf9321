#include "Engine/Storage/FileOperations.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace Quietwick::Engine::Files {

std::string DescribeError(std::string_view call, const std::string& path, int error) {
    std::string text(call);
    text += ' ';
    text += path;
    text += ": ";
    text += std::generic_category().message(error);
    return text;
}

int ErrorCodeOf(std::string_view text) {
    for (int code : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EISDIR, ELOOP, ENOTDIR, EFBIG, EIO}) {
        if (text.find(": " + std::generic_category().message(code)) != std::string_view::npos)
            return code;
    }
    return 0;
}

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

bool Exists(IFileSystem& fileSystem, const std::string& path) {
    FileStatus status;
    return fileSystem.Stat(path, status) == 0;
}

bool IsFile(IFileSystem& fileSystem, const std::string& path) {
    FileStatus status;
    return fileSystem.Stat(path, status) == 0 && status.isRegular && !status.isSymbolicLink;
}

std::string ParentDirectory(const std::string& path) {
    auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool TrySyncDirectory(IFileSystem& fileSystem, const std::string& directory, std::string& error) {
    int descriptor = -1;
    if (int result = fileSystem.Open(directory, OpenMode::Directory, descriptor); result != 0) {
        error = DescribeError("open", directory, result);
        return false;
    }
    int syncResult = fileSystem.Fsync(descriptor);
    int closeResult = fileSystem.Close(descriptor);
    if (syncResult == EINVAL || syncResult == ENOTSUP || syncResult == EOPNOTSUPP)
        syncResult = 0; // nothing to sync on this file system: its entries are kept without
    if (syncResult != 0) {
        error = DescribeError("fsync", directory, syncResult);
        return false;
    }
    if (closeResult != 0) {
        error = DescribeError("close", directory, closeResult);
        return false;
    }
    return true;
}

bool TryCreateDirectories(IFileSystem& fileSystem, const std::string& directory, std::string& error) {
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
            if (!status.isDirectory) {
                error = DescribeError("mkdir", path, ENOTDIR);
                return false;
            }
            continue;
        }
        if (result != ENOENT) {
            error = DescribeError("stat", path, result);
            return false;
        }
        result = fileSystem.MakeDirectory(path);
        if (result == EEXIST) {
            // Appeared meanwhile; fine as long as it is a directory.
            if (fileSystem.Stat(path, status) == 0 && status.isDirectory)
                continue;
            error = DescribeError("mkdir", path, ENOTDIR);
            return false;
        }
        if (result != 0) {
            error = DescribeError("mkdir", path, result);
            return false;
        }
        if (!TrySyncDirectory(fileSystem, ParentDirectory(path), error))
            return false;
    }
    return true;
}

namespace {

// Writes contents to a file opened for writing, fsyncs and closes it.
bool TryWriteSynced(IFileSystem& fileSystem, const std::string& path, OpenMode mode,
                    std::string_view contents, std::string& error) {
    int descriptor = -1;
    if (int result = fileSystem.Open(path, mode, descriptor); result != 0) {
        error = DescribeError("open", path, result);
        return false;
    }
    auto fail = [&](std::string_view call, int result) {
        (void)fileSystem.Close(descriptor);
        error = DescribeError(call, path, result);
        return false;
    };
    std::size_t offset = 0;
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
    if (int result = fileSystem.Close(descriptor); result != 0) {
        error = DescribeError("close", path, result);
        return false;
    }
    return true;
}

std::string NotRegular(std::string_view call, const std::string& path, const FileStatus& status) {
    if (status.isDirectory && !status.isSymbolicLink)
        return DescribeError(call, path, EISDIR);
    return std::string(call) + " " + path + ": not a regular file (" + std::string(DescribeType(status)) +
           ")";
}

} // namespace

bool TryWriteFileSynced(IFileSystem& fileSystem, const std::string& path, std::string_view contents,
                        std::string& error) {
    return TryWriteSynced(fileSystem, path, OpenMode::WriteTruncate, contents, error);
}

bool TryWriteNewFileSynced(IFileSystem& fileSystem, const std::string& path, std::string_view contents,
                           std::string& error) {
    // unlink removes a link itself, never what it points to.
    if (int result = fileSystem.Unlink(path); result != 0 && result != ENOENT) {
        error = DescribeError("unlink", path, result);
        return false;
    }
    return TryWriteSynced(fileSystem, path, OpenMode::CreateNew, contents, error);
}

bool TryCopyFileSynced(IFileSystem& fileSystem, const std::string& from, const std::string& to,
                       std::string& error) {
    FileStatus status;
    if (int result = fileSystem.Stat(from, status); result != 0) {
        error = DescribeError("stat", from, result);
        return false;
    }
    if (!status.isRegular) {
        error = NotRegular("read", from, status);
        return false;
    }
    int source = -1;
    if (int result = fileSystem.Open(from, OpenMode::Read, source); result != 0) {
        error = DescribeError("open", from, result);
        return false;
    }
    // A new file, as TryWriteNewFileSynced makes one: nothing planted at the name receives
    // the bytes, and nothing that was there is cut short before the copy is whole.
    if (int result = fileSystem.Unlink(to); result != 0 && result != ENOENT) {
        (void)fileSystem.Close(source);
        error = DescribeError("unlink", to, result);
        return false;
    }
    int target = -1;
    if (int result = fileSystem.Open(to, OpenMode::CreateNew, target); result != 0) {
        (void)fileSystem.Close(source);
        error = DescribeError("open", to, result);
        return false;
    }
    auto fail = [&](std::string_view call, const std::string& path, int result) {
        (void)fileSystem.Close(target);
        (void)fileSystem.Close(source);
        error = DescribeError(call, path, result);
        return false;
    };
    char buffer[16384];
    while (true) {
        std::size_t count = 0;
        if (int result = fileSystem.Read(source, buffer, sizeof buffer, count); result != 0)
            return fail("read", from, result);
        if (count == 0)
            break;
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
    if (int result = fileSystem.Close(target); result != 0) {
        error = DescribeError("close", to, result);
        return false;
    }
    return true;
}

bool TryReadFile(IFileSystem& fileSystem, const std::string& path, std::size_t maxBytes,
                 std::string& contents, std::string& error) {
    FileStatus status;
    if (int result = fileSystem.Stat(path, status); result != 0) {
        error = DescribeError("stat", path, result);
        return false;
    }
    if (!status.isRegular) {
        error = NotRegular("read", path, status);
        return false;
    }
    const auto tooLarge = [&] {
        error = DescribeError("read", path, EFBIG) + " (over " + std::to_string(maxBytes) + " bytes)";
        return false;
    };
    if (status.size > maxBytes)
        return tooLarge();
    int descriptor = -1;
    if (int result = fileSystem.Open(path, OpenMode::Read, descriptor); result != 0) {
        error = DescribeError("open", path, result);
        return false;
    }
    std::string text;
    char buffer[16384];
    while (true) {
        std::size_t count = 0;
        if (int result = fileSystem.Read(descriptor, buffer, sizeof buffer, count); result != 0) {
            (void)fileSystem.Close(descriptor);
            error = DescribeError("read", path, result);
            return false;
        }
        if (count == 0)
            break;
        if (text.size() + count > maxBytes) {
            (void)fileSystem.Close(descriptor);
            return tooLarge(); // it grew while being read
        }
        text.append(buffer, count);
    }
    // A read-only descriptor has nothing left to lose on close.
    (void)fileSystem.Close(descriptor);
    contents = std::move(text);
    return true;
}

namespace {

// Only a regular file, or nothing, is ever replaced: a link, FIFO, device or directory at
// the path stays as it is.
bool TryCheckReplaceable(IFileSystem& fileSystem, const std::string& path, std::string& error) {
    FileStatus status;
    if (int result = fileSystem.Stat(path, status); result == 0) {
        if (!status.isRegular || status.isSymbolicLink) {
            error = "not replacing " + path + ": it is " + std::string(DescribeType(status)) +
                    ", not a regular file";
            return false;
        }
    } else if (result != ENOENT) {
        error = DescribeError("stat", path, result);
        return false;
    }
    return true;
}

} // namespace

bool TryWriteFileAtomically(IFileSystem& fileSystem, const std::string& path,
                            const std::string& temporaryPath, std::string_view contents, std::string& error) {
    if (!TryCheckReplaceable(fileSystem, path, error))
        return false;
    if (!TryWriteNewFileSynced(fileSystem, temporaryPath, contents, error)) {
        RemoveQuietly(fileSystem, temporaryPath);
        return false;
    }
    if (int result = fileSystem.Rename(temporaryPath, path); result != 0) {
        error = DescribeError("rename", temporaryPath + " -> " + path, result);
        RemoveQuietly(fileSystem, temporaryPath);
        return false;
    }
    return TrySyncDirectory(fileSystem, ParentDirectory(path), error);
}

bool TryMoveAside(IFileSystem& fileSystem, const std::string& path, std::string& kept, std::string& error) {
    if (!IsFile(fileSystem, path)) {
        error = "not moving " + path + " aside: not a regular file";
        return false;
    }
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string target = path + ".damaged-" + std::to_string(attempt);
        int result = fileSystem.Link(path, target);
        if (result == EEXIST)
            continue;
        if (result == 0) {
            if (result = fileSystem.Unlink(path); result != 0) {
                error = DescribeError("unlink", path, result);
                return false;
            }
            kept = target;
            return true;
        }
        if (result != EPERM && result != ENOTSUP && result != EOPNOTSUPP && result != ENOSYS &&
            result != EMLINK) {
            error = DescribeError("link", path + " -> " + target, result);
            return false;
        }
        if (Exists(fileSystem, target))
            continue;
        if (result = fileSystem.Rename(path, target); result != 0) {
            error = DescribeError("rename", path + " -> " + target, result);
            return false;
        }
        kept = target;
        return true;
    }
    error = "no free name to move " + path + " aside";
    return false;
}

bool TryWriteUserFileAtomically(IFileSystem& fileSystem, const std::string& path, std::string_view contents,
                                std::string& error) {
    if (!TryCheckReplaceable(fileSystem, path, error))
        return false;
    const std::filesystem::path target(path);
    // Created exclusively, so a name someone else holds (another run, a crashed one's
    // leftover) is skipped, never reused or removed.
    const std::string stem = (target.parent_path() / ("." + target.filename().string())).string() + ".";
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string temporary = stem + std::to_string(attempt) + ".tmp";
        if (Exists(fileSystem, temporary))
            continue; // someone's: never removed
        if (!TryWriteSynced(fileSystem, temporary, OpenMode::CreateNew, contents, error)) {
            if (error.find(std::generic_category().message(EEXIST)) != std::string::npos)
                continue; // appeared meanwhile
            RemoveQuietly(fileSystem, temporary);
            return false;
        }
        if (int result = fileSystem.Rename(temporary, path); result != 0) {
            error = DescribeError("rename", temporary + " -> " + path, result);
            RemoveQuietly(fileSystem, temporary);
            return false;
        }
        return TrySyncDirectory(fileSystem, ParentDirectory(path), error);
    }
    error = "no free temporary name beside " + path;
    return false;
}

void RemoveQuietly(IFileSystem& fileSystem, const std::string& path) {
    (void)fileSystem.Unlink(path);
}

} // namespace Quietwick::Engine::Files
