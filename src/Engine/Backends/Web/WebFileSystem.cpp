/*
 * Forwards file calls to an inner file system, adding a commit to the browser's store and an
 * exchange built from renames. Open records which descriptors are directories, Fsync looks them up
 * to decide whether to commit, and Close forgets them. Results are 0 for success or an error
 * number, passed on unchanged from the inner calls.
 */
#include "Engine/Backends/Web/WebFileSystem.h"

#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Backends/Web/WebLibrary.h"

#include <cerrno>
#include <utility>

namespace Quietwick::Engine::Web {

WebFileSystem::WebFileSystem() : WebFileSystem(std::make_shared<PosixFileSystem>()) {}

WebFileSystem::WebFileSystem(std::shared_ptr<IFileSystem> inner) : _inner(std::move(inner)) {}

int WebFileSystem::Open(const std::string& path, OpenMode mode, int& descriptor) {
    const int result = _inner->Open(path, mode, descriptor);
    if (result == 0 && mode == OpenMode::Directory)
        _directories[descriptor] = path;
    return result;
}

int WebFileSystem::Read(int descriptor, char* buffer, std::size_t size, std::size_t& count) {
    return _inner->Read(descriptor, buffer, size, count);
}

int WebFileSystem::Write(int descriptor, const char* data, std::size_t size, std::size_t& count) {
    return _inner->Write(descriptor, data, size, count);
}

// State 0 is success and 1 is out of space; every other value, negative ones included, becomes
// EIO.
int WebFileSystem::StoreErrorOf(int state) {
    return state == 0 ? 0 : state == 1 ? ENOSPC : EIO;
}

int WebFileSystem::Fsync(int descriptor) {
    // A failed inner sync returns before the commit starts.
    if (const int result = _inner->Fsync(descriptor); result != 0)
        return result;
    // The commit this sync starts settles later; a store that refused the last one is told
    // now, so that no save reports success while the stored folder lags behind.
    if (_directories.contains(descriptor))
        return StoreErrorOf(quietwick_web_commit_folder());
    // A plain file's sync stops here without a commit; its data reaches the store with a later
    // directory sync.
    return 0;
}

int WebFileSystem::Close(int descriptor) {
    const int result = _inner->Close(descriptor);
    // Descriptor numbers are reused: a stale entry would make a later file with the same number
    // commit the folder. A failed close keeps the entry.
    if (result == 0)
        _directories.erase(descriptor);
    return result;
}

int WebFileSystem::Rename(const std::string& from, const std::string& to) {
    return _inner->Rename(from, to);
}

int WebFileSystem::RenameExchange(const std::string& first, const std::string& second) {
    FileStatus status;
    // Both names must exist before anything moves, so a missing one fails with nothing to undo.
    if (const int result = _inner->Stat(first, status); result != 0)
        return result;
    if (const int result = _inner->Stat(second, status); result != 0)
        return result;
    // With a holding A and b holding B: b moves to a.exchange, a moves to b, then a.exchange moves
    // to a, leaving B under a and A under b.
    const std::string parked = ExchangeName(first);
    if (const int result = _inner->Rename(second, parked); result != 0)
        return result;
    if (const int result = _inner->Rename(first, second); result != 0) {
        static_cast<void>(_inner->Rename(parked, second));
        return result;
    }
    // The undo runs in reverse, and the parked file returns to second only once second has been
    // vacated, or it would replace the other file's contents. The caller gets the first error, not
    // the undo's.
    if (const int result = _inner->Rename(parked, first); result != 0) {
        // Put both names back as they were, as far as the file system lets us.
        if (_inner->Rename(second, first) == 0)
            static_cast<void>(_inner->Rename(parked, second));
        return result;
    }
    return 0;
}

int WebFileSystem::Link(const std::string& existing, const std::string& newPath) {
    return _inner->Link(existing, newPath);
}

int WebFileSystem::Unlink(const std::string& path) {
    return _inner->Unlink(path);
}

int WebFileSystem::Stat(const std::string& path, FileStatus& status) {
    return _inner->Stat(path, status);
}

int WebFileSystem::MakeDirectory(const std::string& path) {
    return _inner->MakeDirectory(path);
}

} // namespace Quietwick::Engine::Web
