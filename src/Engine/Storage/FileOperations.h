#pragma once

#include "Base/Result.h"
#include "Engine/Platform/FileSystem.h"

#include <cstddef>
#include <string>
#include <string_view>

// Whole-file reads and durable writes over an IFileSystem. Error texts name the call,
// the path and the system's message, for example "open /d/a.json: Permission denied"; an
// error from a failed call carries its errno value as the code.
namespace Quietwick::Engine::Files {

std::string DescribeError(std::string_view call, const std::string& path, int error);

// DescribeError's text with error as the code.
Base::Error SystemError(std::string_view call, const std::string& path, int error);

// The errno value whose message a text made by DescribeError carries, for the few values
// a caller tells apart (ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EISDIR, ELOOP, ENOTDIR,
// EFBIG, EIO); 0 for any other. Only for a bare text: an Error carries its code.
int ErrorCodeOf(std::string_view text);

// "a directory", "a symbolic link", "a FIFO", ...: what status describes, for messages.
std::string_view DescribeType(const FileStatus& status);

// True when something (file, directory, link) is at path; a failing stat counts as absent.
bool Exists(IFileSystem& fileSystem, const std::string& path);

// True when a regular file is at path itself, not reached through a symbolic link.
bool IsFile(IFileSystem& fileSystem, const std::string& path);

// Creates directory and its missing parents; each new directory's parent is fsynced so
// that the new entry survives a power cut.
Base::Result<void> CreateDirectories(IFileSystem& fileSystem, const std::string& directory);

// Writes contents to path (created or truncated, never through a symbolic link), fsyncs
// and closes it.
Base::Result<void> WriteFileSynced(IFileSystem& fileSystem, const std::string& path,
                                   std::string_view contents);

// Writes contents to a new file at path, fsynced and closed. Whatever a stale file left
// there is removed first, a symbolic link itself and never its target, and the file is
// created exclusively, so nothing planted at the name receives the bytes. On failure the
// file may remain; the caller removes it.
Base::Result<void> WriteNewFileSynced(IFileSystem& fileSystem, const std::string& path,
                                      std::string_view contents);

// Copies the regular file from to a new file at to, fsynced, in pieces: no size limit and
// little memory. Whatever was at to is unlinked first (a link itself, never its target)
// and the file is created exclusively; so that no reader ever sees a copy cut short, to is
// a temporary name the caller then renames into place. On failure to may remain.
Base::Result<void> CopyFileSynced(IFileSystem& fileSystem, const std::string& from, const std::string& to);

// Reads the whole file, following a symbolic link. A file longer than maxBytes is refused
// (EFBIG) without reading it. Only regular files are read ("Is a directory", or "not a
// regular file (a FIFO)"), so a FIFO or device put in the way cannot block the caller or
// feed it for ever.
Base::Result<std::string> ReadFile(IFileSystem& fileSystem, const std::string& path, std::size_t maxBytes);

// Fsyncs the directory. A file system that cannot sync directories (EINVAL, ENOTSUP)
// keeps its entries without it, so that counts as done.
Base::Result<void> SyncDirectory(IFileSystem& fileSystem, const std::string& directory);

// Replaces path with contents so that path always holds either the old or the new
// contents, even across a crash or power cut: temporaryPath is written and fsynced,
// renamed over path, and the directory fsynced. Only a regular file (or nothing) at path
// is replaced: a directory, link, FIFO or device there is refused and left as it is. On
// failure the temporary file is removed.
Base::Result<void> WriteFileAtomically(IFileSystem& fileSystem, const std::string& path,
                                       const std::string& temporaryPath, std::string_view contents);

// Moves the file at path to a name of its own beside it, "<path>.damaged-<n>", that no
// writer uses, for a store that could not read its file: the store then writes afresh and
// nothing it could not read is lost. A link is made and the old name dropped, or where
// there are no links the file is renamed to a name nothing holds. Only a regular file is
// moved. The result is the name it now has.
Base::Result<std::string> MoveAside(IFileSystem& fileSystem, const std::string& path);

// WriteFileAtomically for a path the user names (a screenshot, a tool's output): the
// temporary is a fresh name beside it (".<name>.<pid>-<n>.tmp"), created exclusively and
// never one that was there before, so no file of the user's is removed or written.
Base::Result<void> WriteUserFileAtomically(IFileSystem& fileSystem, const std::string& path,
                                           std::string_view contents);

// Unlinks path if it is there, ignoring every failure.
void RemoveQuietly(IFileSystem& fileSystem, const std::string& path);

// The directory part of path ("." when it has none).
std::string ParentDirectory(const std::string& path);

// The same operations in the out-parameter shape, for the callers that still take it.
inline bool TryCreateDirectories(IFileSystem& fileSystem, const std::string& directory, std::string& error) {
    return Base::TryUnpack(CreateDirectories(fileSystem, directory), error);
}
inline bool TryWriteFileSynced(IFileSystem& fileSystem, const std::string& path, std::string_view contents,
                               std::string& error) {
    return Base::TryUnpack(WriteFileSynced(fileSystem, path, contents), error);
}
inline bool TryWriteNewFileSynced(IFileSystem& fileSystem, const std::string& path, std::string_view contents,
                                  std::string& error) {
    return Base::TryUnpack(WriteNewFileSynced(fileSystem, path, contents), error);
}
inline bool TryCopyFileSynced(IFileSystem& fileSystem, const std::string& from, const std::string& to,
                              std::string& error) {
    return Base::TryUnpack(CopyFileSynced(fileSystem, from, to), error);
}
inline bool TryReadFile(IFileSystem& fileSystem, const std::string& path, std::size_t maxBytes,
                        std::string& contents, std::string& error) {
    return Base::TryUnpack(ReadFile(fileSystem, path, maxBytes), contents, error);
}
inline bool TrySyncDirectory(IFileSystem& fileSystem, const std::string& directory, std::string& error) {
    return Base::TryUnpack(SyncDirectory(fileSystem, directory), error);
}
inline bool TryWriteFileAtomically(IFileSystem& fileSystem, const std::string& path,
                                   const std::string& temporaryPath, std::string_view contents,
                                   std::string& error) {
    return Base::TryUnpack(WriteFileAtomically(fileSystem, path, temporaryPath, contents), error);
}
inline bool TryMoveAside(IFileSystem& fileSystem, const std::string& path, std::string& kept,
                         std::string& error) {
    return Base::TryUnpack(MoveAside(fileSystem, path), kept, error);
}
inline bool TryWriteUserFileAtomically(IFileSystem& fileSystem, const std::string& path,
                                       std::string_view contents, std::string& error) {
    return Base::TryUnpack(WriteUserFileAtomically(fileSystem, path, contents), error);
}

} // namespace Quietwick::Engine::Files
