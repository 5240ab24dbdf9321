/*
 * Drives the life of scenes, objects and components: it builds and tears down scenes, calls the
 * component hooks and steps the routines once per Tick. WakeTree and Refresh feed components to
 * Transition, which compares their flags with the state of their object and calls the hooks that
 * are due. Destruction has two stages: Destroy runs the hooks and moves the object to _graveyard,
 * and ReclaimDestroyed frees it at the end of a Tick, after the raw pointers in _components and
 * _ordered are gone. Hooks may create or destroy objects, so loops that call them work on copied
 * lists.
 */
#include "Engine/Scene/Runtime.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace Quietwick::Engine {

namespace {

// Objects created by the hooks of a shutdown could otherwise keep it going for ever.
constexpr int MaxTeardownPasses = 16;

// Puts the components that are not destroyed into ordered, by ExecutionOrder and among
// equals in the order given. Each component is visited once: a sort comparing through the
// components would visit each of thousands many times over, far apart in memory. Nearly
// every order is 0, so most lists come out sorted without sorting.
void OrderByExecution(const std::vector<Component*>& components, std::vector<Component*>& ordered) {
    std::vector<std::pair<int, Component*>> keyed;
    keyed.reserve(components.size());
    bool sorted = true;
    for (Component* component : components) {
        if (component->IsDestroyed()) {
            continue;
        }
        const int order = component->ExecutionOrder();
        // Each order is compared with the one before it: 0, 0, -5 clears the flag at the third,
        // and the stable sort then gives -5 followed by the two zeros as they came.
        sorted = sorted && (keyed.empty() || keyed.back().first <= order);
        keyed.emplace_back(order, component);
    }
    if (!sorted) {
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    ordered.clear();
    ordered.reserve(keyed.size());
    for (const auto& [order, component] : keyed) {
        ordered.push_back(component);
    }
}

} // namespace

// Runs one hook and turns an exception into a log line, so the caller's loop carries on with the
// next component. The callers set their state flags before calling, so a hook that throws counts
// as having run and is not repeated.
template <class Hook>
void Runtime::Call(Component& component, const char* what, Hook hook) {
    try {
        hook();
    } catch (const std::exception& e) {
        _log->Error(std::string("exception in ") + what + " of " + component._object->Path() + ": " +
                    e.what());
    } catch (...) {
        _log->Error(std::string("exception in ") + what + " of " + component._object->Path());
    }
}

Runtime::Runtime(IPlatform& platform, Logger& log, RuntimeOptions options)
    : _platform(&platform), _log(&log), _routines(
                                            log, [this] { return RealtimeSinceStartup(); },
                                            [](const Component& owner) { return owner.Object().Path(); }),
      _survivors(new Scene(*this, "DontDestroyOnLoad")) {
    _log->SetRecording(options.recordLog);
    // An unnamed scene stands in until TryStart, so start-up hooks already find one; ActivateScene
    // replaces it.
    NewScene("");
    _lastFrameTime = RealtimeSinceStartup();
}

Runtime::~Runtime() {
    // From here LoadSceneAsync returns null and StartRoutine discards what it is given, so the
    // hooks of the teardown cannot queue new work.
    _shuttingDown = true;
    // A destroy hook may create new roots, which the next pass collects. The loop ends at the
    // first pass that finds none.
    for (int pass = 0; pass < MaxTeardownPasses; ++pass) {
        std::vector<GameObject*> roots;
        for (const auto& scene : _scenes) {
            for (const auto& root : scene->_roots) {
                roots.push_back(root.get());
            }
        }
        for (const auto& root : _survivors->_roots) {
            roots.push_back(root.get());
        }
        if (roots.empty()) {
            break;
        }
        for (GameObject* root : roots) {
            Destroy(*root);
        }
    }
    _routines.StopAll();
    // The lists of raw pointers are emptied before the graveyard and the scenes, which own the
    // components, are freed.
    _components.clear();
    _ordered.clear();
    _graveyard.clear();
    _scenes.clear();
    _survivors.reset();
}

// Registering a name again replaces its builder.
void Runtime::RegisterScene(std::string name, SceneBuilder builder) {
    _builders.insert_or_assign(std::move(name), std::move(builder));
}

bool Runtime::HasScene(std::string_view name) const {
    return _builders.find(name) != _builders.end();
}

void Runtime::AddStartupHook(std::function<void(Runtime&)> hook) {
    _startupHooks.push_back(std::move(hook));
}

// Succeeds at most once. An unknown scene name fails before _started is set, so the call can be
// repeated with another name. A start-up hook or builder that throws a std::exception is logged
// and the result is still true. The hooks run before the first scene is built, and ActivateScene
// then destroys what they left in the initial scene; objects moved to _survivors stay.
bool Runtime::TryStart(std::string_view firstScene, std::string& error) {
    if (_started) {
        error = "the runtime has already started";
        return false;
    }
    if (!HasScene(firstScene)) {
        error = "no scene is registered under the name \"" + std::string(firstScene) + "\"";
        return false;
    }
    _started = true;
    for (const auto& hook : _startupHooks) {
        try {
            hook(*this);
        } catch (const std::exception& e) {
            _log->Error(std::string("exception in a start-up hook: ") + e.what());
        }
    }
    ActivateScene(firstScene);
    error.clear();
    return true;
}

// Queues the load and returns at once; a later Tick carries it out and sets _done. Null means that
// the name is not registered or the runtime is shutting down. Repeated requests are not merged:
// each one builds its scene again.
std::shared_ptr<const SceneLoad> Runtime::LoadSceneAsync(std::string_view name) {
    if (_shuttingDown || !HasScene(name)) {
        return nullptr;
    }
    auto load = std::make_shared<SceneLoad>();
    load->_sceneName = std::string(name);
    load->_requestFrame = _frame;
    _pendingLoads.push_back(load);
    return load;
}

std::vector<const Scene*> Runtime::Scenes() const {
    std::vector<const Scene*> scenes;
    for (const auto& scene : _scenes) {
        scenes.push_back(scene.get());
    }
    scenes.push_back(_survivors.get());
    return scenes;
}

// Scenes own roots, so the whole tree around the object moves, not just the object itself. A root
// that is being destroyed, belongs to no scene yet or is already among the survivors is left where
// it is.
void Runtime::SurviveSceneLoads(GameObject& object) {
    GameObject* root = &object;
    while (root->_parent != nullptr) {
        root = root->_parent;
    }
    if (root->_destroying || root->_scene == nullptr || root->_scene == _survivors.get()) {
        return;
    }
    _survivors->AdoptRoot(root->_scene->ReleaseRoot(*root));
}

GameObject& Runtime::CreateObject(std::string name) {
    return ActiveSceneForWrite().CreateObject(std::move(name));
}

// Works in a fixed order: copy the tree, remap its references, attach it, register the clones,
// then wake them. The copy is complete before it is attached, so parent may lie inside original
// without the copy descending into itself. If a hook destroys the new object while it wakes, the
// reference returned is to a destroyed object that stays readable until it is reclaimed.
GameObject& Runtime::Instantiate(const GameObject& original, GameObject* parent) {
    ReferenceMap map;
    std::vector<Component*> clones;

    // Copies object by object; components are cloned but not registered until the whole
    // tree exists, so that their references can be remapped before anything wakes.
    std::function<std::unique_ptr<GameObject>(const GameObject&)> copy = [&](const GameObject& source) {
        auto target = std::unique_ptr<GameObject>(new GameObject(*this, source._name));
        target->_activeSelf = source._activeSelf;
        map.Add(source, *target);
        for (const auto& component : source._components) {
            if (component->_destroyed) {
                continue;
            }
            std::unique_ptr<Component> clone = component->Clone();
            // A component left out here has no entry in the map, so a Ref to it in the copy goes
            // on pointing at the original.
            if (!clone) {
                _log->Warning("a component of " + source.Path() +
                              " cannot be copied; the copy goes without it");
                continue;
            }
            clone->_object = target.get();
            map.Add(*component, *clone);
            clones.push_back(clone.get());
            target->_components.push_back(std::move(clone));
        }
        for (const auto& child : source._children) {
            if (child->_destroying) {
                continue;
            }
            auto childCopy = copy(*child);
            childCopy->_parent = target.get();
            target->_children.push_back(std::move(childCopy));
        }
        return target;
    };

    std::unique_ptr<GameObject> tree = copy(original);
    // Remapping waits for the whole tree because a reference may point at an object copied later,
    // such as a following sibling.
    for (Component* clone : clones) {
        Call(*clone, "RemapReferences", [&] { clone->RemapReferences(map); });
    }
    GameObject* placed = nullptr;
    bool live = false;
    // A parent that is being destroyed cannot take the copy, which then becomes a root of the
    // active scene, as with a null parent.
    if (parent != nullptr && !parent->_destroying) {
        tree->_parent = parent;
        parent->_children.push_back(std::move(tree));
        placed = parent->_children.back().get();
        live = parent->_live;
    } else {
        Scene& scene = ActiveSceneForWrite();
        placed = &scene.AdoptRoot(std::move(tree));
        live = scene._live;
    }
    for (Component* clone : clones) {
        Register(*clone);
    }
    // In a scene still under construction the copy stays asleep, and ActivateScene wakes it after
    // the builder returns.
    if (live) {
        WakeTree(*placed);
    }
    return *placed;
}

// A second call for the same object, or one for a descendant while its ancestor is being
// destroyed, returns at once. The hooks run while the object is still attached, so they can read
// its parent and path. It is looked up among its siblings afterwards, because those hooks may have
// changed the list.
void Runtime::Destroy(GameObject& object) {
    if (object._destroying) {
        return;
    }
    DestroyTree(object);
    std::unique_ptr<GameObject> owned;
    if (object._parent != nullptr) {
        auto& siblings = object._parent->_children;
        auto it =
            std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == &object; });
        if (it != siblings.end()) {
            owned = std::move(*it);
            siblings.erase(it);
        }
    } else if (object._scene != nullptr) {
        owned = object._scene->ReleaseRoot(object);
    }
    if (owned) {
        _graveyard.push_back(std::move(owned));
    }
}

