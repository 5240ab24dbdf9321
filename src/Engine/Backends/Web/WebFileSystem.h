#pragma once

#include "Engine/Platform/FileSystem.h"

#include <map>
#include <memory>
#include <string>

namespace Quietwick::Engine::Web {

// The file calls of the web backend, over the page's in-memory file system (reached through
// the POSIX calls). Two differences from a disk:
//   - RenameExchange is emulated by three renames (there is no renameat2). That is safe here
//     because the browser's store is written only at a directory sync, never between them.
//   - Fsync of a directory commits the whole data folder to the browser's store (Mirror.js),
//     so the stored copy is always the folder as it was at some sync. The commit settles
//     after the call; while the latest one that settled has failed, every directory sync
//     fails (ENOSPC when the origin is out of space, else EIO) and commits again.
class WebFileSystem final : public IFileSystem {
public:
    // Over the page's file system.
    WebFileSystem();
    // Over another file system (tests put a fault-injecting one here).
    explicit WebFileSystem(std::shared_ptr<IFileSystem> inner);

    int Open(const std::string& path, OpenMode mode, int& descriptor) override;
    int Read(int descriptor, char* buffer, std::size_t size, std::size_t& count) override;
    int Write(int descriptor, const char* data, std::size_t size, std::size_t& count) override;
    // A directory's sync starts the store's commit; the commit finishes after the call.
    int Fsync(int descriptor) override;
    int Close(int descriptor) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameExchange(const std::string& first, const std::string& second) override;
    int Link(const std::string& existing, const std::string& newPath) override;
    int Unlink(const std::string& path) override;
    int Stat(const std::string& path, FileStatus& status) override;
    int MakeDirectory(const std::string& path) override;

    // What quietwick_web_store_error's answer means as an errno value.
    static int StoreErrorOf(int state);

    // The name a file is parked under while two names exchange.
    static std::string ExchangeName(const std::string& first) { return first + ".exchange"; }

private:
    std::shared_ptr<IFileSystem> _inner;
    std::map<int, std::string> _directories; // open directory descriptors
};

} // namespace Quietwick::Engine::Web
