/*
 * Declares the file calls behind the storage classes. WebFileSystem, which wraps this class by
 * default, takes a status of 0 as success and passes other values on unchanged.
 */
#pragma once

#include "Engine/Platform/FileSystem.h"

namespace Quietwick::Engine {

// The real calls, restarted on EINTR.
class PosixFileSystem final : public IFileSystem {
public:
    int Open(const std::string& path, OpenMode mode, int& descriptor) override;
    // The byte count comes back apart from the status, so a short read can be told from a failed
    // one.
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
};

} // namespace Quietwick::Engine
