#pragma once

#include "Engine/Host/SafeAreaInsets.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Quietwick::App {

// The game's command line.
struct AppOptions {
    bool help{false};
    std::string dataDirectory;  // empty: the per-user data directory
    std::string assetDirectory; // empty: the installed game's assets
    int windowWidth{540};
    int windowHeight{960};
    Engine::SafeAreaInsets safeArea;
    std::string inputScript; // empty: interactive
    std::string screenshot;  // empty: no screenshot
    std::string importFile;  // what 导入存档 reads; empty: the last export
};

// Reads the arguments after the program name. Unknown options, missing values and bad
// sizes fail with a one-line reason.
bool TryParseAppOptions(std::span<const std::string_view> arguments, AppOptions& options, std::string& error);

// The text printed by --help.
std::string AppUsage();

} // namespace Quietwick::App
