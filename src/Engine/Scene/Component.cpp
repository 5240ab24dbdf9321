/*
 * Passes each request on to the Runtime reached through the owning object, so everything here
 * except SetEnabled needs the component to be attached first.
 */
#include "Engine/Scene/Component.h"

#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Runtime.h"

namespace Quietwick::Engine {

Runtime& Component::Engine() const {
    return _object->Engine();
}

void Component::SetEnabled(bool enabled) {
    _enabled = enabled;
    // Before attachment or on an object not yet live, only the flag changes.
    if (_object != nullptr && _object->IsLive()) {
        Engine().Transition(*this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return Engine().StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    Engine().StopRoutine(handle);
    handle = {};
}

void Component::StopAllRoutines() {
    Engine().StopRoutinesOf(*this);
}

} // namespace Quietwick::Engine
