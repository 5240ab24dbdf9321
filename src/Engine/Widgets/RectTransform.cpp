/*
 * Turns anchors and offsets into rectangles, from one parent up to a whole chain of ancestors.
 * Resolve does a single step, and ScreenRect repeats it from the outermost rectangle inwards. The
 * single setters raise the revision on each call, even for an equal value, while Place raises it
 * once and only for a real change.
 */
#include "Engine/Widgets/RectTransform.h"

#include "Engine/Graphics/Canvas.h"
#include "Engine/Scene/Runtime.h"

#include <vector>

namespace Quietwick::Engine {

void RectTransform::SetAnchorMin(Vector2 anchor) {
    _anchorMin = anchor;
    ++_revision;
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
    _anchorMax = anchor;
    ++_revision;
}

void RectTransform::SetOffsetMin(Vector2 offset) {
    _offsetMin = offset;
    ++_revision;
}

void RectTransform::SetOffsetMax(Vector2 offset) {
    _offsetMax = offset;
    ++_revision;
}

void RectTransform::Place(Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin, Vector2 offsetMax) {
    if (_anchorMin == anchorMin && _anchorMax == anchorMax && _offsetMin == offsetMin &&
        _offsetMax == offsetMax)
        return;
    _anchorMin = anchorMin;
    _anchorMax = anchorMax;
    _offsetMin = offsetMin;
    _offsetMax = offsetMax;
    ++_revision;
}

// In a parent 1000 wide at x 0, anchors 0.5 and 1 with offsets 10 and -10 give left 510, right 990
// and width 480. Nothing is clamped, so offsets that cross yield a negative size.
RectF RectTransform::Resolve(const RectF& parent) const {
    const float left = parent.x + _anchorMin.x * parent.width + _offsetMin.x;
    const float bottom = parent.y + _anchorMin.y * parent.height + _offsetMin.y;
    const float right = parent.x + _anchorMax.x * parent.width + _offsetMax.x;
    const float top = parent.y + _anchorMax.y * parent.height + _offsetMax.y;
    return RectF{left, bottom, right - left, top - bottom};
}

RectF RectTransform::CanvasRect(const Runtime& runtime) {
    const IDevice& device = runtime.Device();
    return Canvas::ForScreen(device.ScreenWidth(), device.ScreenHeight());
}

CanvasFit RectTransform::CanvasFitFor(const Runtime& runtime, int targetWidth, int targetHeight) {
    return Canvas::Fit(CanvasRect(runtime), targetWidth, targetHeight);
}

RectF RectTransform::ScreenRect(const GameObject& object, const RectF& screen) {
    std::vector<const RectTransform*> chain;
    for (const GameObject* o = &object; o != nullptr; o = o->Parent()) {
        if (const auto* rect = o->GetComponent<RectTransform>()) {
            chain.push_back(rect);
        }
    }
    RectF result = screen;
    // Collected from the object upwards, hence walked backwards. Objects without a RectTransform
    // are passed over, and with none at all the screen itself is returned.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        result = (*it)->Resolve(result);
    }
    return result;
}

} // namespace Quietwick::Engine
