#pragma once

#include "Engine/Graphics/Canvas.h"
#include "Engine/Graphics/ImageRgba8.h"

#include <bit>
#include <cstdint>
#include <string>

namespace Quietwick::Engine {

class IGlyphSource;
class TextBlock;

// What a widget draws with: a target image whose pixels are all opaque, a clip (the masks
// above the widget) that nothing is drawn outside, and the scale from reference to target
// pixels. Positions are target pixels, y down.
class Painter {
public:
    Painter(ImageRgba8& target, const PixelBox& clip, float scale)
        : _target(&target), _clip(clip), _scale(scale) {}

    float Scale() const { return _scale; } // target pixels per reference pixel
    const PixelBox& Clip() const { return _clip; }
    void SetClip(const PixelBox& clip) { _clip = clip; }
    // A colour the object's other widgets ask to multiply into its picture or panel (a
    // button's state); opaque white when none does.
    Color Tint() const { return _tint; }
    void SetTint(Color tint) { _tint = tint; }

    // The pixels of rect, snapped to whole pixels; "source over" when the colour is not opaque.
    void Fill(const PixelRect& rect, Color color);
    // Fill with the corners rounded to `radius` target pixels, antialiased.
    void FillRounded(const PixelRect& rect, float radius, Color color);
    // A disc centred at (cx, cy), antialiased.
    void FillDisc(float cx, float cy, float radius, Color color);
    // The picture stretched over rect (or fitted and centred, keeping its proportions),
    // sampled bilinearly and multiplied by tint.
    void DrawPicture(PixelRect rect, const ImageRgba8& picture, bool preserveAspect, Color tint);
    // `image` with its top-left corner at (x, y), only inside `area` (and the clip), at
    // `opacity`: a copy where both are opaque, "source over" elsewhere.
    void Blit(const ImageRgba8& image, int x, int y, const PixelBox& area, std::uint8_t opacity);
    // The block's visible characters, its layout placed at the origin (the rectangle's top-left).
    void DrawText(TextBlock& block, IGlyphSource& glyphs, int originX, int originY);

    static Color Multiply(Color a, Color b);

private:
    ImageRgba8* _target;
    PixelBox _clip;
    float _scale;
    Color _tint{255, 255, 255, 255};
};

// FNV-1a over the values a drawing depends on: equal digests draw equal pictures.
class DrawDigest {
public:
    std::uint64_t Value() const { return _value; }

    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            _value ^= bytes[i];
            _value *= 1099511628211ull;
        }
    }
    template <class T>
    void Add(const T& v) {
        Bytes(&v, sizeof v);
    }
    void Add(const Color& c) { Add(std::bit_cast<std::uint32_t>(c)); }
    void Add(const std::string& s) {
        Add(s.size());
        Bytes(s.data(), s.size());
    }

private:
    std::uint64_t _value{14695981039346656037ull};
};

} // namespace Quietwick::Engine
