/*
 * Takes an exclusive flock on a file inside the data directory and keeps its descriptor open for
 * as long as the lock is wanted. TryAcquire stores the descriptor only after every check has
 * passed, and the destructor closes it; a failed attempt leaves an earlier lock in place.
 */
#include "Engine/Backends/Posix/DataDirectoryLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Quietwick::Engine {

namespace {

std::string Describe(const std::string& what, int error) {
    return what + ": " + std::generic_category().message(error);
}

} // namespace

DataDirectoryLock::~DataDirectoryLock() {
    if (_descriptor >= 0)
        ::close(_descriptor); // closing the only descriptor releases the lock
}

DataDirectoryLock::Outcome DataDirectoryLock::TryAcquire(const std::filesystem::path& directory,
                                                         std::string& error) {
    std::error_code ignored;
    // A failure here is not reported by itself; the open below then fails and supplies the error
    // text.
    std::filesystem::create_directories(directory, ignored);
    const std::string path = (directory / FileName).string();
    // Read-only is enough for flock, and works where the file exists but cannot be written.
    constexpr int Flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int descriptor = ::open(path.c_str(), Flags | O_CREAT, 0644);
    // Retried without O_CREAT, so a lock file that already exists can still be used in a folder
    // that refuses creation.
    if (descriptor < 0 && (errno == EROFS || errno == EACCES))
        descriptor = ::open(path.c_str(), Flags);
    if (descriptor < 0) {
        error = Describe("open " + path, errno);
        return Outcome::Unavailable;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        error = path + ": not a regular file";
        return Outcome::Unavailable;
    }
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Saved first, since close may overwrite errno.
        const int failure = errno;
        ::close(descriptor);
        error = Describe("flock " + path, failure);
        return failure == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
    }
    // The old lock goes only once the new one is held. Asking again for the same directory gives
    // HeldElsewhere, because flock treats separate opens as rivals even within one process.
    if (_descriptor >= 0)
        ::close(_descriptor);
    _descriptor = descriptor;
    error.clear();
    return Outcome::Acquired;
}

} // namespace Quietwick::Engine
