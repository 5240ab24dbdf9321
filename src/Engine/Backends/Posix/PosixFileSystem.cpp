/*
 * Turns POSIX file calls into functions that return 0 or the errno value of the failure, with
 * results handed back through reference parameters that stay untouched on failure. Open, Read,
 * Write and Fsync start again when a signal interrupts them. Read and Write pass short counts on,
 * so a caller that needs the whole range must loop. No state is kept between calls: a descriptor
 * from Open is the caller's to hand to Close.
 */
#include "Engine/Backends/Posix/PosixFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quietwick::Engine {

namespace {

// errno is read here, so no other call may come between the system call and this one.
int ErrorOf(int result) {
    return result == 0 ? 0 : errno;
}

} // namespace

int PosixFileSystem::Open(const std::string& path, OpenMode mode, int& descriptor) {
    int flags = O_CLOEXEC;
    switch (mode) {
    case OpenMode::Read:
        // O_NONBLOCK lets the open of a FIFO without a writer return at once instead of hanging.
        // Links are followed in this mode, while WriteTruncate refuses one at the last path
        // component with ELOOP.
        flags |= O_RDONLY | O_NONBLOCK;
        break;
    case OpenMode::WriteTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    case OpenMode::CreateNew:
        // O_EXCL makes a name that is taken, even by a dangling link, fail with EEXIST, so nothing
        // is overwritten.
        flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    case OpenMode::Directory:
        flags |= O_RDONLY | O_DIRECTORY;
        break;
    }
    int result;
    do {
        result = ::open(path.c_str(), flags, 0644);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return errno;
    descriptor = result;
    return 0;
}

int PosixFileSystem::Read(int descriptor, char* buffer, std::size_t size, std::size_t& count) {
    ssize_t result;
    do {
        result = ::read(descriptor, buffer, size);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return errno;
    // For a non-zero size, a count of 0 is the end of the file, not an error.
    count = static_cast<std::size_t>(result);
    return 0;
}

int PosixFileSystem::Write(int descriptor, const char* data, std::size_t size, std::size_t& count) {
    ssize_t result;
    do {
        result = ::write(descriptor, data, size);
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        return errno;
    count = static_cast<std::size_t>(result);
    return 0;
}

int PosixFileSystem::Fsync(int descriptor) {
    int result;
    do {
        result = ::fsync(descriptor);
    } while (result < 0 && errno == EINTR);
    return ErrorOf(result);
}

int PosixFileSystem::Close(int descriptor) {
    // Linux releases the descriptor even when close reports EINTR; retrying could close
    // a descriptor reused meanwhile, so the first answer stands.
    return ErrorOf(::close(descriptor));
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
    // Replaces an existing file at the new name in one step; across file systems it fails with
    // EXDEV.
    return ErrorOf(::rename(from.c_str(), to.c_str()));
}

int PosixFileSystem::RenameExchange(const std::string& first, const std::string& second) {
#ifdef RENAME_EXCHANGE
    // Swaps the two names in one step, so both must exist.
    return ErrorOf(::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE));
#else
    // A C library without renameat2 (emscripten's): callers fall back to plain renames.
    static_cast<void>(first);
    static_cast<void>(second);
    return ENOSYS;
#endif
}

int PosixFileSystem::Link(const std::string& existing, const std::string& newPath) {
    // Unlike Rename, this fails with EEXIST when the new name is taken.
    return ErrorOf(::link(existing.c_str(), newPath.c_str()));
}

int PosixFileSystem::Unlink(const std::string& path) {
    return ErrorOf(::unlink(path.c_str()));
}

int PosixFileSystem::Stat(const std::string& path, FileStatus& status) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno;
    FileStatus result;
    if (S_ISLNK(info.st_mode)) {
        result.isSymbolicLink = true;
        // From here info describes the link's target. A dangling or looping link still succeeds,
        // as Missing with isSymbolicLink set, whereas a path with nothing at it has already
        // returned ENOENT above.
        if (::stat(path.c_str(), &info) != 0) {
            if (errno != ENOENT && errno != ELOOP)
                return errno;
            result.type = FileType::Missing;
            status = result;
            return 0;
        }
    }
    result.isDirectory = S_ISDIR(info.st_mode);
    result.isRegular = S_ISREG(info.st_mode);
    result.type = S_ISREG(info.st_mode)    ? FileType::Regular
                  : S_ISDIR(info.st_mode)  ? FileType::Directory
                  : S_ISFIFO(info.st_mode) ? FileType::Fifo
                  : S_ISCHR(info.st_mode)  ? FileType::CharacterDevice
                  : S_ISBLK(info.st_mode)  ? FileType::BlockDevice
                  : S_ISSOCK(info.st_mode) ? FileType::Socket
                                           : FileType::Other;
    result.size = static_cast<std::uint64_t>(info.st_size);
#ifndef __EMSCRIPTEN__
    // The page's memory file system (the wasm build) does not move a file's times at every
    // write, so there a file has no identity to trust: readers read it again.
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.inode = static_cast<std::uint64_t>(info.st_ino);
#endif
    // Seconds are widened to 64 bits before the multiplication; 2 s and 5 ns become 2,000,000,005.
    result.modifiedNanoseconds =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    result.changedNanoseconds =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    status = result;
    return 0;
}

int PosixFileSystem::MakeDirectory(const std::string& path) {
    // Makes one level: a missing parent gives ENOENT, an existing name EEXIST.
    return ErrorOf(::mkdir(path.c_str(), 0755));
}

} // namespace Quietwick::Engine
