#pragma once

namespace Quietwick::Engine {

class Runtime;

// Whether a button in a loaded scene or among the survivors can be tapped now (active in its
// hierarchy, enabled, interactable). The frame loop asks on every frame a routine waits for
// one, so the walk allocates nothing and stops at the first such button.
bool AnyButtonClickable(const Runtime& runtime);

} // namespace Quietwick::Engine
