/*
 * Runs a button's click handlers and picks the tint for its state. Pointer events set the held
 * flag, and a release over the button goes through Press(), as PressByPath() does, so both obey
 * IsClickable(). LookColor() supplies the tint and is also what Describe() adds to the digest, so
 * a new tint reaches both.
 */
#include "Engine/Widgets/Button.h"

#include "Engine/Scene/Runtime.h"

#include <algorithm>
#include <exception>

namespace Quietwick::Engine {

Button::HandlerId Button::AddClickHandler(ClickHandler handler) {
    const HandlerId id{_nextHandlerId++};
    _handlers.push_back(Entry{id, std::move(handler)});
    return id;
}

bool Button::RemoveClickHandler(HandlerId id) {
    return std::erase_if(_handlers, [&](const Entry& entry) { return entry.id == id; }) > 0;
}

bool Button::Press() {
    if (!IsClickable()) {
        return false;
    }
    // The loop walks a copy, and the engine and path are fetched first, so nothing after the first
    // handler call reads this object, which that handler may have destroyed.
    const std::vector<Entry> handlers = _handlers;
    Runtime& engine = Engine();
    const std::string path = Object().Path();
    for (const Entry& entry : handlers) {
        if (!entry.handler) {
            continue;
        }
        try {
            entry.handler();
        } catch (const std::exception& e) {
            engine.Log().Error("exception in a click handler of " + path + ": " + e.what());
        }
    }
    return true;
}

Color Button::LookColor() const {
    if (!_interactable)
        return _colors.disabled;
    return _held ? _colors.pressed : _colors.normal;
}

void Button::Describe(DrawDigest& digest, const PixelRect& /*rect*/, PixelRect& /*bounds*/,
                      float /*scale*/) const {
    digest.Add(LookColor());
}

bool Button::PointerDown(Vector2 /*point*/) {
    _held = true;
    return false;
}

bool Button::PointerUp(Vector2 /*point*/, bool over) {
    _held = false;
    return over && Press();
}

bool Button::PressByPath(Runtime& runtime, std::string_view path) {
    GameObject* object = runtime.Find(path);
    Button* button = object != nullptr ? object->GetComponent<Button>() : nullptr;
    return button != nullptr && button->Press();
}

} // namespace Quietwick::Engine