GameObject* Runtime::Find(std::string_view path) const {
    for (const auto& scene : _scenes) {
        if (GameObject* found = scene->Find(path)) {
            return found;
        }
    }
    return _survivors->Find(path);
}

bool Runtime::IsLoadingScene(std::string_view name) const {
    return std::any_of(_pendingLoads.begin(), _pendingLoads.end(),
                       [&](const auto& load) { return load->SceneName() == name; });
}

// A routine in a WaitRealtime does not count, nor do components with an Update; a queued load or a
// routine waiting on NextFrame does.
bool Runtime::IsWaitingForFrame() const {
    return IsLoadingScene() || _routines.IsWaitingForFrame();
}

// Advances one frame: time and input, scene loads, Start hooks, Update hooks, routines, then the
// freeing of destroyed objects. _frame goes up first, since both loads and routines compare their
// stamps with it.
void Runtime::Tick() {
    ++_frame;
    const double now = RealtimeSinceStartup();
    _deltaTime = now - _lastFrameTime;
    _lastFrameTime = now;
    // A key press queued between two frames is seen for exactly one frame; one queued during this
    // Tick shows in the next.
    _backKeyThisFrame = std::exchange(_backKeyQueued, false);

    // Loads asked for before this frame complete now, in the order asked.
    std::vector<std::shared_ptr<SceneLoad>> due;
    // A load asked for in frame 7 is carried out in frame 8, as 7 < 8. Due loads leave the queue
    // before any scene is activated, because builders and hooks may add to it; those additions
    // carry the current frame and wait for the next.
    std::erase_if(_pendingLoads, [&](const auto& load) {
        if (load->_requestFrame < _frame) {
            due.push_back(load);
            return true;
        }
        return false;
    });
    for (const auto& load : due) {
        ActivateScene(load->_sceneName);
        // Also set when the builder threw, which ActivateScene logs.
        load->_done = true;
    }

    // The frame's components, copied because a hook may add or destroy some; the buffer is
    // kept so that a frame allocates nothing once the scene has settled.
    std::vector<Component*>& snapshot = _frameSnapshot;
    const std::vector<Component*>& starting = Ordered();
    snapshot.assign(starting.begin(), starting.end());
    for (Component* component : snapshot) {
        // Tested again for each component, as an earlier hook may have destroyed or disabled it.
        // One that is disabled now keeps _started false and gets its Start on the first frame it
        // is active.
        if (!component->_destroyed && component->_hooksEnabled && !component->_started) {
            component->_started = true;
            Call(*component, "Start", [&] { component->Start(); });
        }
    }
    // Taken anew after the Start hooks. Components they added are in this list but have not
    // started, so the test on _started holds their Update back until the next frame.
    const std::vector<Component*>& updating = Ordered();
    snapshot.assign(updating.begin(), updating.end());
    for (Component* component : snapshot) {
        if (!component->_destroyed && component->_hooksEnabled && component->_started) {
            Call(*component, "Update", [&] { component->Update(); });
        }
    }

    // Routines started during this frame are not due until the next one.
    _routines.ResumeDue(_frame);
    // Comes last, when the hooks and routines of this frame no longer run. The snapshot may keep
    // pointers to freed components, which is harmless because it is assigned again before it is
    // next read.
    ReclaimDestroyed();
}

