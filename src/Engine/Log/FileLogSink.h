#pragma once

#include "Engine/Platform/LogSink.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace Quietwick::Engine {

// Log lines to a file and, when asked, to stderr: what a platform with files and a
// terminal supplies.
class FileLogSink final : public ILogSink {
public:
    void Write(std::string_view line) override;

    void SetEchoToStderr(bool echo) { _echo = echo; }
    // Appends to the file, creating its folder; false (and no file) when it cannot be opened.
    bool TryOpenFile(const std::filesystem::path& path, std::string& error);
    const std::filesystem::path& FilePath() const { return _filePath; }

private:
    std::ofstream _file;
    std::filesystem::path _filePath;
    bool _echo{false};
};

} // namespace Quietwick::Engine
