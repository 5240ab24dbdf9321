#pragma once

namespace Quietwick::Engine {
class Runtime;
}

namespace Quietwick::UI {

// Everything a platform's program registers before it starts the runtime at the bootstrap
// scene: the launcher's start-up hook, the menu scenes and the game scene (with the
// platform's own stores). The desktop, the browser and the whole-game tests call this one
// function, so a new scene is added in one place.
void RegisterGame(Engine::Runtime& runtime);

} // namespace Quietwick::UI
