/*
 * Keeps the object tree, in which each parent owns its children through unique pointers and
 * children point back with plain ones. Changes to the tree are made here, and the Runtime is then
 * told, so that it can bring component state in line: Transition for one component, Refresh for an
 * object already live, WakeTree for one that becomes live. Objects that are not live change
 * silently.
 */
#include "Engine/Scene/GameObject.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Scene/Scene.h"

#include <algorithm>

namespace Quietwick::Engine {

GameObject::~GameObject() = default;

std::string GameObject::Path() const {
    std::string path = _name;
    for (const GameObject* parent = _parent; parent != nullptr; parent = parent->_parent) {
        path = parent->_name + "/" + path;
    }
    return path;
}

bool GameObject::ActiveInHierarchy() const {
    if (_destroyed) {
        return false;
    }
    for (const GameObject* object = this; object != nullptr; object = object->_parent) {
        if (!object->_activeSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || _destroyed) {
        return;
    }
    _activeSelf = active;
    if (_live) {
        _runtime->Refresh(*this);
    }
}

// Tries each child with a matching name, not just the first. For "a/b" with two children named
// "a", the second is searched when the first has no "b".
GameObject* GameObject::FindChild(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (const auto& child : _children) {
        if (child->_name != head) {
            continue;
        }
        if (slash == std::string_view::npos) {
            return child.get();
        }
        if (GameObject* found = child->FindChild(rest)) {
            return found;
        }
    }
    return nullptr;
}

GameObject& GameObject::CreateChild(std::string name) {
    auto child = std::unique_ptr<GameObject>(new GameObject(*_runtime, std::move(name)));
    child->_parent = this;
    // Liveness comes from the parent, so Attach on a child of a live object starts the component
    // at once.
    child->_live = _live;
    _children.push_back(std::move(child));
    return *_children.back();
}

void GameObject::SetParent(GameObject* newParent) {
    if (newParent == _parent || _destroyed) {
        return;
    }
    // Starts at newParent itself, so moving an object under itself is refused too. The check comes
    // before anything is detached, because a cycle would cut the subtree off from its scene with
    // its objects owning each other.
    for (const GameObject* ancestor = newParent; ancestor != nullptr; ancestor = ancestor->_parent) {
        if (ancestor == this) {
            _runtime->Log().Warning("SetParent ignored: " + Path() + " cannot move under its own descendant");
            return;
        }
    }
    std::unique_ptr<GameObject> self;
    if (_parent != nullptr) {
        auto& siblings = _parent->_children;
        auto it =
            std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
        // Ownership is taken out before the slot is erased; erasing first would destroy this
        // object in the middle of its own method.
        self = std::move(*it);
        siblings.erase(it);
    } else {
        self = _scene->ReleaseRoot(*this);
    }
    bool targetLive = false;
    if (newParent != nullptr) {
        _parent = newParent;
        newParent->_children.push_back(std::move(self));
        targetLive = newParent->_live;
    } else {
        _parent = nullptr;
        // A detached child becomes a root of the active scene.
        Scene& scene = _runtime->ActiveSceneForWrite();
        scene.AdoptRoot(std::move(self));
        targetLive = scene._live;
    }
    if (targetLive && !_live) {
        // An object entering a live tree is woken; one already live is only refreshed, since its
        // new ancestors may change whether it is active.
        _runtime->WakeTree(*this);
    } else if (_live) {
        _runtime->Refresh(*this);
    }
}

void GameObject::Destroy() {
    _runtime->Destroy(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    // Set first, because the component reaches the Runtime through this pointer, and its hooks may
    // need that as soon as Transition runs.
    component->_object = this;
    Component& attached = *component;
    if (_components.empty()) {
        _components.reserve(4); // an object rarely has more; growing one by one costs three
    }
    _components.push_back(std::move(component));
    _runtime->Register(attached);
    if (_live) {
        _runtime->Transition(attached);
    }
}

} // namespace Quietwick::Engine
