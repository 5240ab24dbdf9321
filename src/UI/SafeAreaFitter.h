#pragma once

#include "Engine/Platform/Geometry.h"
#include "Engine/Widgets/RectTransform.h"

namespace Quietwick::UI {

// Keeps the rectangle of its own object exactly on the device's safe area: anchored to the
// safe area's fractions of the screen with zero offsets, re-fitted when the safe area or the
// screen size changes. The fit is exact when the parent rectangle covers the whole screen.
class SafeAreaFitter : public Engine::ComponentOf<SafeAreaFitter> {
protected:
    void OnEnable() override;
    void Update() override;

private:
    void ApplySafeArea(bool force);

    Engine::Ref<Engine::RectTransform> _rectTransform;
    Engine::RectF _lastSafeArea{};
    int _lastScreenWidth{0};
    int _lastScreenHeight{0};
};

} // namespace Quietwick::UI
