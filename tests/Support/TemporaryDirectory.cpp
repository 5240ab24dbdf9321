/*
 * Creates a uniquely named directory on construction and deletes it with its contents on
 * destruction, next to small helpers for reading, writing and probing files. Removal is first
 * tried as things stand; only when that reports an error are the folders opened up and removal
 * tried once more.
 */
#include "TemporaryDirectory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Quietwick::TestSupport {

namespace {

// Gives the owner full access to every folder below root, so that remove_all can empty
// them; a test may have left one read-only or unreadable to provoke a failure.
void OpenUp(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // The root comes first, since the walk below cannot list a folder it has no access to.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ignored),
         end;
         it != end; it.increment(ignored)) {
        // Links are left out because setting permissions follows them and would change a folder
        // outside the tree.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        if (ignored) {
            break;
        }
    }
}

} // namespace

TemporaryDirectory::TemporaryDirectory() {
    const std::string name = "quietwick-test-" + std::to_string(::getpid()) + "-XXXXXX";
    std::string pattern = (std::filesystem::temp_directory_path() / name).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    _path = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code error;
    std::filesystem::remove_all(_path, error);
    if (error) {
        OpenUp(_path);
        std::filesystem::remove_all(_path, error);
    }
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

bool PathExists(const std::string& path) {
    // symlink_status looks at the link itself and not at its target.
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

} // namespace Quietwick::TestSupport
