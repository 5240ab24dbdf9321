#pragma once

#include <memory>
#include <type_traits>
#include <unordered_map>

namespace Quietwick::Engine {

class Component;
class GameObject;

// Every object and component holds one of these; it is reset the moment the owner is
// destroyed, which is how a Ref notices.
using LifeToken = std::shared_ptr<const int>;

// A non-owning reference to a GameObject or a component that reads as empty once the
// target is destroyed. Scene bindings are Refs, so a missing or destroyed binding is
// simply an empty Ref and every "when bound" check is `if (field)`.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _target(target) {
        if (target != nullptr) {
            _alive = target->AliveToken();
        }
    }
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return _alive.expired() ? nullptr : _target; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    T* _target{nullptr};
    std::weak_ptr<const int> _alive;
};

// Built while a tree is copied: from each original object and component to its copy.
// Components override Component::RemapReferences and pass their Ref fields through
// Remap, so a copied button that refers to its own child label refers to the copy's.
class ReferenceMap {
public:
    void Add(const GameObject& original, GameObject& copy) { _objects[&original] = &copy; }
    void Add(const Component& original, Component& copy) { _components[&original] = &copy; }

    // Points ref at the copy of its target when the target was part of the copied tree.
    template <class T>
    void Remap(Ref<T>& ref) const {
        T* target = ref.Get();
        if (target == nullptr) {
            return;
        }
        if constexpr (std::is_base_of_v<Component, T>) {
            if (auto it = _components.find(static_cast<const Component*>(target)); it != _components.end()) {
                ref = Ref<T>(static_cast<T*>(it->second));
            }
        } else {
            if (auto it = _objects.find(target); it != _objects.end()) {
                ref = Ref<T>(it->second);
            }
        }
    }

private:
    std::unordered_map<const GameObject*, GameObject*> _objects;
    std::unordered_map<const Component*, Component*> _components;
};

} // namespace Quietwick::Engine
