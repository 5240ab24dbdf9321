#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace Quietwick::Engine {

// The per-user data directory, an absolute path: $QUIETWICK_DATA_DIR when set and
// non-empty (a relative value is taken from the working directory), else
// $XDG_DATA_HOME/quietwick when that is absolute, else $HOME/.local/share/quietwick
// (HOME falling back to the account's home directory). None when no home is known.
// Reads the environment on every call; creates nothing on disk.
std::optional<std::filesystem::path> DataDirectory();
// The same with a directory chosen by the user (--data-dir) in place of $QUIETWICK_DATA_DIR
// when not empty.
std::optional<std::filesystem::path> DataDirectory(std::string_view chosen);

// The rule above over given variable values (empty means unset), for tests.
std::optional<std::filesystem::path>
ResolveDataDirectory(std::string_view quietwickDataDir, std::string_view xdgDataHome, std::string_view home);

} // namespace Quietwick::Engine
