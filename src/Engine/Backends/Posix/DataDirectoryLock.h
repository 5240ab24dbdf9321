#pragma once

#include <filesystem>
#include <string>

namespace Quietwick::Engine {

// An advisory lock on the data directory: flock on "quietwick.lock" in it, held while the
// object lives (and released by the system when the process dies, however it dies), so
// that two games never write one save folder at once.
class DataDirectoryLock {
public:
    static constexpr const char* FileName = "quietwick.lock";

    enum class Outcome {
        Acquired,      // held until the object goes
        HeldElsewhere, // another process holds it
        Unavailable,   // no lock can be taken here (read-only folder, something in the way)
    };

    DataDirectoryLock() = default;
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;
    ~DataDirectoryLock();

    // Creates the directory when missing. For every outcome but Acquired, error says why.
    // The lock file is opened without following a link and never blocks on a FIFO.
    Outcome TryAcquire(const std::filesystem::path& directory, std::string& error);

private:
    int _descriptor{-1};
};

} // namespace Quietwick::Engine
