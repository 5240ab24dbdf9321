#include "Engine/Graphics/ImageRgba8.h"

#include <algorithm>
#include <cstring>

namespace Quietwick::Engine {

ImageRgba8::ImageRgba8(int w, int h, Color fill)
    : width(std::max(w, 0)), height(std::max(h, 0)),
      pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    // The pixels start transparent black; another fill writes one pixel and copies it, so
    // that a frame-sized image costs little more than its memory.
    if (pixels.empty() || (fill.r == 0 && fill.g == 0 && fill.b == 0 && fill.a == 0))
        return;
    const std::uint8_t rgba[4] = {fill.r, fill.g, fill.b, fill.a};
    std::memcpy(pixels.data(), rgba, 4);
    for (std::size_t done = 4; done < pixels.size(); done *= 2)
        std::memcpy(pixels.data() + done, pixels.data(), std::min(done, pixels.size() - done));
}

Color ImageRgba8::At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

void ImageRgba8::Blend(int x, int y, Color color, std::uint8_t coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const unsigned srcA = (color.a * static_cast<unsigned>(coverage) + 127) / 255;
    if (srcA == 0)
        return;
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
    const unsigned dstA = p[3];
    // Straight-alpha "over": outA = sA + dA(1 - sA); outC = (sC sA + dC dA (1 - sA)) / outA.
    const unsigned dstWeight = dstA * (255 - srcA);  // scaled by 255^2
    const unsigned outA255 = srcA * 255 + dstWeight; // outA scaled by 255^2
    auto mix = [&](unsigned src, unsigned dst) {
        return static_cast<std::uint8_t>((src * srcA * 255 + dst * dstWeight + outA255 / 2) / outA255);
    };
    p[0] = mix(color.r, p[0]);
    p[1] = mix(color.g, p[1]);
    p[2] = mix(color.b, p[2]);
    p[3] = static_cast<std::uint8_t>((outA255 + 127) / 255);
}

} // namespace Quietwick::Engine
