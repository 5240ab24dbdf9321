/*
 * Turns the device's safe area into anchor fractions, forced on enable and then checked every
 * frame.
 */
#include "UI/SafeAreaFitter.h"

#include "Engine/Scene/Runtime.h"

namespace Quietwick::UI {

void SafeAreaFitter::OnEnable() {
    _rectTransform = GetComponent<Engine::RectTransform>();
    ApplySafeArea(true);
}

void SafeAreaFitter::Update() {
    ApplySafeArea(false);
}

void SafeAreaFitter::ApplySafeArea(bool force) {
    Engine::RectTransform* rect = _rectTransform.Get();
    const Engine::IDevice& device = Engine().Device();
    const int width = device.ScreenWidth();
    const int height = device.ScreenHeight();
    // Returning before the last values are recorded means that the first usable screen size still
    // counts as a change.
    if (rect == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const Engine::RectF safeArea = device.SafeArea();
    if (!force && safeArea == _lastSafeArea && width == _lastScreenWidth && height == _lastScreenHeight) {
        return;
    }
    _lastSafeArea = safeArea;
    _lastScreenWidth = width;
    _lastScreenHeight = height;
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // On a 1080 x 2400 screen, a safe area with y 60 and height 2220 gives vertical anchors 60 /
    // 2400 = 0.025 and 2280 / 2400 = 0.95.
    rect->SetAnchorMin({safeArea.x / w, safeArea.y / h});
    rect->SetAnchorMax({(safeArea.x + safeArea.width) / w, (safeArea.y + safeArea.height) / h});
    rect->SetOffsetMin({0.0f, 0.0f});
    rect->SetOffsetMax({0.0f, 0.0f});
}

} // namespace Quietwick::UI
