#pragma once

#include <chrono>

namespace Quietwick::Engine {

// A platform's realtime: a steady clock from construction, or one that moves only when
// stepped (tests, and runs without a visible window, where a frame takes one frame length
// whatever the machine does, so scripted runs are fast and repeatable). Never goes back.
class FrameClock {
public:
    enum class Mode { Steady, Stepped };

    explicit FrameClock(Mode mode = Mode::Steady) : _mode(mode) {}

    double Now() const {
        if (_mode == Mode::Stepped)
            return _steppedNow;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }
    bool IsStepped() const { return _mode == Mode::Stepped; }
    // Switching to stepped continues from zero; only done before the first frame.
    void SetMode(Mode mode) { _mode = mode; }
    // Moves a stepped clock on; a steady one ignores it.
    void Step(double seconds) { _steppedNow += seconds; }

private:
    std::chrono::steady_clock::time_point _start{std::chrono::steady_clock::now()};
    Mode _mode;
    double _steppedNow{0.0};
};

} // namespace Quietwick::Engine
