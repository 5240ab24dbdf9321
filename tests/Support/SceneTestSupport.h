#pragma once

#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/Widget.h"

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

// What a player could not read or hit on a phone, among the objects of the loaded scenes,
// hidden ones included: labels under 36 reference pixels (12 dp at 360 dp) and tap targets
// under 132 (44 dp). Labels that hold no text are skipped.
inline std::vector<std::string> TooSmallForAPhone(Engine::Headless::HeadlessHost& host) {
    std::vector<std::string> found;
    Engine::Widget::ArrangeAll(host.Engine());
    const Engine::RectF canvas = Engine::RectTransform::CanvasRect(host.Engine());
    std::vector<Engine::Widget*> widgets;
    auto visit = [&](auto& self, const Engine::GameObject& object) -> void {
        if (const auto* label = object.GetComponent<Engine::Label>();
            label != nullptr && !label->Text().empty() && label->FontSize() < 36)
            found.push_back(object.Path() + ": text of " + std::to_string(label->FontSize()));
        Engine::Widget::On(object, widgets);
        for (const Engine::Widget* widget : widgets) {
            const float height = Engine::RectTransform::ScreenRect(object, canvas).height;
            if (widget->TakesPointer() && height < 132 - 0.01f)
                found.push_back(object.Path() + ": a target " + std::to_string(height) + " tall");
        }
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            self(self, object.Child(i));
    };
    for (const Engine::Scene* scene : host.Engine().Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            visit(visit, scene->Root(i));
    }
    return found;
}

} // namespace Quietwick::UI::Testing
