#include "Engine/Widgets/Widget.h"

#include "Engine/Scene/GameObject.h"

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
    std::stable_sort(out.begin(), out.end(),
                     [](const Widget* a, const Widget* b) { return a->DrawLayer() < b->DrawLayer(); });
}

} // namespace Quietwick::Engine
