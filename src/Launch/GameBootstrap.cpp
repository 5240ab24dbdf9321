/*
 * Keeps a single launcher alive across scene loads and runs scene changes through it. The startup
 * hook creates the object; Awake registers the component and sets up the device, and Start moves
 * the game on to the main menu. Two pieces of state guard this: _instance admits one launcher, and
 * _isLoading admits one load at a time.
 */
#include "Launch/GameBootstrap.h"

#include "Base/Text.h"
#include "Engine/Scene/Runtime.h"
#include "Launch/SceneNames.h"
#include "Systems/GameSettingsService.h"

namespace Quietwick::Launch {

void GameBootstrap::InstallStartupHook(Engine::Runtime& runtime) {
    runtime.AddStartupHook(&GameBootstrap::EnsureInstance);
}

void GameBootstrap::EnsureInstance(Engine::Runtime& runtime) {
    if (_instance != nullptr) {
        return;
    }
    Engine::GameObject& object = runtime.CreateObject(ObjectName);
    GameBootstrap& launcher = object.AddComponent<GameBootstrap>();
    _instance = &launcher;
    runtime.SurviveSceneLoads(object);
}

void GameBootstrap::Awake() {
    // EnsureInstance sets _instance only after AddComponent returns, so both an empty _instance
    // and one naming this object pass. Another launcher destroys its own object and leaves the
    // device alone.
    if (_instance != nullptr && _instance != this) {
        Object().Destroy();
        return;
    }
    _instance = this;
    Engine().SurviveSceneLoads(Object());
    ConfigureRuntime(Engine());
}

void GameBootstrap::Start() {
    StartRoutine(FirstFrameRoutine());
}

void GameBootstrap::OnDestroy() {
    if (_instance == this) {
        _instance = nullptr;
    }
}

void GameBootstrap::LoadScene(std::string_view sceneName) {
    if (_isLoading || Base::Text::IsBlank(sceneName)) {
        return;
    }
    // The routine outlives this call, so it gets its own string instead of the caller's view.
    StartRoutine(LoadSceneRoutine(std::string(sceneName)));
}

void GameBootstrap::ConfigureRuntime(Engine::Runtime& runtime) {
    Engine::IDevice& device = runtime.Device();
    device.SetTargetFrameRate(30);
    device.SetVerticalSync(false);
    device.SetOrientation(Engine::ScreenOrientation::Portrait);
    device.SetScreenSleep(Engine::ScreenSleep::Never);
    Systems::GameSettingsService::Apply(nullptr, runtime.Preferences(), runtime.AudioListener());
}

Engine::Routine GameBootstrap::FirstFrameRoutine() {
    if (Engine().ActiveScene().Name() != SceneNames::Bootstrap) {
        co_return;
    }
    co_await Engine::NextFrame{};
    LoadScene(SceneNames::MainMenu);
}

Engine::Routine GameBootstrap::LoadSceneRoutine(std::string sceneName) {
    _isLoading = true;
    const auto load = Engine().LoadSceneAsync(sceneName);
    // Without this reset a load that never began would make LoadScene ignore later requests.
    if (load == nullptr) {
        Engine().Log().Error("无法加载场景：" + sceneName);
        _isLoading = false;
        co_return;
    }
    while (!load->IsDone()) {
        co_await Engine::NextFrame{};
    }
    _isLoading = false;
}

} // namespace Quietwick::Launch
