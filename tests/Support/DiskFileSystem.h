#pragma once

#include "Engine/Platform/FileSystem.h"

#include <memory>

namespace Quietwick::Engine {

// The real file calls, for tests of the stores over files on disk.
std::shared_ptr<IFileSystem> DiskFileSystem();

} // namespace Quietwick::Engine
