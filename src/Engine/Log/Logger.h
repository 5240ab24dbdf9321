#pragma once

#include "Engine/Platform/LogSink.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

enum class LogLevel { Info, Warning, Error };

// The log file's name; the desktop keeps it in the platform's data directory.
inline constexpr const char* LogFileName = "quietwick.log";

struct LogEntry {
    LogLevel level{LogLevel::Info};
    std::string text;

    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// The platform log: each line goes to the platform's sink when there is one, and into
// memory when recording (the headless backend records, so tests can read it).
// A line is "[info] ", "[warning] " or "[error] " and the text, its control characters
// escaped (a line feed as \n), so that text from outside cannot forge a line; recorded
// entries keep the text as given.
class Logger {
public:
    Logger() = default;
    // sink must outlive the logger.
    explicit Logger(ILogSink& sink) : _sink(&sink) {}

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // nullptr: lines are only recorded.
    void SetSink(ILogSink* sink) { _sink = sink; }
    void SetRecording(bool recording) { _recording = recording; }

    const std::vector<LogEntry>& Entries() const { return _entries; }
    void ClearEntries() { _entries.clear(); }

private:
    ILogSink* _sink{nullptr};
    std::vector<LogEntry> _entries;
    bool _recording{false};
};

} // namespace Quietwick::Engine
