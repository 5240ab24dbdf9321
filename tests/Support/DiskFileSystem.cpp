/*
 * Hands out a new PosixFileSystem, owned by shared pointer, per call.
 */
#include "DiskFileSystem.h"

#include "Engine/Backends/Posix/PosixFileSystem.h"

namespace Quietwick::Engine {

std::shared_ptr<IFileSystem> DiskFileSystem() {
    return std::make_shared<PosixFileSystem>();
}

} // namespace Quietwick::Engine
