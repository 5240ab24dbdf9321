#pragma once

#include "Engine/GameObject.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

// A button: click handlers run in the order added when it is pressed while clickable.
// A copy of a button (Runtime::Instantiate) carries copies of its handlers.
class Button : public ComponentOf<Button> {
public:
    using ClickHandler = std::function<void()>;
    struct HandlerId {
        std::uint64_t value{0};
        friend bool operator==(const HandlerId&, const HandlerId&) = default;
    };

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable) { _interactable = interactable; }
    // Interactable, enabled and on an object active in the hierarchy.
    bool IsClickable() const { return _interactable && IsActiveAndEnabled(); }

    HandlerId AddClickHandler(ClickHandler handler);
    bool RemoveClickHandler(HandlerId id); // false when no such handler is attached
    void RemoveAllClickHandlers() { _handlers.clear(); }
    std::size_t ClickHandlerCount() const { return _handlers.size(); }

    // A tap: runs the handlers attached at this moment (one that removes another, or
    // destroys the button, does not cut the round short). false when not clickable.
    bool Press();
    // Press() on the button of the object at path; false when there is none.
    static bool PressByPath(Runtime& runtime, std::string_view path);

private:
    struct Entry {
        HandlerId id;
        ClickHandler handler;
    };
    std::vector<Entry> _handlers;
    std::uint64_t _nextHandlerId{1};
    bool _interactable{true};
};

} // namespace Quietwick::Engine
