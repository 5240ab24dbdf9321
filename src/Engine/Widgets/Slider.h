#pragma once

#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Widgets/Widget.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quietwick::Engine {

// The colours a slider draws with: the track, the part of it up to the value, the handle.
struct SliderColors {
    Color track{58, 66, 80, 255};
    Color fill{214, 168, 92, 255};
    Color handle{240, 236, 226, 255};
    friend bool operator==(const SliderColors&, const SliderColors&) = default;
};

// A horizontal slider over its RectTransform. Value changes notify the handlers in the order
// added; a tap or drag on the rectangle sets the value at that point.
class Slider : public ComponentOf<Slider, Widget> {
public:
    using ValueChangedHandler = std::function<void(float)>;
    struct HandlerId {
        std::uint64_t value{0};
        friend bool operator==(const HandlerId&, const HandlerId&) = default;
    };

    float Value() const { return _value; }
    // Clamped to the range; the handlers run when the value changed. NaN is ignored.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float MinValue() const { return _min; }
    float MaxValue() const { return _max; }
    // A reversed pair is put in order; the value is clamped into the new range (and notifies).
    void SetRange(float minValue, float maxValue);
    // Where the value stands in the range, 0..1.
    float NormalizedValue() const;

    HandlerId AddValueChangedHandler(ValueChangedHandler handler);
    bool RemoveValueChangedHandler(HandlerId id); // false when no such handler is attached
    std::size_t ValueChangedHandlerCount() const { return _handlers.size(); }

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable) { _interactable = interactable; }
    // What the slider sets, for a screen reader (the caption beside it); empty: none.
    const std::string& Description() const { return _description; }
    void SetDescription(std::string description) { _description = std::move(description); }
    bool IsClickable() const { return _interactable && IsActiveAndEnabled(); }

    // The height of the bar drawn (track and handle), centred in a rectangle that may be
    // taller so that it is easy to hit; 0 draws it as tall as the rectangle.
    float BarHeight() const { return _barHeight; }
    void SetBarHeight(float referencePixels) { _barHeight = referencePixels; }
    const SliderColors& Colors() const { return _colors; }
    void SetColors(const SliderColors& colors) { _colors = colors; }

    // Input: the pointer at `fraction` (0 = left end, 1 = right end) of the rectangle.
    // false when not clickable.
    bool PointAt(float fraction);

    // Drawn over the object's picture or panel: track, fill, handle (dimmed when not interactable).
    int DrawLayer() const override { return 1; }
    void Draw(Painter& painter, const PixelRect& rect) const override;
    void Describe(DrawDigest& digest, const PixelRect& rect, PixelRect& bounds, float scale) const override;
    bool StopsTaps() const override { return true; }
    bool TakesPointer() const override { return true; }
    bool AcceptsPointer() const override { return IsClickable(); }
    // The value follows the pointer from the press to the release.
    bool PointerDown(Vector2 point) override { return Follow(point); }
    void PointerMove(Vector2 point, bool /*over*/) override { Follow(point); }
    bool PointerUp(Vector2 point, bool /*over*/) override { return Follow(point); }
    bool HoldsPointer() const override { return true; }

private:
    struct Entry {
        HandlerId id;
        ValueChangedHandler handler;
    };
    float Clamp(float value) const;
    void Notify();
    bool Follow(Vector2 point);

    std::vector<Entry> _handlers;
    std::uint64_t _nextHandlerId{1};
    float _value{0.0f};
    float _min{0.0f};
    float _max{1.0f};
    bool _interactable{true};
    std::string _description;
    float _barHeight{0.0f};
    SliderColors _colors;
};

} // namespace Quietwick::Engine
