#pragma once

#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Widgets/Widget.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

// The tints a button multiplies into the Image on its own object, by state.
struct ButtonColors {
    Color normal{255, 255, 255, 255};
    Color pressed{200, 200, 200, 255};
    Color disabled{160, 160, 160, 128};
    friend bool operator==(const ButtonColors&, const ButtonColors&) = default;
};

// A button: click handlers run in the order added when it is pressed while clickable.
// A copy of a button (Runtime::Instantiate) carries copies of its handlers.
class Button : public ComponentOf<Button, Widget> {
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

    // The look: the Image on the same object drawn with LookColor() multiplied in. Not
    // interactable shows the disabled tint; a pointer held down on it the pressed one.
    const ButtonColors& Colors() const { return _colors; }
    void SetColors(const ButtonColors& colors) { _colors = colors; }
    bool Held() const { return _held; }
    void SetHeld(bool held) { _held = held; } // set by the backend's pointer input
    Color LookColor() const;

    Color Tint() const override { return LookColor(); }
    void Describe(DrawDigest& digest, const PixelRect& rect, PixelRect& bounds, float scale) const override;
    bool StopsTaps() const override { return true; }
    bool TakesPointer() const override { return true; }
    bool AcceptsPointer() const override { return IsClickable(); }
    // Held while the pointer is over it; clicks when released over it.
    bool PointerDown(Vector2 point) override;
    void PointerMove(Vector2 /*point*/, bool over) override { _held = over; }
    bool PointerUp(Vector2 point, bool over) override;
    void PointerCancel() override { _held = false; }

private:
    struct Entry {
        HandlerId id;
        ClickHandler handler;
    };
    std::vector<Entry> _handlers;
    std::uint64_t _nextHandlerId{1};
    bool _interactable{true};
    bool _held{false};
    ButtonColors _colors;
};

} // namespace Quietwick::Engine
