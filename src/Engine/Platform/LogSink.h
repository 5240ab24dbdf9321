#pragma once

#include <string_view>

namespace Quietwick::Engine {

// Where the platform's log lines go: a file and the terminal, a browser console, nowhere.
class ILogSink {
public:
    virtual ~ILogSink() = default;

    // One whole line, its level prefix first and '\n' last.
    virtual void Write(std::string_view line) = 0;
};

} // namespace Quietwick::Engine
