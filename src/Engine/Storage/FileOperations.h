#pragma once

#include "Engine/Platform/FileSystem.h"

#include <cstddef>
#include <string>
#include <string_view>

// Whole-file reads and durable writes over an IFileSystem. Error texts name the call,
// the path and the system's message, for example "open /d/a.json: Permission denied".
namespace Quietwick::Engine::Files {

std::string DescribeError(std::string_view call, const std::string& path, int error);

// True when something (file or directory) is at path; a failing stat counts as absent.
bool Exists(IFileSystem& fileSystem, const std::string& path);

// True when a regular file is at path.
bool IsFile(IFileSystem& fileSystem, const std::string& path);

// Creates directory and its missing parents; each new directory's parent is fsynced so
// that the new entry survives a power cut.
bool TryCreateDirectories(IFileSystem& fileSystem, const std::string& directory, std::string& error);

// Writes contents to path (created or truncated), fsyncs and closes it.
bool TryWriteFileSynced(IFileSystem& fileSystem, const std::string& path, std::string_view contents,
                        std::string& error);

// Reads the whole file; a file longer than maxBytes is refused (EFBIG) without reading it
// all. Only regular files are read (EISDIR for a directory, EINVAL for anything else), so
// a FIFO put in the way cannot block the caller.
bool TryReadFile(IFileSystem& fileSystem, const std::string& path, std::size_t maxBytes,
                 std::string& contents, std::string& error);

bool TrySyncDirectory(IFileSystem& fileSystem, const std::string& directory, std::string& error);

// Replaces path with contents so that path always holds either the old or the new
// contents, even across a crash or power cut: temporaryPath is written and fsynced,
// renamed over path, and the directory fsynced. On failure the temporary file is removed.
bool TryWriteFileAtomically(IFileSystem& fileSystem, const std::string& path,
                            const std::string& temporaryPath, std::string_view contents, std::string& error);

// Unlinks path if it is there, ignoring every failure.
void RemoveQuietly(IFileSystem& fileSystem, const std::string& path);

// The directory part of path ("." when it has none).
std::string ParentDirectory(const std::string& path);

} // namespace Quietwick::Engine::Files
