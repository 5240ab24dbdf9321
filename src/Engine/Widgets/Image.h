#pragma once

#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Graphics/Picture.h"
#include "Engine/Scene/GameObject.h"

#include <optional>

namespace Quietwick::Engine {

// A picture or a plain panel filling its RectTransform. The colour tints the picture
// (multiplied per channel); without a picture the rectangle is filled with the colour.
// With PreserveAspect the picture keeps its proportions, centred in the rectangle.
class Image : public ComponentOf<Image> {
public:
    const std::optional<Engine::Picture>& Picture() const { return _picture; }
    void SetPicture(std::optional<Engine::Picture> picture) { _picture = std::move(picture); }
    Engine::Color Color() const { return _color; }
    void SetColor(Engine::Color color) { _color = color; }
    bool PreserveAspect() const { return _preserveAspect; }
    void SetPreserveAspect(bool preserve) { _preserveAspect = preserve; }
    // Whether a tap on it stops there (true) or reaches what lies beneath; a panel over
    // buttons keeps them from being pressed through it.
    bool BlocksTaps() const { return _blocksTaps; }
    void SetBlocksTaps(bool blocks) { _blocksTaps = blocks; }

private:
    std::optional<Engine::Picture> _picture;
    Engine::Color _color{};
    bool _preserveAspect{false};
    bool _blocksTaps{true};
};

} // namespace Quietwick::Engine