void Runtime::NotifyPause(bool paused) {
    // Uses a list of its own instead of _frameSnapshot, so a notification sent from a hook does
    // not overwrite the list Tick is walking.
    const std::vector<Component*> snapshot = Ordered();
    for (Component* component : snapshot) {
        if (!component->_destroyed && component->_hooksEnabled) {
            Call(*component, "OnApplicationPause", [&] { component->OnApplicationPause(paused); });
        }
    }
}

void Runtime::NotifyFocus(bool focused) {
    const std::vector<Component*> snapshot = Ordered();
    for (Component* component : snapshot) {
        if (!component->_destroyed && component->_hooksEnabled) {
            Call(*component, "OnApplicationFocus", [&] { component->OnApplicationFocus(focused); });
        }
    }
}

RoutineHandle Runtime::StartRoutine(Component& owner, Routine routine) {
    // After Release this function owns the coroutine, so each refusal below has to destroy it or
    // its frame would leak. None of its body has run by then, since a routine starts suspended.
    Routine::Handle handle = routine.Release();
    if (!handle) {
        return {};
    }
    if (_shuttingDown) {
        handle.destroy();
        return {};
    }
    // The test is on the object and not on the enabled flag: a disabled component on an active
    // object may start routines.
    if (owner._destroyed || !owner._object->_live || !owner._object->ActiveInHierarchy()) {
        handle.destroy();
        _log->Warning("routine not started: " + owner._object->Path() + " is not active");
        return {};
    }
    return _routines.Start(owner, handle, _frame);
}

