#pragma once

#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/GameObject.h"

#include <string>
#include <vector>

namespace Quietwick::UI::Testing {

// The paths of the clickable buttons among the children of the object at path, in order.
inline std::vector<std::string> ClickableChildren(Engine::Headless::HeadlessHost& host, const char* path) {
    std::vector<std::string> clickable;
    const Engine::GameObject* parent = host.Engine().Find(path);
    for (std::size_t i = 0; parent != nullptr && i < parent->ChildCount(); ++i) {
        std::string child = std::string(path) + "/" + parent->Child(i).Name();
        if (host.IsClickable(child))
            clickable.push_back(std::move(child));
    }
    return clickable;
}

// The first of them, or "".
inline std::string FirstClickableChild(Engine::Headless::HeadlessHost& host, const char* path) {
    auto clickable = ClickableChildren(host, path);
    return clickable.empty() ? std::string() : clickable.front();
}

} // namespace Quietwick::UI::Testing
