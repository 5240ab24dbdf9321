#pragma once

#include "Engine/Scene/GameObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

class Runtime;

// A loaded scene: a name and its root objects.
class Scene {
public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return _name; }
    Runtime& Engine() const { return *_runtime; }

    // A new root object. Inside a scene builder it is not live yet: its components wake
    // once the builder has returned, so the builder can set their fields first.
    GameObject& CreateObject(std::string name);
    std::size_t RootCount() const { return _roots.size(); }
    GameObject& Root(std::size_t index) const { return *_roots.at(index); }
    // Object by "Root/Child" path, or nullptr.
    GameObject* Find(std::string_view path) const;

private:
    friend class Runtime;
    friend class GameObject;

    Scene(Runtime& runtime, std::string name) : _runtime(&runtime), _name(std::move(name)) {}
    GameObject& AdoptRoot(std::unique_ptr<GameObject> root);
    std::unique_ptr<GameObject> ReleaseRoot(const GameObject& root);

    Runtime* _runtime;
    std::string _name;
    std::vector<std::unique_ptr<GameObject>> _roots;
    bool _live{true}; // false while its builder runs
};

// Builds a scene's content by name. Bindings a builder leaves unset stay empty Refs.
using SceneBuilder = std::function<void(Scene&)>;

// An asynchronous scene load: done once the scene has replaced the loaded ones.
class SceneLoad {
public:
    const std::string& SceneName() const { return _sceneName; }
    bool IsDone() const { return _done; }

private:
    friend class Runtime;

    std::string _sceneName;
    std::uint64_t _requestFrame{0};
    bool _done{false};
};

} // namespace Quietwick::Engine
