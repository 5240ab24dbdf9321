/*
 * Collects the widgets of an object and runs the layout pass over the loaded scenes. The pass goes
 * depth first and arranges an object before its children, so a child's layout reads a parent
 * rectangle that is already placed.
 */
#include "Engine/Widgets/Widget.h"

#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Runtime.h"

#include <algorithm>

namespace Quietwick::Engine {

void Widget::On(const GameObject& object, std::vector<Widget*>& out) {
    out.clear();
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        Component& component = object.ComponentAt(i);
        if (component.IsDestroyed())
            continue;
        if (auto* widget = dynamic_cast<Widget*>(&component))
            out.push_back(widget);
    }
    // A stable sort keeps widgets of equal layer in component order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Widget* a, const Widget* b) { return a->DrawLayer() < b->DrawLayer(); });
}

namespace {

// An inactive or destroyed object cuts off its whole subtree. The recursion refills the shared
// vector, so the loop over it must end before the children are visited.
void ArrangeTree(GameObject& object, std::vector<Widget*>& widgets) {
    if (object.IsDestroyed() || !object.ActiveSelf())
        return;
    Widget::On(object, widgets);
    for (Widget* widget : widgets) {
        if (widget->Enabled())
            widget->Arrange();
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        ArrangeTree(object.Child(i), widgets);
}

} // namespace

void Widget::ArrangeAll(Runtime& runtime) {
    std::vector<Widget*> widgets;
    for (const Scene* scene : runtime.Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            ArrangeTree(scene->Root(i), widgets);
    }
}

} // namespace Quietwick::Engine
