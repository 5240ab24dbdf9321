#pragma once

#include "Base/Result.h"
#include "Engine/Platform/FileSystem.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace Quietwick::Systems {

// The node ids the player has ever seen on this device, in any run: what "skip read
// lines" may fast-forward through. Kept in its own small file beside the preferences,
// never in the save, so a new game or a chapter replay marks nothing unread.
class ReadNodeStore {
public:
    static constexpr const char* FileName = "read_nodes.json";
    static constexpr std::size_t MaxFileBytes = 1024 * 1024;

    // Reads directory/read_nodes.json when it is there; a missing, unreadable or damaged
    // file starts an empty set (the error is kept for the log, nothing is thrown).
    ReadNodeStore(std::string directory, std::shared_ptr<Engine::IFileSystem> fileSystem);

    bool IsRead(std::string_view nodeId) const { return _read.find(nodeId) != _read.end(); }
    void MarkRead(std::string_view nodeId);
    std::size_t Count() const { return _read.size(); }

    // Writes the set with an atomic replace when it changed since the last flush. False
    // (with the reason) when the write fails; the set stays in memory for the next try.
    bool TryFlush(std::string& error);
    // Why the file could not be read at construction; empty when it could (or was absent).
    const std::string& LoadError() const { return _loadError; }

private:
    Base::Result<void> Flush();

    std::string _directory;
    std::shared_ptr<Engine::IFileSystem> _fileSystem;
    std::set<std::string, std::less<>> _read;
    std::string _loadError;
    bool _dirty{false};
    bool _keepAside{false}; // the file on disk did not read: moved aside before the first write
};

} // namespace Quietwick::Systems
