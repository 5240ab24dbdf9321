// The game: the engine on the SDL window with the mixer on the audio device, the
// preferences file, saves and log in the data directory, the launcher and the three scenes.

#include "AppOptions.h"
#include "Engine/Backends/Posix/DataDirectory.h"
#include "Engine/Backends/Posix/DataDirectoryLock.h"
#include "Engine/Backends/Posix/FileLogSink.h"
#include "Engine/Backends/Sdl/SdlHost.h"
#include "Engine/Log/Logger.h"
#include "Launch/SceneNames.h"
#include "Systems/SaveTransfer.h"
#include "UI/RegisterGame.h"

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

// What a second game on the same data directory tells the player before it leaves.
constexpr const char* SecondGameMessage =
    "店里已经有人在值班：另一个游戏窗口正在使用同一个存档文件夹。请先关掉它，再来接班。";
// Without the lock nothing would stop a second game from tearing this one's saves.
constexpr const char* NoLockMessage =
    "存档文件夹锁不上（quietwick.lock "
    "不是普通文件，或文件夹不能写入），为免两个游戏同时写一份存档，本次不启动。"
    "请移走或修好它再试。";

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
    // One game per data directory: a second one would tear the first one's saves.
    Engine::DataDirectoryLock lock;
    std::string lockError;
    const auto lockOutcome = lock.TryAcquire(*dataDirectory, lockError);
    if (lockOutcome != Engine::DataDirectoryLock::Outcome::Acquired) {
        const bool held = lockOutcome == Engine::DataDirectoryLock::Outcome::HeldElsewhere;
        std::cerr << (held ? SecondGameMessage : NoLockMessage) << '\n';
        Engine::FileLogSink file;
        std::string logError;
        if (file.TryOpenFile(*dataDirectory / Engine::LogFileName, logError))
            Engine::Logger(file).Error((held ? "another game holds the data directory "
                                             : "no lock can be taken on the data directory ") +
                                       dataDirectory->string() + " (" + lockError + "); this one exits");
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
    // For scripts/measure-startup.sh, which times the first frames of each scene.
    if (const char* frameLog = std::getenv("QUIETWICK_FRAME_LOG"); frameLog != nullptr)
        hostOptions.frameLogPath = frameLog;

    Engine::Sdl::SdlHost host(hostOptions);
    Engine::Runtime& runtime = host.Engine();
    host.Platform().EnableFileExchange(
        Systems::SaveTransfer::FileName,
        options.importFile.empty() ? std::nullopt : std::optional<std::string>(options.importFile));
    if (auto* preferences = host.Platform().PreferencesFile()) {
        if (!preferences->LastError().empty()) {
            runtime.Log().Warning("偏好设置文件无法读取，将使用默认设置：" + preferences->LastError());
        }
        preferences->OnFlushFailure(
            [&runtime](const std::string& reason) { runtime.Log().Warning("偏好设置无法保存：" + reason); });
    }
    UI::RegisterGame(runtime);
    return host.Run(Launch::SceneNames::Bootstrap);
}
