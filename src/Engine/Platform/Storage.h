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
};

} // namespace Quietwick::Engine
