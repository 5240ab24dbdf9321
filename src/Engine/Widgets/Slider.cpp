/*
 * Keeps a value inside a range, maps pointer positions to it and draws it. A press, move or
 * release runs through Follow and PointAt into SetValue, which notifies the handlers only when the
 * clamped value differs from the current one. SetRange notifies on the same condition, while
 * SetValueWithoutNotify stays silent.
 */
#include "Engine/Widgets/Slider.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Quietwick::Engine {

float Slider::Clamp(float value) const {
    return std::clamp(value, _min, _max);
}

void Slider::SetValue(float value) {
    if (std::isnan(value))
        return;
    // Clamping comes before the comparison, so pushing further past an end notifies nobody: at 1
    // in 0..1, setting 5 changes nothing.
    const float clamped = Clamp(value);
    if (clamped == _value)
        return;
    _value = clamped;
    Notify();
}

void Slider::SetValueWithoutNotify(float value) {
    if (!std::isnan(value))
        _value = Clamp(value);
}

void Slider::SetRange(float minValue, float maxValue) {
    if (std::isnan(minValue) || std::isnan(maxValue))
        return;
    // Clamp relies on _min not exceeding _max, since std::clamp is undefined for reversed bounds.
    _min = std::min(minValue, maxValue);
    _max = std::max(minValue, maxValue);
    const float clamped = Clamp(_value);
    if (clamped != _value) {
        _value = clamped;
        Notify();
    }
}

float Slider::NormalizedValue() const {
    // A range of no width would divide by zero; it reads as 0.
    return _max > _min ? (_value - _min) / (_max - _min) : 0.0f;
}

Slider::HandlerId Slider::AddValueChangedHandler(ValueChangedHandler handler) {
    // Ids count up from 1 and are not reused, so a default HandlerId matches no handler.
    const HandlerId id{_nextHandlerId++};
    _handlers.push_back(Entry{id, std::move(handler)});
    return id;
}

bool Slider::RemoveValueChangedHandler(HandlerId id) {
    return std::erase_if(_handlers, [&](const Entry& entry) { return entry.id == id; }) > 0;
}

bool Slider::PointAt(float fraction) {
    if (!IsClickable() || std::isnan(fraction))
        return false;
    // The pointer may be outside the rectangle while the slider holds it, hence the clamp. In a
    // range of -10..10 a fraction of 0.25 gives -5.
    SetValue(_min + std::clamp(fraction, 0.0f, 1.0f) * (_max - _min));
    return true;
}

bool Slider::Follow(Vector2 point) {
    const RectF rect = RectTransform::ScreenRect(Object(), RectTransform::CanvasRect(Engine()));
    return PointAt(rect.width > 0.0f ? (point.x - rect.x) / rect.width : 0.0f);
}

void Slider::Draw(Painter& painter, const PixelRect& rect) const {
    const float h = _barHeight > 0.0f ? std::min(_barHeight * painter.Scale(), rect.Height()) : rect.Height();
    const float cy = (rect.top + rect.bottom) / 2.0f;
    const float radius = h * 0.45f;
    const float trackHalf = std::max(h * 0.12f, 1.0f);
    // The handle's centre stays one radius inside each end so that the disc does not stick out. In
    // a rectangle from 0 to 200 with h = 20 it moves between 9 and 191.
    const float left = rect.left + radius;
    const float right = rect.right - radius;
    const float handleX = left + (right - left) * std::clamp(NormalizedValue(), 0.0f, 1.0f);
    const Color dim{255, 255, 255, _interactable ? std::uint8_t{255} : std::uint8_t{128}};
    painter.Fill({left, cy - trackHalf, right, cy + trackHalf}, Painter::Multiply(_colors.track, dim));
    painter.Fill({left, cy - trackHalf, handleX, cy + trackHalf}, Painter::Multiply(_colors.fill, dim));
    painter.FillDisc(handleX, cy, radius, Painter::Multiply(_colors.handle, dim));
}

void Slider::Describe(DrawDigest& digest, const PixelRect& /*rect*/, PixelRect& /*bounds*/,
                      float /*scale*/) const {
    // A new field that Draw reads must be added here too, or a change to it leaves the digest as
    // it was.
    digest.Add(2);
    digest.Add(_value);
    digest.Add(_min);
    digest.Add(_max);
    digest.Add(_interactable);
    digest.Add(_barHeight);
    digest.Add(_colors.track);
    digest.Add(_colors.fill);
    digest.Add(_colors.handle);
}

void Slider::Notify() {
    // Handlers may add or remove handlers, or destroy the slider: run this round's copy.
    const std::vector<Entry> handlers = _handlers;
    // Fixed for the round: if a handler sets the value again, that runs a nested round, and the
    // handlers still to come here get this earlier value.
    const float value = _value;
    Runtime& engine = Engine();
    for (const Entry& entry : handlers) {
        if (!entry.handler)
            continue;
        // A handler that throws a std::exception is logged and does not keep the later ones from
        // running.
        try {
            entry.handler(value);
        } catch (const std::exception& e) {
            engine.Log().Error("exception in a value handler of " + Object().Path() + ": " + e.what());
        }
    }
}

} // namespace Quietwick::Engine
