/*
 * Works out where the user's data lives. DataDirectory gathers the candidates from its argument,
 * the environment and the account database; ResolveDataDirectory then applies the order of
 * preference to plain values, without touching the environment itself.
 */
#include "Engine/Backends/Posix/DataDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Quietwick::Engine {

namespace {

// Unset and empty variables both come out as an empty view, which the callers treat as absent.
std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view{} : std::string_view{value};
}

// HOME may be unset for services and some launchers; the account database still knows.
std::string AccountHome() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 even when the user has no entry, so the found pointer has to be checked
    // too.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
}

std::filesystem::path Absolute(const std::filesystem::path& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    // When the working directory cannot be determined, the path is returned as it was given.
    return error ? path : absolute.lexically_normal();
}

} // namespace

std::optional<std::filesystem::path>
ResolveDataDirectory(std::string_view quietwickDataDir, std::string_view xdgDataHome, std::string_view home) {
    if (!quietwickDataDir.empty())
        return Absolute(std::filesystem::path(quietwickDataDir));
    // The base directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    if (!xdgDataHome.empty() && std::filesystem::path(xdgDataHome).is_absolute())
        return (std::filesystem::path(xdgDataHome) / "quietwick").lexically_normal();
    // A home of "/home/u" gives "/home/u/.local/share/quietwick".
    if (!home.empty())
        return Absolute(std::filesystem::path(home) / ".local" / "share" / "quietwick");
    return std::nullopt;
}

std::optional<std::filesystem::path> DataDirectory() {
    return DataDirectory({});
}

std::optional<std::filesystem::path> DataDirectory(std::string_view chosen) {
    if (chosen.empty())
        chosen = Environment("QUIETWICK_DATA_DIR");
    // An owned string, because the account's home may replace it and the view passed on must stay
    // valid through the call.
    std::string home(Environment("HOME"));
    if (home.empty())
        home = AccountHome();
    return ResolveDataDirectory(chosen, Environment("XDG_DATA_HOME"), home);
}

} // namespace Quietwick::Engine
