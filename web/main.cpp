// The game in a browser: the engine on the page's canvas (WebHost), the data folder that
// WebPre.js loaded from IndexedDB, the launcher and the three scenes. main returns once
// the first scene is loaded; the page's animation frames run the game from then on.

#include "Engine/Backends/Web/WebHost.h"
#include "Launch/SceneNames.h"
#include "UI/RegisterGame.h"

#include <cstdio>
#include <string>

using namespace Quietwick;

int main() {
    // The page keeps the host for its whole life: nothing ends a page's program.
    auto* host = new Engine::Web::WebHost();
    Engine::Runtime& runtime = host->Engine();
    if (!host->Platform().PreferencesFile().LastError().empty()) {
        runtime.Log().Warning("偏好设置文件无法读取，将使用默认设置：" +
                              host->Platform().PreferencesFile().LastError());
    }
    UI::RegisterGame(runtime);
    // The nights and the portraits come after the menu's first frame; only a night reads them.
    host->HoldForStory(std::string(Launch::SceneNames::Game));
    std::string error;
    if (!host->TryStart(Launch::SceneNames::Bootstrap, error)) {
        std::fprintf(stderr, "quietwick: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
