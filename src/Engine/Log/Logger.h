#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

enum class LogLevel { Info, Warning, Error };

// The log file's name; the game keeps it in its data directory (Engine::DataDirectory()).
inline constexpr const char* LogFileName = "quietwick.log";

struct LogEntry {
    LogLevel level{LogLevel::Info};
    std::string text;

    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// The platform log: each line goes to stderr and to the log file when they are on, and
// into memory when recording (the headless backend records, so tests can read it).
// A line is "[info] ", "[warning] " or "[error] " and the text, its control characters
// escaped (a line feed as \n), so that text from outside cannot forge a line; recorded
// entries keep the text as given.
class Logger {
public:
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    ~Logger();

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    void SetEchoToStderr(bool echo) { _echo = echo; }
    void SetRecording(bool recording) { _recording = recording; }
    // Appends to the file, creating its folder; false (and no file) when it cannot be opened
    // or is not a regular file. A symbolic link at the path is not followed.
    bool TryOpenFile(const std::filesystem::path& path, std::string& error);
    const std::filesystem::path& FilePath() const { return _filePath; }

    const std::vector<LogEntry>& Entries() const { return _entries; }
    void ClearEntries() { _entries.clear(); }

private:
    void CloseFile();

    int _file{-1}; // descriptor of the log file, -1 without one
    std::filesystem::path _filePath;
    std::vector<LogEntry> _entries;
    bool _echo{true};
    bool _recording{false};
};

} // namespace Quietwick::Engine
