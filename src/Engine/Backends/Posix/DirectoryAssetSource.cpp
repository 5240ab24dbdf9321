/*
 * Finds, reads and lists asset files across the configured root folders. TryRead relies on Locate,
 * so both settle on the same root, while List merges the names from every root. File system errors
 * turn into a miss or a shorter list.
 */
#include "Engine/Backends/Posix/DirectoryAssetSource.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace Quietwick::Engine {

std::optional<std::string> DirectoryAssetSource::Locate(std::string_view path) const {
    const std::filesystem::path relative{std::string(path)};
    std::error_code ec;
    for (const auto& root : _roots) {
        std::filesystem::path file = root / relative;
        // The error_code overload makes an unreadable or missing root count as not found, and the
        // search moves on.
        if (std::filesystem::is_regular_file(file, ec)) {
            return file.string();
        }
    }
    return std::nullopt;
}

bool DirectoryAssetSource::TryRead(std::string_view path, std::size_t maxBytes,
                                   std::vector<std::byte>& bytes) const {
    const auto file = Locate(path);
    if (!file) {
        return false;
    }
    // Locate found a regular file, so the open cannot block; a huge one is not read.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(*file, error);
    // The size is checked before anything is allocated; a file of exactly maxBytes is still
    // accepted.
    if (error || size > maxBytes) {
        return false;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank after it was measured fails the read, and bytes is then left resized with
    // partial content.
    return static_cast<bool>(in) || bytes.empty();
}

std::vector<std::string> DirectoryAssetSource::List(std::string_view folder) const {
    std::vector<std::string> names;
    for (const auto& root : _roots) {
        std::error_code error;
        // A root without this folder sets the error, which skips the loop; the next root starts
        // with a fresh one.
        for (std::filesystem::directory_iterator it(root / std::string(folder), error), end;
             !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error)) {
                names.push_back(it->path().filename().string());
            }
        }
    }
    std::sort(names.begin(), names.end());
    // unique drops only adjacent repeats, hence the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace Quietwick::Engine
