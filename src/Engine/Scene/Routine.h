#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace Quietwick::Engine {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { Frame, Realtime };
    Kind kind{Kind::Frame};
    double seconds{0.0};   // Realtime: the length of the wait
    double startTime{0.0}; // filled in by the scheduler when the routine suspends
    std::uint64_t startFrame{0};
};

// A frame-stepped routine: a C++20 coroutine that co_awaits NextFrame{} or
// WaitRealtime{seconds}. Start it with Component::StartRoutine; its first step runs at
// once inside that call, every later step on the main thread during a frame.
//
//     Engine::Routine Blink() {
//         co_await Engine::NextFrame{};
//         Engine::WaitRealtime delay{0.25f};
//         co_await delay; // the same wait may be awaited again
//     }
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr exception;

        Routine get_return_object() noexcept {
            return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Hands the coroutine over to the scheduler.
    Handle Release() noexcept { return std::exchange(_handle, {}); }

private:
    explicit Routine(Handle handle) noexcept : _handle(handle) {}
    void Reset() noexcept {
        if (_handle) {
            _handle.destroy();
            _handle = {};
        }
    }

    Handle _handle;
};

// Resumes the routine on the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept {
        handle.promise().wait = RoutineWait{RoutineWait::Kind::Frame};
    }
    void await_resume() const noexcept {}
};

// Waits a span of unscaled real time. Checked once per frame, from the next frame on: the
// routine resumes on the first frame at or after `seconds` have passed since it suspended.
struct WaitRealtime {
    float seconds{0.0f};

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept {
        handle.promise().wait = RoutineWait{RoutineWait::Kind::Realtime, seconds};
    }
    void await_resume() const noexcept {}
};

// Names a started routine so it can be stopped; empty when nothing was started.
struct RoutineHandle {
    std::uint64_t id{0};

    explicit operator bool() const { return id != 0; }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;
};

} // namespace Quietwick::Engine
