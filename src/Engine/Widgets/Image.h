#pragma once

#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Graphics/Picture.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Widgets/Widget.h"

#include <optional>

namespace Quietwick::Engine {

// A picture or a plain panel filling its RectTransform. The colour tints the picture
// (multiplied per channel); without a picture the rectangle is filled with the colour.
// With PreserveAspect the picture keeps its proportions, centred in the rectangle. The tint
// of the object's other widgets (a button's look) is multiplied in.
class Image : public ComponentOf<Image, Widget> {
public:
    const std::optional<Engine::Picture>& Picture() const { return _picture; }
    void SetPicture(std::optional<Engine::Picture> picture) { _picture = std::move(picture); }
    Engine::Color Color() const { return _color; }
    void SetColor(Engine::Color color) { _color = color; }
    // Rounds the corners of a plain panel, in reference pixels; pictures stay square.
    float CornerRadius() const { return _cornerRadius; }
    void SetCornerRadius(float radius) { _cornerRadius = radius; }
    bool PreserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) { _preserveAspect = preserve; }
    // Whether a tap on it stops there (true) or reaches what lies beneath; a panel over
    // buttons keeps them from being pressed through it.
    bool BlocksTaps() const { return _blocksTaps; }
    void SetBlocksTaps(bool blocks) { _blocksTaps = blocks; }

    void Draw(Painter& painter, const PixelRect& rect) const override;
    void Describe(DrawDigest& digest, const PixelRect& rect, PixelRect& bounds, float scale) const override;
    bool StopsTaps() const override { return IsActiveAndEnabled() && _blocksTaps; }

private:
    std::optional<Engine::Picture> _picture;
    Engine::Color _color{};
    float _cornerRadius{0.0f};
    bool _preserveAspect{false};
    bool _blocksTaps{true};
};

} // namespace Quietwick::Engine
