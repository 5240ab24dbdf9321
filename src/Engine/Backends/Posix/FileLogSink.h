#pragma once

#include "Engine/Platform/LogSink.h"

#include <filesystem>
#include <string>

namespace Quietwick::Engine {

// Log lines to a file and, when asked, to stderr: what a platform with files and a
// terminal supplies.
class FileLogSink final : public ILogSink {
public:
    FileLogSink() = default;
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;
    ~FileLogSink() override;

    void Write(std::string_view line) override;

    void SetEchoToStderr(bool echo) { _echo = echo; }
    // Appends to the file, creating its folder; false (and no file) when it cannot be opened
    // or is not a regular file. A symbolic link at the path is not followed, and a FIFO
    // there is refused at once instead of blocking.
    bool TryOpenFile(const std::filesystem::path& path, std::string& error);
    const std::filesystem::path& FilePath() const { return _filePath; }

private:
    void CloseFile();

    int _file{-1}; // descriptor of the log file, -1 without one
    std::filesystem::path _filePath;
    bool _echo{false};
};

} // namespace Quietwick::Engine
