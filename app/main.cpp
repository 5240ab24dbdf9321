// The game: the engine on the SDL window with the mixer on the audio device, the
// preferences file, saves and log in the data directory, the launcher and the three scenes.

#include "AppOptions.h"
#include "Engine/Backends/Posix/DataDirectory.h"
#include "Engine/Backends/Sdl/SdlHost.h"
#include "Launch/GameBootstrap.h"
#include "Launch/SceneNames.h"
#include "UI/GameScene.h"
#include "UI/MenuScenes.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

using namespace Quietwick;

namespace {

std::vector<std::filesystem::path> AssetRoots(const App::AppOptions& options) {
    if (!options.assetDirectory.empty()) {
        return {options.assetDirectory};
    }
    // The narrative files live in the sources; portraits and voice lines are built.
    return {QUIETWICK_SOURCE_ASSETS_DIR, QUIETWICK_BUILT_ASSETS_DIR};
}

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    App::AppOptions options;
    std::string error;
    if (!App::TryParseAppOptions(arguments, options, error)) {
        std::cerr << "quietwick: " << error << '\n';
        return 2;
    }
    if (options.help) {
        std::cout << App::AppUsage();
        return 0;
    }
    Engine::Sdl::SdlHostOptions hostOptions;
    // Without a display server SDL would probe Wayland (which complains on stderr) and then
    // settle for its offscreen driver; say so plainly instead, or go offscreen at once when
    // there is something to render without a window.
    if (!IsSet("SDL_VIDEODRIVER") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        if (options.screenshot.empty() && options.inputScript.empty()) {
            std::cerr << Engine::Sdl::SdlHost::NoDisplayMessage("neither DISPLAY nor WAYLAND_DISPLAY is set")
                      << '\n';
            return 1;
        }
        hostOptions.videoDriver = "offscreen";
    }
    // Every store (saves, preferences, log) finds the data directory through the platform.
    const auto dataDirectory = Engine::DataDirectory(options.dataDirectory);
    if (!dataDirectory) {
        std::cerr << "quietwick: no data directory (no home directory is known); pass --data-dir DIR\n";
        return 1;
    }

    hostOptions.windowWidth = options.windowWidth;
    hostOptions.windowHeight = options.windowHeight;
    hostOptions.safeArea = options.safeArea;
    hostOptions.inputPath = options.inputScript;
    hostOptions.screenshotPath = options.screenshot;
    hostOptions.assetRoots = AssetRoots(options);
    hostOptions.dataDirectory = *dataDirectory;
    hostOptions.logToStderr = false;

    Engine::Sdl::SdlHost host(hostOptions);
    Engine::Runtime& runtime = host.Engine();
    if (const auto* preferences = host.Platform().PreferencesFile(); !preferences->LastError().empty()) {
        runtime.Log().Warning("偏好设置文件无法读取，将使用默认设置：" + preferences->LastError());
    }
    Core::GameBootstrap::InstallStartupHook(runtime);
    UI::RegisterMenuScenes(runtime);
    UI::RegisterGameScene(runtime);
    return host.Run(Core::SceneNames::Bootstrap);
}
