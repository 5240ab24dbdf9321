/*
 * Runs coroutines one step at a time and destroys their frames when they are not executing. Start
 * and ResumeDue both go through Resume, which runs a step and then either ends the routine or
 * stamps its new wait. The stop calls go through Finish, which marks an entry and destroys its
 * frame unless it is running. Outside StopAll, finished entries stay in both tables until Reclaim,
 * so references held across a step remain valid.
 */
#include "Engine/Scene/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace Quietwick::Engine {

RoutineScheduler::RoutineScheduler(Logger& log, std::function<double()> clock,
                                   std::function<std::string(const Component&)> ownerName)
    : _log(&log), _clock(std::move(clock)), _ownerName(std::move(ownerName)) {}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
}

// Ids count up from 1, since 0 is the empty handle. The first step may start further routines and
// grow _entries; started stays valid because each entry has its own allocation. A routine that
// ends in its first step still gives a non-zero handle, for which IsRunning is false.
RoutineHandle RoutineScheduler::Start(const Component& owner, Routine::Handle handle, std::uint64_t frame) {
    auto entry = std::make_unique<Entry>();
    entry->id = _nextId++;
    entry->owner = &owner;
    entry->handle = handle;
    Entry& started = *entry;
    _byOwner.emplace(&owner, &started);
    _entries.push_back(std::move(entry));
    Resume(started, frame);
    return RoutineHandle{started.id};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (const auto& entry : _entries) {
        if (entry->id == handle.id) {
            Finish(*entry);
            return;
        }
    }
}

void RoutineScheduler::StopAllOf(const Component& owner) {
    auto [first, last] = _byOwner.equal_range(&owner);
    if (first == last) {
        return;
    }
    // Finishing destroys a routine's frame, which may start another and move the table.
    std::vector<Entry*> owned;
    for (auto it = first; it != last; ++it) {
        owned.push_back(it->second);
    }
    for (Entry* entry : owned) {
        Finish(*entry);
    }
}

void RoutineScheduler::StopAll() {
    for (const auto& entry : _entries) {
        Finish(*entry);
    }
    _entries.clear();
    _byOwner.clear();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const auto& entry) { return entry->id == handle.id && !entry->finished; });
}

bool RoutineScheduler::IsWaitingForFrame() const {
    return std::any_of(_entries.begin(), _entries.end(), [](const auto& entry) {
        return !entry->finished && !entry->running &&
               entry->handle.promise().wait.kind == RoutineWait::Kind::Frame;
    });
}

void RoutineScheduler::ResumeDue(std::uint64_t frame) {
    // The count is taken first so that the routines added while resuming wait their turn.
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = *_entries[i];
        if (entry.finished || entry.running) {
            continue;
        }
        const RoutineWait& wait = entry.handle.promise().wait;
        // A wait stamped in frame 5 is skipped by ResumeDue(5) and can be over from ResumeDue(6)
        // on.
        if (wait.startFrame >= frame) {
            continue;
        }
        if (wait.kind == RoutineWait::Kind::Realtime && _clock() - wait.startTime < wait.seconds) {
            continue;
        }
        Resume(entry, frame);
    }
}

void RoutineScheduler::Reclaim() {
    std::erase_if(_entries, [this](const auto& entry) {
        if (!entry->finished || entry->running)
            return false;
        auto [first, last] = _byOwner.equal_range(entry->owner);
        // An owner may have several routines, so the entry's address picks the one to remove.
        for (auto it = first; it != last; ++it) {
            if (it->second == entry.get()) {
                _byOwner.erase(it);
                break;
            }
        }
        return true;
    });
}

void RoutineScheduler::Resume(Entry& entry, std::uint64_t frame) {
    entry.running = true;
    entry.handle.resume();
    entry.running = false;
    // A stop asked for while the step ran only marked the entry; the frame goes now.
    const bool stopped = std::exchange(entry.finished, false);
    auto& promise = entry.handle.promise();
    // A routine that threw is also done(), so this test comes first; otherwise the error would go
    // unlogged.
    if (promise.exception) {
        try {
            std::rethrow_exception(promise.exception);
        } catch (const std::exception& e) {
            _log->Error("exception in a routine of " + _ownerName(*entry.owner) + ": " + e.what());
        } catch (...) {
            _log->Error("exception in a routine of " + _ownerName(*entry.owner));
        }
        promise.exception = nullptr;
        Finish(entry);
        return;
    }
    // The mark was cleared above because Finish returns early on a marked entry and would leave
    // the frame alive.
    if (stopped || entry.handle.done()) {
        Finish(entry);
        return;
    }
    // The co_await replaced the whole wait, leaving its start fields zero, so they are stamped
    // after the step.
    promise.wait.startTime = _clock();
    promise.wait.startFrame = frame;
}

void RoutineScheduler::Finish(Entry& entry) {
    if (entry.finished) {
        return;
    }
    // Marked before the frame is destroyed, so that a destructor in it that stops this routine
    // again returns at once.
    entry.finished = true;
    if (!entry.running && entry.handle) {
        entry.handle.destroy();
        entry.handle = {};
    }
}

} // namespace Quietwick::Engine
