/*
 * Searches the scenes depth first for a button that would take a tap, testing an object's own
 * components before its children, and passes the first hit straight up through the recursion.
 */
#include "Engine/Host/ClickableButtons.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Button.h"

namespace Quietwick::Engine {

namespace {

// The objects GetComponentsInChildren visits: an inactive or destroyed object hides its
// subtree; a destroyed component is skipped.
bool AnyClickableIn(const GameObject& object) {
    // Checking ActiveSelf alone is enough: the walk starts at the roots and turns back at an
    // inactive object, so the ancestors of an object reached here are active.
    if (object.IsDestroyed() || !object.ActiveSelf()) {
        return false;
    }
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        const auto* button = dynamic_cast<const Button*>(&object.ComponentAt(i));
        if (button != nullptr && !button->IsDestroyed() && button->IsClickable()) {
            return true;
        }
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        if (AnyClickableIn(object.Child(i))) {
            return true;
        }
    }
    return false;
}

} // namespace

bool AnyButtonClickable(const Runtime& runtime) {
    for (std::size_t s = 0; s < runtime.SceneCount(); ++s) {
        const Scene& scene = runtime.SceneAt(s);
        for (std::size_t i = 0; i < scene.RootCount(); ++i) {
            if (AnyClickableIn(scene.Root(i))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace Quietwick::Engine
