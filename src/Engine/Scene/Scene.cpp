/*
 * Keeps a scene's root objects and resolves paths to objects among them. Roots enter through
 * AdoptRoot and leave through ReleaseRoot, which keep each root's scene pointer in step with the
 * list that owns it.
 */
#include "Engine/Scene/Scene.h"

#include "Engine/Scene/Runtime.h"

#include <algorithm>

namespace Quietwick::Engine {

Scene::~Scene() = default;

GameObject& Scene::CreateObject(std::string name) {
    auto root = std::unique_ptr<GameObject>(new GameObject(*_runtime, std::move(name)));
    root->_live = _live;
    return AdoptRoot(std::move(root));
}

GameObject* Scene::Find(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (const auto& root : _roots) {
        if (root->Name() != head) {
            continue;
        }
        if (slash == std::string_view::npos) {
            return root.get();
        }
        // Roots may share a name, so a miss goes on to the next one: "A/B" still finds B under a
        // second A.
        if (GameObject* found = root->FindChild(path.substr(slash + 1))) {
            return found;
        }
    }
    return nullptr;
}

GameObject& Scene::AdoptRoot(std::unique_ptr<GameObject> root) {
    root->_parent = nullptr;
    root->_scene = this;
    _roots.push_back(std::move(root));
    return *_roots.back();
}

std::unique_ptr<GameObject> Scene::ReleaseRoot(const GameObject& root) {
    auto it = std::find_if(_roots.begin(), _roots.end(), [&](const auto& r) { return r.get() == &root; });
    if (it == _roots.end()) {
        return nullptr;
    }
    // Taken out before the erase, which would otherwise destroy the object with its slot.
    auto released = std::move(*it);
    _roots.erase(it);
    released->_scene = nullptr;
    return released;
}

} // namespace Quietwick::Engine
