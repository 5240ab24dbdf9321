#pragma once

#include "Engine/Platform/FileSystem.h"

#include <memory>
#include <optional>
#include <string>

namespace Quietwick::Engine {

// Where the game keeps its own files (saves, preferences, the log): the per-user data
// directory and the file calls to reach it with.
class IStorage {
public:
    virtual ~IStorage() = default;

    // An absolute directory, created on first write; none when the platform has nowhere to
    // keep files (saves then fail and preferences stay in memory).
    virtual std::optional<std::string> DataDirectory() const = 0;
    // Shared so that the stores built on it may keep it; it lives as long as any of them.
    virtual std::shared_ptr<IFileSystem> FileSystem() = 0;
    // Where a sync only starts the write to the real store (the browser's), the errno value
    // of the latest write that has failed since; 0 while the store holds the last synced
    // folder or is still writing it. The store keeps trying at every sync.
    virtual int DeferredError() const { return 0; }
};

} // namespace Quietwick::Engine
