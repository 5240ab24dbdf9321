/*
 * Each log line goes to stderr when echo is on and to the file when one is open, neither depending
 * on the other.
 */
#include "Engine/Log/FileLogSink.h"

#include <cstdio>
#include <system_error>

namespace Quietwick::Engine {

void FileLogSink::Write(std::string_view line) {
    if (_echo) {
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (_file.is_open()) {
        // Flushed line by line: the last lines before a crash are the ones that matter.
        _file.write(line.data(), static_cast<std::streamsize>(line.size()));
        _file.flush();
    }
}

bool FileLogSink::TryOpenFile(const std::filesystem::path& path, std::string& error) {
    // An open stream cannot be opened again, so the old file goes first.
    _file.close();
    _filePath.clear();
    std::error_code ec;
    // A folder that cannot be made shows as the open failing.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    _file.open(path, std::ios::out | std::ios::app | std::ios::binary);
    if (!_file.is_open()) {
        error = "cannot open the log file " + path.string();
        return false;
    }
    _filePath = path;
    error.clear();
    return true;
}

} // namespace Quietwick::Engine
