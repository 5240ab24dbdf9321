/*
 * Formats a message into one prefixed, escaped line for the sink and, separately, stores the raw
 * text when recording; either can happen without the other.
 */
#include "Engine/Log/Logger.h"

#include "Base/Text.h"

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

void Logger::Write(LogLevel level, std::string_view text) {
    if (_sink != nullptr) {
        std::string line(Prefix(level));
        line.append(Base::Text::EscapeControlCharacters(text));
        // Added after the escaping, so this line feed stays a real one.
        line.push_back('\n');
        _sink->Write(line);
    }
    if (_recording) {
        _entries.push_back(LogEntry{level, std::string(text)});
    }
}

} // namespace Quietwick::Engine
