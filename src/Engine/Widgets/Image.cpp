/*
 * Draws the picture when one with pixels is set, otherwise a rounded or square panel, and adds its
 * own inputs to the digest, while a button on the same object adds its tint itself.
 */
#include "Engine/Widgets/Image.h"

namespace Quietwick::Engine {

void Image::Draw(Painter& painter, const PixelRect& rect) const {
    const Engine::Color color = Painter::Multiply(_color, painter.Tint());
    if (_picture && _picture->pixels)
        painter.DrawPicture(rect, *_picture->pixels, _preserveAspect, color);
    else if (_cornerRadius > 0.0f)
        painter.FillRounded(rect, _cornerRadius * painter.Scale(), color);
    else
        painter.Fill(rect, color);
}

void Image::Describe(DrawDigest& digest, const PixelRect& /*rect*/, PixelRect& /*bounds*/,
                     float /*scale*/) const {
    digest.Add(1);
    digest.Add(_color);
    // The address of the pixels is hashed, not their contents.
    digest.Add(_picture ? _picture->pixels.get() : nullptr);
    digest.Add(_preserveAspect);
    digest.Add(_cornerRadius);
}

} // namespace Quietwick::Engine
