#pragma once

#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Platform/FileSystem.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Quietwick::Engine {

enum class FileCall {
    Open,
    Read,
    Write,
    Fsync,
    Close,
    Rename,
    RenameExchange,
    Link,
    Unlink,
    Stat,
    MakeDirectory
};

const char* FileCallName(FileCall call);

struct FileCallRecord {
    FileCall call;
    std::string path; // for descriptor calls, the path the descriptor was opened with
    int result{0};
};

// The real file system with faults on demand: any call (counted from 0 since the last
// Reset) can be made to fail with an errno value without touching the disk, every call
// of one kind can fail, and a crash can be simulated after any call, from which on every
// call does nothing and fails with EIO, leaving the disk exactly as a killed process would.
class FaultInjectingFileSystem final : public IFileSystem {
public:
    ~FaultInjectingFileSystem() override;

    void FailCall(std::size_t index, int error);
    void FailEvery(FileCall call, int error);
    void FailEvery(FileCall call, const std::string& pathSuffix, int error);
    // The next `times` calls of one kind on a path ending in pathSuffix fail; later ones run.
    void FailTimes(FileCall call, const std::string& pathSuffix, int error, int times);
    void CrashAfter(std::size_t callCount);
    bool Crashed() const { return _crashAt && _calls.size() > *_crashAt; }

    const std::vector<FileCallRecord>& Calls() const { return _calls; }
    std::size_t CallCount() const { return _calls.size(); }
    // Clears the faults and the record, and closes descriptors a crash left open.
    void Reset();

    int Open(const std::string& path, OpenMode mode, int& descriptor) override;
    int Read(int descriptor, char* buffer, std::size_t size, std::size_t& count) override;
    int Write(int descriptor, const char* data, std::size_t size, std::size_t& count) override;
    int Fsync(int descriptor) override;
    int Close(int descriptor) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameExchange(const std::string& first, const std::string& second) override;
    int Link(const std::string& existing, const std::string& newPath) override;
    int Unlink(const std::string& path) override;
    int Stat(const std::string& path, FileStatus& status) override;
    int MakeDirectory(const std::string& path) override;

private:
    struct EveryRule {
        FileCall call;
        std::string pathSuffix;
        int error;
        int times{-1}; // how many more calls fail; -1: every one
    };

    // The error to give instead of running the call, or 0 to run it.
    int Intercept(FileCall call, const std::string& path);
    int Record(int result);
    std::string PathOf(int descriptor) const;

    PosixFileSystem _inner;
    std::vector<FileCallRecord> _calls;
    std::map<std::size_t, int> _failAt;
    std::vector<EveryRule> _failEvery;
    std::optional<std::size_t> _crashAt;
    std::map<int, std::string> _open;
};

} // namespace Quietwick::Engine
