#include "Engine/Input/PointerInput.h"

#include "Engine/Graphics/Canvas.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/RectMask.h"
#include "Engine/Widgets/RectTransform.h"

#include <algorithm>

namespace Quietwick::Engine {

namespace {

bool Contains(const RectF& rect, Vector2 point) {
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y &&
           point.y < rect.y + rect.height;
}

bool ReceivesTaps(const GameObject& object) {
    if (object.GetComponent<Button>() != nullptr || object.GetComponent<Slider>() != nullptr)
        return true;
    const Image* image = object.GetComponent<Image>();
    return image != nullptr && image->IsActiveAndEnabled() && image->BlocksTaps();
}

// Depth-first in drawing order; the last hit found is the topmost.
void Walk(const GameObject& object, const RectF& parentRect, Vector2 point, bool insideMasks,
          const GameObject*& topmost) {
    if (object.IsDestroyed() || !object.ActiveSelf())
        return;
    const RectTransform* transform = object.GetComponent<RectTransform>();
    const RectF rect = transform != nullptr ? transform->Resolve(parentRect) : parentRect;
    const bool inside = Contains(rect, point);
    if (insideMasks && inside && ReceivesTaps(object))
        topmost = &object;
    const RectMask* mask = object.GetComponent<RectMask>();
    const bool childrenInside = insideMasks && (mask == nullptr || !mask->Enabled() || inside);
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        Walk(object.Child(i), rect, point, childrenInside, topmost);
}

} // namespace

GameObject* PointerInput::HitTest(const Runtime& runtime, Vector2 point) {
    const GameObject* topmost = nullptr;
    for (const Scene* scene : runtime.Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            Walk(scene->Root(i), Canvas::ReferenceRect(), point, true, topmost);
    }
    for (const GameObject* o = topmost; o != nullptr; o = o->Parent()) {
        if (const Button* button = o->GetComponent<Button>())
            return button->IsClickable() ? const_cast<GameObject*>(o) : nullptr;
        if (const Slider* slider = o->GetComponent<Slider>())
            return slider->IsClickable() ? const_cast<GameObject*>(o) : nullptr;
    }
    return nullptr;
}

bool PointerInput::DragSlider(Runtime& /*runtime*/, Vector2 point) {
    Slider* slider = _slider.Get();
    if (slider == nullptr)
        return false;
    const RectF rect = RectTransform::ScreenRect(slider->Object(), Canvas::ReferenceRect());
    const float fraction = rect.width > 0.0f ? (point.x - rect.x) / rect.width : 0.0f;
    return slider->PointAt(fraction);
}

void PointerInput::Down(Runtime& runtime, Vector2 point) {
    Cancel();
    _down = true;
    _lastTapHandled = false;
    GameObject* target = HitTest(runtime, point);
    if (target == nullptr)
        return;
    if (Button* button = target->GetComponent<Button>()) {
        _button = button;
        button->SetHeld(true);
    } else if (Slider* slider = target->GetComponent<Slider>()) {
        _slider = slider;
        _lastTapHandled = DragSlider(runtime, point);
    }
}

void PointerInput::Move(Runtime& runtime, Vector2 point) {
    if (!_down)
        return;
    if (_slider) {
        DragSlider(runtime, point);
    } else if (Button* button = _button.Get()) {
        button->SetHeld(HitTest(runtime, point) == &button->Object());
    }
}

void PointerInput::Up(Runtime& runtime, Vector2 point) {
    if (!_down)
        return;
    if (_slider) {
        _lastTapHandled = DragSlider(runtime, point) || _lastTapHandled;
    } else if (Button* button = _button.Get()) {
        button->SetHeld(false);
        if (HitTest(runtime, point) == &button->Object())
            _lastTapHandled = button->Press();
    }
    _button = nullptr;
    _slider = nullptr;
    _down = false;
}

void PointerInput::Cancel() {
    if (Button* button = _button.Get())
        button->SetHeld(false);
    _button = nullptr;
    _slider = nullptr;
    _down = false;
}

bool PointerInput::Tap(Runtime& runtime, Vector2 point) {
    Down(runtime, point);
    Up(runtime, point);
    return _lastTapHandled;
}

} // namespace Quietwick::Engine
