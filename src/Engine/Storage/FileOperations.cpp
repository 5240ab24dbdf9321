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

bool Exists(IFileSystem& fileSystem, const std::string& path) {
    FileStatus status;
    return fileSystem.Stat(path, status) == 0;
}

bool IsFile(IFileSystem& fileSystem, const std::string& path) {
    FileStatus status;
    return fileSystem.Stat(path, status) == 0 && status.isRegular;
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

bool TryWriteFileSynced(IFileSystem& fileSystem, const std::string& path, std::string_view contents,
                        std::string& error) {
    int descriptor = -1;
    if (int result = fileSystem.Open(path, OpenMode::WriteTruncate, descriptor); result != 0) {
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

bool TryReadFile(IFileSystem& fileSystem, const std::string& path, std::size_t maxBytes,
                 std::string& contents, std::string& error) {
    FileStatus status;
    if (int result = fileSystem.Stat(path, status); result != 0) {
        error = DescribeError("stat", path, result);
        return false;
    }
    if (!status.isRegular) {
        error = DescribeError("read", path, status.isDirectory ? EISDIR : EINVAL);
        return false;
    }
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
            error = DescribeError("read", path, EFBIG);
            return false;
        }
        text.append(buffer, count);
    }
    // A read-only descriptor has nothing left to lose on close.
    (void)fileSystem.Close(descriptor);
    contents = std::move(text);
    return true;
}

bool TryWriteFileAtomically(IFileSystem& fileSystem, const std::string& path,
                            const std::string& temporaryPath, std::string_view contents, std::string& error) {
    if (!TryWriteFileSynced(fileSystem, temporaryPath, contents, error)) {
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

void RemoveQuietly(IFileSystem& fileSystem, const std::string& path) {
    (void)fileSystem.Unlink(path);
}

} // namespace Quietwick::Engine::Files
