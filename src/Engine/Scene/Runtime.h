#pragma once

#include "Engine/Log/Logger.h"
#include "Engine/Platform/Platform.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Routine.h"
#include "Engine/Scene/RoutineScheduler.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Scene/ServiceRegistry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quietwick::Engine {

// Where the log, the assets and the fonts come from is the platform's business; these are
// the runtime's own choices.
struct RuntimeOptions {
    bool recordLog{false}; // keep every log line in memory (tests)
};

// The engine: scenes of objects and components, the frame loop, routines and input events.
// The services components use (assets, fonts) belong to the host, which lends them through
// Services(). One per app; all of it runs on the main thread.
//
// A frame (Tick) runs: the back key queued since the last frame becomes this frame's;
// scene loads requested before this frame complete; Start for components that have not
// started; Update for all; then routines whose wait is over. Destroyed objects are
// reclaimed at its end.
class Runtime {
public:
    // log must outlive the runtime.
    Runtime(IPlatform& platform, Logger& log, RuntimeOptions options = {});
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    // Destroys every object (their OnDestroy runs) and every routine.
    ~Runtime();

    // Scenes by name, registered before TryStart.
    void RegisterScene(std::string name, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    // Runs before the first scene loads, in the order added.
    void AddStartupHook(std::function<void(Runtime&)> hook);
    // Runs the start-up hooks, then loads the first scene at once (before any frame).
    bool TryStart(std::string_view firstScene, std::string& error);

    // Replaces every loaded scene with the named one on a later frame; objects marked to
    // survive stay. nullptr (nothing begins) for a name no scene is registered under.
    std::shared_ptr<const SceneLoad> LoadSceneAsync(std::string_view name);
    // Whether a LoadSceneAsync is still waiting for its frame.
    bool IsLoadingScene() const { return !_pendingLoads.empty(); }
    // Something only the next frame moves on, whenever it comes: a scene load, or a routine
    // that waits for a frame (not for a time).
    bool IsWaitingForFrame() const;
    // Whether one of those loads brings the named scene (a backend may hold its frames until
    // what that scene reads has arrived).
    bool IsLoadingScene(std::string_view name) const;
    // The scene loaded last; "" before the first load.
    const Scene& ActiveScene() const { return *_scenes.back(); }
    // The loaded scenes, then the one holding the survivors: what a renderer walks.
    std::vector<const Scene*> Scenes() const;
    // The same scenes by index, for a walk that runs every frame and must not allocate.
    std::size_t SceneCount() const { return _scenes.size() + 1; }
    const Scene& SceneAt(std::size_t index) const {
        return index < _scenes.size() ? *_scenes.at(index) : *_survivors;
    }
    // Moves the object's root out of the loaded scenes, so that loads keep it.
    void SurviveSceneLoads(GameObject& object);

    // A live root object in the active scene.
    GameObject& CreateObject(std::string name);
    // Deep copy of original with its components (cloned, references into the copied tree
    // remapped) under parent (nullptr: a root of the active scene). Same name and active flag.
    GameObject& Instantiate(const GameObject& original, GameObject* parent);
    void Destroy(GameObject& object);
    // Object by "Root/Child" path in the loaded scenes, then among survivors; inactive ones too.
    GameObject* Find(std::string_view path) const;
    // The first component of type T on any object not destroyed, in creation order.
    template <class T>
    T* FindFirst() const;

    // One frame. Backends call this after moving their clock on.
    void Tick();
    std::uint64_t FrameCount() const { return _frame; }
    double RealtimeSinceStartup() const { return _platform->RealtimeSeconds(); }
    double UnscaledDeltaTime() const { return _deltaTime; }

    // Input and app events, forwarded by the backend.
    void QueueBackKey() { _backKeyQueued = true; }
    bool BackKeyPressed() const { return _backKeyThisFrame; } // during the frame after QueueBackKey
    void NotifyPause(bool paused);
    void NotifyFocus(bool focused);

    IDevice& Device() { return _platform->Device(); }
    const IDevice& Device() const { return _platform->Device(); }
    IAudioListener& AudioListener() { return _platform->AudioListener(); }
    IPreferences& Preferences() { return _platform->Preferences(); }
    // The data directory and file system saves are kept with.
    IStorage& Storage() { return _platform->Storage(); }
    // How the player takes files out and brings them in; none on most platforms.
    IFileExchange* FileExchange() { return _platform->FileExchange(); }
    // The mixer sounds play on; none on a platform without sound.
    AudioMixer* Mixer() { return _platform->Mixer(); }
    Logger& Log() { return *_log; }
    // What the host lends the scenes.
    ServiceRegistry& Services() { return _services; }
    template <class T>
    T& Service() const {
        return _services.Get<T>();
    }

    // Routines, normally reached through Component::StartRoutine.
    RoutineHandle StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    bool IsRoutineRunning(RoutineHandle handle) const;

private:
    friend class Component;
    friend class GameObject;
    friend class Scene;

    Scene& NewScene(std::string name);
    Scene& ActiveSceneForWrite() { return *_scenes.back(); }
    void ActivateScene(std::string_view name);
    void Register(Component& component);
    void WakeTree(GameObject& root);
    void Refresh(GameObject& object);
    void Transition(Component& component);
    void DestroyTree(GameObject& object);
    void ReclaimDestroyed();
    void StopRoutinesOf(const Component& owner) { _routines.StopAllOf(owner); }
    const std::vector<Component*>& Ordered();
    template <class Hook>
    void Call(Component& component, const char* what, Hook hook);

    IPlatform* _platform;
    Logger* _log;
    ServiceRegistry _services;
    RoutineScheduler _routines;
    std::map<std::string, SceneBuilder, std::less<>> _builders;
    std::vector<std::function<void(Runtime&)>> _startupHooks;
    std::vector<std::unique_ptr<Scene>> _scenes; // loaded scenes; never empty
    std::unique_ptr<Scene> _survivors;
    std::vector<std::shared_ptr<SceneLoad>> _pendingLoads;
    std::vector<Component*> _components; // every registered component, in creation order
    // Registered components by ExecutionOrder, then creation; destroyed ones stay (and are
    // skipped) until reclaimed. Sorted again only when _orderDirty.
    std::vector<Component*> _ordered;
    bool _orderDirty{false};
    std::vector<Component*> _frameSnapshot;
    std::vector<std::unique_ptr<GameObject>> _graveyard;
    std::uint64_t _nextSequence{1};
    std::uint64_t _frame{0};
    double _lastFrameTime{0.0};
    double _deltaTime{0.0};
    bool _started{false};
    bool _backKeyQueued{false};
    bool _backKeyThisFrame{false};
    bool _shuttingDown{false};
};

template <class T>
T* Runtime::FindFirst() const {
    for (Component* component : _components) {
        if (auto* match = dynamic_cast<T*>(component); match != nullptr && !component->IsDestroyed()) {
            return match;
        }
    }
    return nullptr;
}

} // namespace Quietwick::Engine