void Runtime::StopRoutine(RoutineHandle handle) {
    _routines.Stop(handle);
}

bool Runtime::IsRoutineRunning(RoutineHandle handle) const {
    return _routines.IsRunning(handle);
}

Scene& Runtime::NewScene(std::string name) {
    _scenes.push_back(std::unique_ptr<Scene>(new Scene(*this, std::move(name))));
    return *_scenes.back();
}

// Replaces all scenes but the survivors by a newly built one. The old objects get their destroy
// hooks before the builder runs, and the new ones wake after it has returned.
void Runtime::ActivateScene(std::string_view name) {
    for (int pass = 0; pass < MaxTeardownPasses; ++pass) {
        std::vector<GameObject*> roots;
        for (const auto& scene : _scenes) {
            for (const auto& root : scene->_roots) {
                roots.push_back(root.get());
            }
        }
        if (roots.empty()) {
            break;
        }
        for (GameObject* root : roots) {
            Destroy(*root);
        }
    }
    // Whatever the destroy hooks of the old scene still created goes with it.
    for (const auto& scene : _scenes) {
        while (!scene->_roots.empty()) {
            _graveyard.push_back(std::move(scene->_roots.back()));
            scene->_roots.pop_back();
        }
    }
    _scenes.clear();
    Scene& scene = NewScene(std::string(name));
    // While this is false, what the builder makes stays asleep, so an Awake finds the scene fully
    // built.
    scene._live = false;
    const auto builder = _builders.find(name);
    if (builder != _builders.end() && builder->second) {
        // A builder that throws leaves the objects it had already made, and the scene goes live
        // with them.
        try {
            builder->second(scene);
        } catch (const std::exception& e) {
            _log->Error("exception while building scene " + std::string(name) + ": " + e.what());
        }
    }
    // Set before anything wakes, so that an Instantiate called from an Awake wakes its copy at
    // once.
    scene._live = true;
    std::vector<GameObject*> roots;
    for (const auto& root : scene._roots) {
        roots.push_back(root.get());
    }
    for (GameObject* root : roots) {
        WakeTree(*root);
    }
    // A builder may have marked some of its objects to survive; they wake with the scene.
    roots.clear();
    for (const auto& root : _survivors->_roots) {
        // Survivors of earlier scenes are live already and are passed over.
        if (!root->_live) {
            roots.push_back(root.get());
        }
    }
    for (GameObject* root : roots) {
        WakeTree(*root);
    }
}

