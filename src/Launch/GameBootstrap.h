#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Routine.h"

#include <string>
#include <string_view>

namespace Quietwick::Engine {
class Runtime;
}

namespace Quietwick::Launch {

// The launcher: one component on an object that survives scene changes. It configures the
// device once, moves from the "Bootstrap" scene to the main menu, and is the one way the
// screens change scenes, one load at a time. Runs ahead of every other component.
//
// The game calls InstallStartupHook on its runtime before starting it with "Bootstrap".
class GameBootstrap : public Engine::ComponentOf<GameBootstrap> {
public:
    static constexpr int LauncherExecutionOrder = -1000;
    static constexpr const char* ObjectName = "GameBootstrap";

    int ExecutionOrder() const override { return LauncherExecutionOrder; }

    // Registers EnsureInstance to run before the first scene loads.
    static void InstallStartupHook(Engine::Runtime& runtime);
    // Creates the launcher's object with a launcher on it, unless one is registered.
    static void EnsureInstance(Engine::Runtime& runtime);
    // The registered launcher, or nullptr.
    static GameBootstrap* Instance() { return _instance; }

    // Ignored while a load is under way or for a blank name; otherwise the load begins
    // before this returns (IsLoading() is then true unless it failed to begin).
    void LoadScene(std::string_view sceneName);
    bool IsLoading() const { return _isLoading; }

protected:
    void Awake() override; // the creation step
    void Start() override; // the first-frame routine
    void OnDestroy() override;

private:
    static void ConfigureRuntime(Engine::Runtime& runtime);
    Engine::Routine FirstFrameRoutine();
    Engine::Routine LoadSceneRoutine(std::string sceneName);

    // Cleared when the registered launcher is destroyed, so that a later one can register.
    inline static GameBootstrap* _instance{nullptr};
    bool _isLoading{false};
};

} // namespace Quietwick::Launch
