#pragma once

#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Graphics/Picture.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Widgets/Widget.h"

#include <cstdint>
#include <optional>

namespace Quietwick::Engine {

// A picture resampled once for the target's size and then copied, not sampled, every time
// it is drawn: full-screen scenes and the figures standing in them, redrawn whenever
// something moves over them. Cover fills the rectangle and crops what is left over (at the
// sides evenly, above by the focus share of the excess and below by the rest); Stand fits
// the picture inside the rectangle, standing on its bottom edge, centred, and never larger
// than its own size in reference pixels; Stretch fills the rectangle exactly (a gradient
// drawn as a strip of pixels). The tint is multiplied in, the opacity scales it.
class PictureLayer : public ComponentOf<PictureLayer, Widget> {
public:
    enum class Fit : std::uint8_t { Cover, Stand, Stretch };

    const std::optional<Engine::Picture>& Picture() const { return _picture; }
    void SetPicture(std::optional<Engine::Picture> picture);
    Fit Fitting() const { return _fit; }
    void SetFit(Fit fit) { _fit = fit; }
    float Focus() const { return _focus; }
    void SetFocus(float focus) { _focus = focus; }
    Color PictureTint() const { return _tint; }
    void SetPictureTint(Color tint) { _tint = tint; }
    std::uint8_t Opacity() const { return _opacity; }
    void SetOpacity(std::uint8_t opacity) { _opacity = opacity; }

    // Where the picture lands inside rect for a target of `scale` pixels per reference pixel.
    PixelRect Placed(const PixelRect& rect, float scale) const;
    // The bytes held by the resampled copy (none while the picture is drawn as it is).
    std::size_t CachedBytes() const { return _cache.pixels.pixels.size(); }

    void Draw(Painter& painter, const PixelRect& rect) const override;
    void Describe(DrawDigest& digest, const PixelRect& rect, PixelRect& bounds, float scale) const override;

    // The picture resampled to width x height (a tent filter as wide as a source step, so
    // it averages when it shrinks), with the tint multiplied in.
    static ImageRgba8 Resample(const ImageRgba8& source, int width, int height, Color tint);

private:
    struct Cache {
        const ImageRgba8* source{nullptr};
        int width{0};
        int height{0};
        Color tint{};
        ImageRgba8 pixels;
    };

    std::optional<Engine::Picture> _picture;
    Fit _fit{Fit::Cover};
    float _focus{0.5f};
    Color _tint{255, 255, 255, 255};
    std::uint8_t _opacity{255};
    mutable Cache _cache; // drawing happens on the main thread only
};

} // namespace Quietwick::Engine
