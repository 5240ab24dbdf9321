#pragma once

#include "Engine/Log/Logger.h"
#include "Engine/Scene/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quietwick::Engine {

class Component;

// The runtime's routines: which are suspended, what each waits for, whose each is. A
// routine's frame is destroyed once it finishes or is stopped, never while it runs (a step
// that stops its own routine only marks it); the entry goes at the next Reclaim.
class RoutineScheduler {
public:
    // clock gives the real time a wait is measured in; ownerName names an owner in the log
    // line of a routine that threw.
    RoutineScheduler(Logger& log, std::function<double()> clock,
                     std::function<std::string(const Component&)> ownerName);
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the first step at once; the routine's wait counts from the given frame.
    RoutineHandle Start(const Component& owner, Routine::Handle handle, std::uint64_t frame);
    void Stop(RoutineHandle handle);
    void StopAllOf(const Component& owner);
    void StopAll();
    bool IsRunning(RoutineHandle handle) const;
    // Whether a suspended routine waits for nothing but the next frame.
    bool IsWaitingForFrame() const;

    // Resumes every routine whose wait is over by this frame; the ones started while they
    // run wait for the next frame.
    void ResumeDue(std::uint64_t frame);
    // Drops the entries of finished routines.
    void Reclaim();

private:
    struct Entry {
        std::uint64_t id{0};
        const Component* owner{nullptr};
        Routine::Handle handle;
        bool running{false};
        bool finished{false};
    };

    void Resume(Entry& entry, std::uint64_t frame);
    void Finish(Entry& entry);

    Logger* _log;
    std::function<double()> _clock;
    std::function<std::string(const Component&)> _ownerName;
    std::vector<std::unique_ptr<Entry>> _entries;
    // The same entries by owner, so that stopping a component's routines (as a tree of
    // thousands of objects is destroyed) does not walk every routine.
    std::unordered_multimap<const Component*, Entry*> _byOwner;
    std::uint64_t _nextId{1};
};

} // namespace Quietwick::Engine
