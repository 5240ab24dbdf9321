/*
 * Installs the launcher's start-up hook, then registers the menu scenes and the game scene on the
 * same runtime.
 */
#include "UI/RegisterGame.h"

#include "Launch/GameBootstrap.h"
#include "UI/Game/GameScene.h"
#include "UI/Menu/MenuScenes.h"

namespace Quietwick::UI {

void RegisterGame(Engine::Runtime& runtime) {
    Launch::GameBootstrap::InstallStartupHook(runtime);
    RegisterMenuScenes(runtime);
    RegisterGameScene(runtime);
}

} // namespace Quietwick::UI