void Runtime::Register(Component& component) {
    component._sequence = _nextSequence++;
    _components.push_back(&component);
    // Components come in creation order, so the ordered list only grows at its end unless
    // one runs earlier than the last; only then is it sorted again.
    if (!_orderDirty &&
        (_ordered.empty() || _ordered.back()->ExecutionOrder() <= component.ExecutionOrder())) {
        _ordered.push_back(&component);
    } else {
        // With a last order of 0, a new 0 is appended above, while a new -10 ends up here. From
        // then on components go into _components alone, until Ordered rebuilds the list from it.
        _orderDirty = true;
    }
}

// Marks the whole tree live before the first hook runs, so a hook may already use any object in
// it. Components are ordered across the tree: one of order -10 on a grandchild wakes before one of
// order 0 on the root. Each gets its Awake and OnEnable together, before the next one's Awake.
// Inactive objects become live too, but their Awake waits until they are active.
void Runtime::WakeTree(GameObject& root) {
    std::vector<Component*> components;
    std::function<void(GameObject&)> collect = [&](GameObject& object) {
        object._live = true;
        for (const auto& component : object._components) {
            components.push_back(component.get());
        }
        for (const auto& child : object._children) {
            collect(*child);
        }
    };
    collect(root);
    std::vector<Component*> ordered;
    OrderByExecution(components, ordered);
    for (Component* component : ordered) {
        Transition(*component);
    }
}

// Brings a tree's components in line with its active state, going down object by object and not by
// ExecutionOrder. The children are listed after the object's own hooks have run, so a child that
// those hooks add is included.
void Runtime::Refresh(GameObject& object) {
    if (object._destroying) {
        return;
    }
    std::vector<Component*> components;
    for (const auto& component : object._components) {
        components.push_back(component.get());
    }
    for (Component* component : components) {
        Transition(*component);
    }
    std::vector<GameObject*> children;
    for (const auto& child : object._children) {
        children.push_back(child.get());
    }
    for (GameObject* child : children) {
        Refresh(*child);
    }
}

