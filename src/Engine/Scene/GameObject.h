#pragma once

#include "Engine/Scene/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quietwick::Engine {

class Runtime;
class Scene;

enum class IncludeInactive { No, Yes };

// A named node of a scene's object tree, owning its components and children.
// Objects are created by Scene::CreateObject, CreateChild, Runtime::CreateObject or
// Runtime::Instantiate and never by value. Destroy() takes effect at once (hooks run,
// Refs read empty, the object leaves its parent); the memory is reclaimed after the
// frame, so a destroyed object that a running handler still holds stays readable.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // "Root/Child/Grandchild", the form Runtime::Find takes.
    std::string Path() const;

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    GameObject* Parent() const { return _parent; }
    std::size_t ChildCount() const { return _children.size(); }
    GameObject& Child(std::size_t index) const { return *_children.at(index); }
    // The first direct child with that name, or a descendant by "a/b" path.
    GameObject* FindChild(std::string_view path) const;
    GameObject& CreateChild(std::string name);
    // Moves the object under newParent (nullptr: a root of the active scene).
    void SetParent(GameObject* newParent);

    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    // Self first, then descendants depth-first; inactive ones only when asked for.
    template <class T>
    T* GetComponentInChildren(IncludeInactive include = IncludeInactive::No) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(IncludeInactive include = IncludeInactive::No) const;
    std::size_t ComponentCount() const { return _components.size(); }
    Component& ComponentAt(std::size_t index) const { return *_components.at(index); }

    Runtime& Engine() const { return *_runtime; }
    bool IsDestroyed() const { return _destroyed; }
    // True once the object is part of the running game (scene content after its builder).
    bool IsLive() const { return _live; }
    void Destroy();

    // Made on first request: most objects are never referred to, and a scene of thousands
    // would otherwise allocate one per object and component. Empty once destroyed.
    LifeToken AliveToken() const {
        if (_alive == nullptr && !_destroyed) {
            _alive = std::make_shared<const int>(0);
        }
        return _alive;
    }

private:
    friend class Runtime;
    friend class Scene;

    GameObject(Runtime& runtime, std::string name) : _runtime(&runtime), _name(std::move(name)) {}
    void Attach(std::unique_ptr<Component> component);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, IncludeInactive include, bool firstOnly) const;

    Runtime* _runtime;
    std::string _name;
    GameObject* _parent{nullptr};
    Scene* _scene{nullptr}; // set on roots only
    std::vector<std::unique_ptr<GameObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    mutable LifeToken _alive;
    bool _activeSelf{true};
    bool _live{false};
    bool _destroying{false};
    bool _destroyed{false};
};

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Engine::Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *component;
    Attach(std::move(component));
    return added;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& component : _components) {
        if (auto* match = dynamic_cast<T*>(component.get()); match != nullptr && !component->IsDestroyed()) {
            return match;
        }
    }
    return nullptr;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, IncludeInactive include, bool firstOnly) const {
    if (_destroyed || (include == IncludeInactive::No && !_activeSelf)) {
        return;
    }
    for (const auto& component : _components) {
        if (auto* match = dynamic_cast<T*>(component.get()); match != nullptr && !component->IsDestroyed()) {
            out.push_back(match);
            if (firstOnly) {
                return;
            }
        }
    }
    for (const auto& child : _children) {
        child->CollectInChildren(out, include, firstOnly);
        if (firstOnly && !out.empty()) {
            return;
        }
    }
}

template <class T>
T* GameObject::GetComponentInChildren(IncludeInactive include) const {
    if (include == IncludeInactive::No && !ActiveInHierarchy()) {
        return nullptr;
    }
    std::vector<T*> found;
    CollectInChildren(found, include, true);
    return found.empty() ? nullptr : found.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(IncludeInactive include) const {
    std::vector<T*> found;
    if (include == IncludeInactive::Yes || ActiveInHierarchy()) {
        CollectInChildren(found, include, false);
    }
    return found;
}

template <class T>
T* Component::GetComponent() const {
    return _object->GetComponent<T>();
}

} // namespace Quietwick::Engine
