/*
 * Passes file calls to an inner file system, logs them, and can answer with an errno value
 * instead. An operation first goes through Intercept, which appends to _calls and picks a fault;
 * unless there is one, the inner call runs, and Record stores the result in the entry just added.
 * The two must stay paired, with no other logged call between them. _open maps descriptors to
 * paths, so that calls taking a descriptor can be matched by path too.
 */
#include "FaultInjectingFileSystem.h"

#include <cerrno>

namespace Quietwick::Engine {

const char* FileCallName(FileCall call) {
    switch (call) {
    case FileCall::Open:
        return "open";
    case FileCall::Read:
        return "read";
    case FileCall::Write:
        return "write";
    case FileCall::Fsync:
        return "fsync";
    case FileCall::Close:
        return "close";
    case FileCall::Rename:
        return "rename";
    case FileCall::RenameExchange:
        return "renameat2";
    case FileCall::Link:
        return "link";
    case FileCall::Unlink:
        return "unlink";
    case FileCall::Stat:
        return "stat";
    case FileCall::MakeDirectory:
        return "mkdir";
    }
    // Reached by a value that has no case above.
    return "?";
}

FaultInjectingFileSystem::~FaultInjectingFileSystem() {
    Reset();
}

// The index counts calls of every kind from 0 since the last Reset. Setting the same index again
// replaces its error.
void FaultInjectingFileSystem::FailCall(std::size_t index, int error) {
    _failAt[index] = error;
}

// The empty suffix matches any path, including the empty one given for an unknown descriptor.
void FaultInjectingFileSystem::FailEvery(FileCall call, int error) {
    _failEvery.push_back({call, "", error});
}

void FaultInjectingFileSystem::FailEvery(FileCall call, const std::string& pathSuffix, int error) {
    _failEvery.push_back({call, pathSuffix, error});
}

// Each match uses up one of the times; 0 matches nothing, and a negative number doesn't run out.
void FaultInjectingFileSystem::FailTimes(FileCall call, const std::string& pathSuffix, int error, int times) {
    _failEvery.push_back({call, pathSuffix, error, times});
}

// Counts from the last Reset, not from this call: CrashAfter(2) lets calls 0 and 1 through and
// fails those from index 2 on with EIO.
void FaultInjectingFileSystem::CrashAfter(std::size_t callCount) {
    _crashAt = callCount;
}

// Closes through the inner file system directly, so no configured fault or crash can leave a
// descriptor open. Clearing the log restarts call indices at 0.
void FaultInjectingFileSystem::Reset() {
    for (const auto& [descriptor, path] : _open)
        (void)_inner.Close(descriptor);
    _open.clear();
    _calls.clear();
    _failAt.clear();
    _failEvery.clear();
    _crashAt.reset();
}

// A crash wins over a fault set for an index, and that over the rules. The call is logged first,
// so a failed one takes up an index as well.
int FaultInjectingFileSystem::Intercept(FileCall call, const std::string& path) {
    const std::size_t index = _calls.size();
    _calls.push_back({call, path, 0});
    if (_crashAt && index >= *_crashAt)
        return EIO;
    if (auto found = _failAt.find(index); found != _failAt.end())
        return found->second;
    // The first matching rule in the order of adding decides, and it alone is counted down. Once
    // spent it is passed over, and a later rule can match.
    for (auto& rule : _failEvery) {
        // The length check has to come before the subtraction, which would wrap around for a path
        // shorter than the suffix.
        if (rule.call == call && rule.times != 0 && path.size() >= rule.pathSuffix.size() &&
            path.compare(path.size() - rule.pathSuffix.size(), rule.pathSuffix.size(), rule.pathSuffix) ==
                0) {
            if (rule.times > 0)
                --rule.times;
            return rule.error;
        }
    }
    return 0;
}

int FaultInjectingFileSystem::Record(int result) {
    _calls.back().result = result;
    return result;
}

std::string FaultInjectingFileSystem::PathOf(int descriptor) const {
    auto found = _open.find(descriptor);
    return found == _open.end() ? std::string() : found->second;
}

int FaultInjectingFileSystem::Open(const std::string& path, OpenMode mode, int& descriptor) {
    if (int fault = Intercept(FileCall::Open, path))
        return Record(fault);
    int result = _inner.Open(path, mode, descriptor);
    // Noted on success alone; after a failure there is no descriptor to track or close.
    if (result == 0)
        _open[descriptor] = path;
    return Record(result);
}

int FaultInjectingFileSystem::Read(int descriptor, char* buffer, std::size_t size, std::size_t& count) {
    if (int fault = Intercept(FileCall::Read, PathOf(descriptor)))
        return Record(fault);
    return Record(_inner.Read(descriptor, buffer, size, count));
}

int FaultInjectingFileSystem::Write(int descriptor, const char* data, std::size_t size, std::size_t& count) {
    if (int fault = Intercept(FileCall::Write, PathOf(descriptor)))
        return Record(fault);
    return Record(_inner.Write(descriptor, data, size, count));
}

int FaultInjectingFileSystem::Fsync(int descriptor) {
    if (int fault = Intercept(FileCall::Fsync, PathOf(descriptor)))
        return Record(fault);
    return Record(_inner.Fsync(descriptor));
}

int FaultInjectingFileSystem::Close(int descriptor) {
    if (int fault = Intercept(FileCall::Close, PathOf(descriptor))) {
        // A failing close still releases the descriptor, as on Linux; after a crash
        // nothing runs, so the descriptor stays open until Reset.
        if (!Crashed()) {
            (void)_inner.Close(descriptor);
            _open.erase(descriptor);
        }
        return Record(fault);
    }
    // Dropped whatever the inner close returns, so Reset doesn't close a number that may by then
    // belong to another file.
    _open.erase(descriptor);
    return Record(_inner.Close(descriptor));
}

int FaultInjectingFileSystem::Rename(const std::string& from, const std::string& to) {
    // Logged and matched by the source path; a suffix rule for the target doesn't apply.
    if (int fault = Intercept(FileCall::Rename, from))
        return Record(fault);
    return Record(_inner.Rename(from, to));
}

int FaultInjectingFileSystem::RenameExchange(const std::string& first, const std::string& second) {
    if (int fault = Intercept(FileCall::RenameExchange, first))
        return Record(fault);
    return Record(_inner.RenameExchange(first, second));
}

int FaultInjectingFileSystem::Link(const std::string& existing, const std::string& newPath) {
    if (int fault = Intercept(FileCall::Link, existing))
        return Record(fault);
    return Record(_inner.Link(existing, newPath));
}

int FaultInjectingFileSystem::Unlink(const std::string& path) {
    if (int fault = Intercept(FileCall::Unlink, path))
        return Record(fault);
    return Record(_inner.Unlink(path));
}

int FaultInjectingFileSystem::Stat(const std::string& path, FileStatus& status) {
    if (int fault = Intercept(FileCall::Stat, path))
        return Record(fault);
    return Record(_inner.Stat(path, status));
}

int FaultInjectingFileSystem::MakeDirectory(const std::string& path) {
    if (int fault = Intercept(FileCall::MakeDirectory, path))
        return Record(fault);
    return Record(_inner.MakeDirectory(path));
}

} // namespace Quietwick::Engine