// Calls the hooks that lead from the component's recorded state to the one it should have; with
// nothing changed it calls none. Awake needs an active object but not an enabled component. The
// flags change before their hooks run, so a nested call for the same component does not repeat
// them.
void Runtime::Transition(Component& component) {
    if (component._destroyed) {
        return;
    }
    const GameObject& object = *component._object;
    const auto objectActive = [&] {
        return object._live && !object._destroying && object.ActiveInHierarchy();
    };
    if (objectActive() && !component._awoken) {
        component._awoken = true;
        Call(component, "Awake", [&] { component.Awake(); });
        if (component._destroyed) {
            return;
        }
    }
    // Asked again because Awake may have deactivated or destroyed the object; OnEnable is then
    // left out.
    const bool active = objectActive();
    const bool enable = active && component._enabled;
    if (enable && !component._hooksEnabled) {
        component._hooksEnabled = true;
        Call(component, "OnEnable", [&] { component.OnEnable(); });
    } else if (!enable && component._hooksEnabled) {
        component._hooksEnabled = false;
        Call(component, "OnDisable", [&] { component.OnDisable(); });
    }
    // Depends on the object alone, so disabling just the component leaves its routines running.
    if (!active) {
        _routines.StopAllOf(component);
    }
}

void Runtime::DestroyTree(GameObject& object) {
    std::function<void(GameObject&)> mark = [&](GameObject& o) {
        o._destroying = true;
        for (const auto& child : o._children) {
            mark(*child);
        }
    };
    // The whole tree is marked before the first hook, so a hook that calls Destroy or Refresh on
    // an object in it has no effect.
    mark(object);
    // Depth first with one stack for the whole tree instead of two lists per object: an
    // object's components go first, then its children (as they are after those hooks ran),
    // and the object counts as destroyed once all of them are.
    struct Step {
        GameObject* object;
        bool childrenDone;
    };
    std::vector<Step> pending{{&object, false}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        GameObject& o = *step.object;
        if (step.childrenDone) {
            o._destroyed = true;
            o._alive.reset();
            continue;
        }
        const std::size_t componentCount = o._components.size();
        for (std::size_t i = 0; i < componentCount; ++i) {
            Component* component = o._components[i].get();
            if (component->_destroyed) {
                continue;
            }
            if (component->_hooksEnabled) {
                component->_hooksEnabled = false;
                Call(*component, "OnDisable", [&] { component->OnDisable(); });
            }
            if (component->_awoken) {
                Call(*component, "OnDestroy", [&] { component->OnDestroy(); });
            }
            // It stays in the ordered list, skipped as destroyed, until it is reclaimed.
            component->_destroyed = true;
            component->_alive.reset();
            // Comes after OnDestroy so that a routine started there is stopped too, and after
            // _destroyed is set so that StartRoutine refuses another.
            _routines.StopAllOf(*component);
        }
        // For a root with children A and B the stack becomes root (done), B, A. A and its subtree
        // are finished first, then B, and the root counts as destroyed last. The children are
        // pushed in reverse for this.
        pending.push_back({&o, true});
        for (auto child = o._children.rbegin(); child != o._children.rend(); ++child) {
            pending.push_back({child->get(), false});
        }
    }
}

void Runtime::ReclaimDestroyed() {
    // Runs even with an empty graveyard, because routines also finish while their owners live on.
    _routines.Reclaim();
    if (_graveyard.empty()) {
        return;
    }
    const auto destroyed = [](const Component* component) { return component->_destroyed; };
    // Both lists are filtered by reading the components, so this has to happen before the
    // graveyard frees them.
    std::erase_if(_components, destroyed);
    std::erase_if(_ordered, destroyed);
    _graveyard.clear();
}

// Sorts again only after a Register out of order. The reference is to the list itself, which
// Register may grow or a later call rebuild, so callers copy it before running hooks.
const std::vector<Component*>& Runtime::Ordered() {
    if (_orderDirty) {
        OrderByExecution(_components, _ordered);
        _orderDirty = false;
    }
    return _ordered;
}

} // namespace Quietwick::Engine
