#include "Engine/Log/Logger.h"

#include "Base/Text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Quietwick::Engine {

namespace {

std::string_view Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "[info] ";
    case LogLevel::Warning:
        return "[warning] ";
    case LogLevel::Error:
        return "[error] ";
    }
    return "";
}

} // namespace

Logger::~Logger() {
    CloseFile();
}

void Logger::CloseFile() {
    if (_file >= 0) {
        ::close(_file);
        _file = -1;
    }
}

void Logger::Write(LogLevel level, std::string_view text) {
    std::string line(Prefix(level));
    line.append(Core::Text::EscapeControlCharacters(text));
    line.push_back('\n');
    if (_echo) {
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (_file >= 0) {
        // Written at once, line by line: the last lines before a crash are the ones that matter.
        for (std::size_t offset = 0; offset < line.size();) {
            const ssize_t written = ::write(_file, line.data() + offset, line.size() - offset);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break; // a full disk loses log lines, never the game
            offset += static_cast<std::size_t>(written);
        }
    }
    if (_recording) {
        _entries.push_back(LogEntry{level, std::string(text)});
    }
}

bool Logger::TryOpenFile(const std::filesystem::path& path, std::string& error) {
    CloseFile();
    _filePath.clear();
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    // No link is followed, and a FIFO at the path cannot block the open.
    const int file =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (file < 0) {
        error = "cannot open the log file " + path.string() + ": " + std::generic_category().message(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(file);
        error = "cannot open the log file " + path.string() + ": not a regular file";
        return false;
    }
    // Back to blocking writes, which a regular file makes anyway.
    ::fcntl(file, F_SETFL, O_APPEND);
    _file = file;
    _filePath = path;
    error.clear();
    return true;
}

} // namespace Quietwick::Engine
