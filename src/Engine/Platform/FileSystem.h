#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quietwick::Engine {

// How a file is opened. Files are created with mode 0644. No mode that writes follows a
// symbolic link at the path (ELOOP), so a planted link cannot send a write elsewhere.
enum class OpenMode {
    Read,          // read only; never blocks on a FIFO
    WriteTruncate, // write only, created or truncated
    CreateNew,     // write only, a new file: EEXIST when anything is at the path, a link included
    Directory,     // a directory, read only, for Fsync
};

enum class FileType { Regular, Directory, Fifo, CharacterDevice, BlockDevice, Socket, Missing, Other };

// What is at a path. A symbolic link there is followed and its target described, but
// isSymbolicLink says so; a link whose target is missing has the type Missing.
struct FileStatus {
    bool isDirectory{false};
    bool isRegular{false};
    bool isSymbolicLink{false};
    FileType type{FileType::Other};
    std::uint64_t size{0};
    // Which file this is and when it last changed, to tell whether a file is still the one
    // a reader saw: the same device, inode, size, and modification and change times (the
    // change time no program can set back). Zero where the file system does not say.
    std::uint64_t device{0};
    std::uint64_t inode{0};
    std::int64_t modifiedNanoseconds{0};
    std::int64_t changedNanoseconds{0};

    bool SameFileAs(const FileStatus& other) const {
        return isRegular && other.isRegular && !isSymbolicLink && !other.isSymbolicLink && inode != 0 &&
               device == other.device && inode == other.inode && size == other.size &&
               modifiedNanoseconds == other.modifiedNanoseconds &&
               changedNanoseconds == other.changedNanoseconds;
    }
};

// The file calls that the durable writers and readers are built from, one per system
// call, so that tests can make any of them fail or stop. Every call returns 0 on
// success or the errno value of the failure; a failed call changes no out-parameter.
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    [[nodiscard]] virtual int Open(const std::string& path, OpenMode mode, int& descriptor) = 0;
    // Reads at most size bytes; count 0 means the end of the file.
    [[nodiscard]] virtual int Read(int descriptor, char* buffer, std::size_t size, std::size_t& count) = 0;
    // May write fewer than size bytes; the caller loops.
    [[nodiscard]] virtual int Write(int descriptor, const char* data, std::size_t size,
                                    std::size_t& count) = 0;
    [[nodiscard]] virtual int Fsync(int descriptor) = 0;
    [[nodiscard]] virtual int Close(int descriptor) = 0;
    // Replaces to atomically when it exists.
    [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to) = 0;
    // Swaps two existing names atomically (renameat2 with RENAME_EXCHANGE). EINVAL, ENOSYS
    // or EOPNOTSUPP when the file system cannot.
    [[nodiscard]] virtual int RenameExchange(const std::string& first, const std::string& second) = 0;
    [[nodiscard]] virtual int Link(const std::string& existing, const std::string& newPath) = 0;
    [[nodiscard]] virtual int Unlink(const std::string& path) = 0;
    // ENOENT when nothing is there (a dangling symbolic link is something).
    [[nodiscard]] virtual int Stat(const std::string& path, FileStatus& status) = 0;
    // Creates one directory (mode 0755); EEXIST when something is already there.
    [[nodiscard]] virtual int MakeDirectory(const std::string& path) = 0;
};

} // namespace Quietwick::Engine
