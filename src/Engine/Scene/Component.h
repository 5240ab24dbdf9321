#pragma once

#include "Engine/Scene/Ref.h"
#include "Engine/Scene/Routine.h"

#include <cstdint>
#include <memory>

namespace Quietwick::Engine {

class GameObject;
class Runtime;

// Behaviour attached to a GameObject. Derive through ComponentOf<YourType> so that copies
// of templates can clone it. The runtime calls the hooks below on the main thread:
//
//   Awake               once, when the component is first live on an active object: at once for
//                       AddComponent on a live object, after the builder for scene content
//   OnEnable/OnDisable  whenever it becomes (in)active: object active in hierarchy and enabled
//   Start               once, on the first frame it is active, before its first Update
//   Update              every frame while active
//   OnApplicationPause  the app went to (true) or came back from (false) the background
//   OnApplicationFocus  the app gained (true) or lost (false) focus
//   OnDestroy           when its object is destroyed, if Awake ran
//
// In every phase components run by ExecutionOrder (lower first), then by creation.
// An exception escaping a hook is logged as an error and the frame goes on.
class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component& operator=(const Component&) = delete;

    GameObject& Object() const { return *_object; }
    Runtime& Engine() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on a live object that is active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const { return _hooksEnabled; }
    bool IsDestroyed() const { return _destroyed; }

    virtual int ExecutionOrder() const { return 0; }

    // The routine's first step runs before this returns. Routines stop when the component
    // is destroyed or its object is deactivated; on an inactive object nothing starts and
    // an empty handle comes back (with a warning in the log).
    RoutineHandle StartRoutine(Routine routine);
    // Stops the routine if it still runs (it never resumes again) and clears the handle.
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // The first component of type T on the same object.
    template <class T>
    T* GetComponent() const;

    // Made on first request: most objects are never referred to, and a scene of thousands
    // would otherwise allocate one per object and component. Empty once destroyed.
    LifeToken AliveToken() const {
        if (_alive == nullptr && !_destroyed) {
            _alive = std::make_shared<const int>(0);
        }
        return _alive;
    }

protected:
    // Copies what a template carries (the enabled flag); run-time state starts afresh.
    Component(const Component& other) : _enabled(other._enabled) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnDestroy() {}

    // After a tree copy: point Ref fields that referred into the original tree at the copy.
    virtual void RemapReferences(const ReferenceMap& /*map*/) {}
    // A copy for Runtime::Instantiate; ComponentOf provides it.
    virtual std::unique_ptr<Component> Clone() const = 0;

private:
    friend class GameObject;
    friend class Runtime;

    GameObject* _object{nullptr};
    mutable LifeToken _alive;
    std::uint64_t _sequence{0};
    bool _enabled{true};
    bool _awoken{false};
    bool _started{false};
    bool _hooksEnabled{false}; // OnEnable ran and OnDisable has not
    bool _destroyed{false};
};

// Gives a component type its Clone (a member-wise copy). Base may be another component.
// A type that must not be copied overrides Clone to return nullptr; copies then leave it out.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;

protected:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

} // namespace Quietwick::Engine
