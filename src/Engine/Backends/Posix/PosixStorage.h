#pragma once

#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Platform/Storage.h"

#include <memory>
#include <optional>
#include <string>

namespace Quietwick::Engine {

// The data directory (see DataDirectory.h), or none, over the real file calls.
class PosixStorage final : public IStorage {
public:
    explicit PosixStorage(std::optional<std::string> dataDirectory = std::nullopt)
        : _dataDirectory(std::move(dataDirectory)) {}

    std::optional<std::string> DataDirectory() const override { return _dataDirectory; }
    void SetDataDirectory(std::optional<std::string> directory) { _dataDirectory = std::move(directory); }
    std::shared_ptr<IFileSystem> FileSystem() override { return _fileSystem; }
    // Tests put a fault-injecting file system here.
    void SetFileSystem(std::shared_ptr<IFileSystem> fileSystem) { _fileSystem = std::move(fileSystem); }

private:
    std::optional<std::string> _dataDirectory;
    // FileSystem() hands out this same object each time, never a new one.
    std::shared_ptr<IFileSystem> _fileSystem{std::make_shared<PosixFileSystem>()};
};

} // namespace Quietwick::Engine
