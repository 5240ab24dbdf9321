#include "Engine/Backends/Posix/FileLogSink.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Quietwick::Engine {

FileLogSink::~FileLogSink() {
    CloseFile();
}

void FileLogSink::CloseFile() {
    if (_file >= 0) {
        ::close(_file);
        _file = -1;
    }
}

void FileLogSink::Write(std::string_view line) {
    if (_echo) {
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    // Written at once, line by line: the last lines before a crash are the ones that matter.
    for (std::size_t offset = 0; _file >= 0 && offset < line.size();) {
        const ssize_t written = ::write(_file, line.data() + offset, line.size() - offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break; // a full disk loses log lines, never the game
        }
        offset += static_cast<std::size_t>(written);
    }
}

bool FileLogSink::TryOpenFile(const std::filesystem::path& path, std::string& error) {
    CloseFile();
    _filePath.clear();
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    const int file =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (file < 0) {
        // A FIFO without a reader refuses a non-blocking writer with ENXIO, a link O_NOFOLLOW
        // with ELOOP.
        const int failure = errno;
        error = "cannot open the log file " + path.string() + ": " +
                (failure == ENXIO   ? std::string("not a regular file")
                 : failure == ELOOP ? std::string("a symbolic link, not followed")
                                    : std::generic_category().message(failure));
        return false;
    }
    struct stat info {};
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(file);
        error = "cannot open the log file " + path.string() + ": not a regular file";
        return false;
    }
    ::fcntl(file, F_SETFL, O_APPEND); // blocking writes again, which a regular file makes anyway
    _file = file;
    _filePath = path;
    error.clear();
    return true;
}

} // namespace Quietwick::Engine
