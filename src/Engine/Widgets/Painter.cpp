/*
 * Draws rectangles, rounded panels, discs, pictures, image copies and text on the CPU, straight
 * into the RGBA bytes of _target. Coordinates are target pixels, and each drawing call cuts its
 * area to _clip before it touches memory. Nothing here checks the target's size again, so the clip
 * has to lie within it. Partly covered or translucent pixels are mostly mixed by BlendOver, while
 * Fill has a faster equivalent for whole rectangles. Both write alpha 255 and ignore the alpha
 * already there, so the target must be cleared to opaque first.
 */
#include "Engine/Widgets/Painter.h"

#include "Engine/Text/GlyphSource.h"
#include "Engine/Text/TextBlock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Quietwick::Engine {

namespace {

// "Source over" onto a pixel that is opaque, which every pixel of the target is once it
// has been cleared: no division by the output alpha.
inline void BlendOver(std::uint8_t* p, Color color, unsigned coverage) {
    // Coverage scales the colour's own alpha; adding 127 before dividing by 255 rounds to nearest.
    // Alpha 128 at coverage 128 gives 16511 / 255 = 64.
    const unsigned a = (color.a * coverage + 127) / 255;
    if (a == 0)
        return;
    const unsigned keep = 255 - a;
    // The two weights add up to 255, so the sum is at most 255 * 255 + 127 and the result fits a
    // byte. Red 200 over 100 with a = 64 gives (12800 + 19100 + 127) / 255 = 125.
    p[0] = static_cast<std::uint8_t>((color.r * a + p[0] * keep + 127) / 255);
    p[1] = static_cast<std::uint8_t>((color.g * a + p[1] * keep + 127) / 255);
    p[2] = static_cast<std::uint8_t>((color.b * a + p[2] * keep + 127) / 255);
    p[3] = 255;
}

// Rows are stored top to bottom, four bytes per pixel. There is no bounds check: callers pass
// coordinates that are already clipped.
inline std::uint8_t* PixelAt(ImageRgba8& target, int x, int y) {
    return &target.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width) + x) * 4];
}

// 255 is the neutral factor and returns the other value unchanged; 200 by 128 gives 25727 / 255 =
// 100.
std::uint8_t MultiplyChannel(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * static_cast<unsigned>(b) + 127) / 255);
}

Color Sample(const ImageRgba8& source, float u, float v) {
    // Bilinear, with the edge pixels repeated.
    const float x =
        std::clamp(u * static_cast<float>(source.width) - 0.5f, 0.0f, static_cast<float>(source.width - 1));
    const float y =
        std::clamp(v * static_cast<float>(source.height) - 0.5f, 0.0f, static_cast<float>(source.height - 1));
    const int x0 = static_cast<int>(x);
    const int y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, source.width - 1);
    const int y1 = std::min(y0 + 1, source.height - 1);
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const std::uint8_t* p00 = &source.pixels[(static_cast<std::size_t>(y0) * source.width + x0) * 4];
    const std::uint8_t* p10 = &source.pixels[(static_cast<std::size_t>(y0) * source.width + x1) * 4];
    const std::uint8_t* p01 = &source.pixels[(static_cast<std::size_t>(y1) * source.width + x0) * 4];
    const std::uint8_t* p11 = &source.pixels[(static_cast<std::size_t>(y1) * source.width + x1) * 4];
    // Weighted by alpha, so transparent neighbours do not darken the edges.
    float weights[4] = {(1 - fx) * (1 - fy) * p00[3], fx * (1 - fy) * p10[3], (1 - fx) * fy * p01[3],
                        fx * fy * p11[3]};
    const float alpha = weights[0] + weights[1] + weights[2] + weights[3];
    // With four transparent neighbours there is no colour to average, and the division below would
    // be by zero.
    if (alpha <= 0.0f)
        return {0, 0, 0, 0};
    // Dividing by the summed alpha undoes the weighting. Halfway between opaque red 255 and a
    // transparent black pixel, the weights are 127.5 and 0, so red stays 255 and only the alpha
    // drops, to 128.
    auto channel = [&](int c) {
        const float value =
            (weights[0] * p00[c] + weights[1] * p10[c] + weights[2] * p01[c] + weights[3] * p11[c]) / alpha;
        return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0l, 255l));
    };
    return {channel(0), channel(1), channel(2),
            static_cast<std::uint8_t>(std::clamp(std::lround(alpha), 0l, 255l))};
}

} // namespace

Color Painter::Multiply(Color a, Color b) {
    return {MultiplyChannel(a.r, b.r), MultiplyChannel(a.g, b.g), MultiplyChannel(a.b, b.b),
            MultiplyChannel(a.a, b.a)};
}

void Painter::Fill(const PixelRect& rect, Color color) {
    const PixelBox area = PixelBox::Snap(rect).Intersect(_clip);
    // The opaque path below writes its first row without a further check, so an empty area has to
    // leave here.
    if (area.Empty() || color.a == 0)
        return;
    ImageRgba8& target = *_target;
    const std::size_t rowBytes = static_cast<std::size_t>(area.right - area.left) * 4;
    std::uint8_t* first = PixelAt(target, area.left, area.top);
    if (color.a == 255) {
        // One row pixel by pixel, the others copied from it.
        const std::uint8_t rgba[4] = {color.r, color.g, color.b, 255};
        for (std::size_t i = 0; i < rowBytes; i += 4)
            std::memcpy(first + i, rgba, 4);
        for (int y = area.top + 1; y < area.bottom; ++y)
            std::memcpy(PixelAt(target, area.left, y), first, rowBytes);
        return;
    }
    // BlendOver at full coverage, two channels at a time in 16-bit lanes of one word (each
    // lane stays below 65535, where (v + 1 + v / 256) / 256 is exactly v / 255), with the
    // colour's terms worked out once: a dimmed screen is one such fill.
    const std::uint32_t keep = 255u - color.a;
    // Each term already holds the 127 for rounding. At most it is 255 * 254 + 127 = 64897, so red
    // cannot spill into blue's lane in redBlue.
    const std::uint32_t red = color.r * static_cast<std::uint32_t>(color.a) + 127u;
    const std::uint32_t green = color.g * static_cast<std::uint32_t>(color.a) + 127u;
    const std::uint32_t blue = color.b * static_cast<std::uint32_t>(color.a) + 127u;
    const std::uint32_t redBlue = red | (blue << 16);
    // Divides both 16-bit lanes at once. Red 200 at alpha 128 over 100 sums to 12700 + 25727 =
    // 38427; adding 1 and 38427 / 256 = 150 gives 38578, and the shift by 8 leaves 150, the same
    // as BlendOver. The masks drop bits that cross from one lane to the other.
    auto divide255 = [](std::uint32_t lanes) {
        return ((lanes + 0x00010001u + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    };
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* row = PixelAt(target, area.left, y);
        for (std::size_t i = 0; i < rowBytes; i += 4) {
            if constexpr (std::endian::native == std::endian::little) {
                // The pixel as one word (red lowest) lets the compiler blend several at once.
                std::uint32_t pixel;
                // memcpy reads the word without needing the row to be aligned for 32-bit access.
                std::memcpy(&pixel, row + i, 4);
                const std::uint32_t rb = divide255((pixel & 0x00FF00FFu) * keep + redBlue);
                const std::uint32_t g = divide255(((pixel >> 8) & 0xFFu) * keep + green);
                // Red and blue are already in their places in the word; green moves back to the
                // second byte and alpha is forced to opaque.
                pixel = rb | (g << 8) | 0xFF000000u;
                std::memcpy(row + i, &pixel, 4);
            } else {
                // Here the lanes are put together from single bytes, so the arithmetic matches the
                // other branch whatever the byte order.
                const std::uint32_t rb =
                    divide255((row[i] | (static_cast<std::uint32_t>(row[i + 2]) << 16)) * keep + redBlue);
                row[i] = static_cast<std::uint8_t>(rb);
                row[i + 1] = static_cast<std::uint8_t>(divide255(row[i + 1] * keep + green));
                row[i + 2] = static_cast<std::uint8_t>(rb >> 16);
                row[i + 3] = 255;
            }
        }
    }
}

void Painter::FillRounded(const PixelRect& rect, float radius, Color color) {
    // The straight middle band and the two side bands are plain fills; only the four
    // corner squares are computed pixel by pixel. They never overlap, so a translucent
    // colour is blended once everywhere.
    const PixelBox box = PixelBox::Snap(rect);
    // Limiting the radius to half the shorter side keeps the corner squares apart: a 40 x 20 box
    // with radius 15 gets 10. The lower limit of 0 keeps the clamp valid for an inverted box.
    const int half = std::min(box.right - box.left, box.bottom - box.top) / 2;
    radius = std::clamp(radius, 0.0f, static_cast<float>(std::max(half, 0)));
    if (radius < 0.5f) {
        Fill(rect, color);
        return;
    }
    // Rounded up so that the squares hold the whole arc. As half is a whole number, r never
    // exceeds it.
    const int r = static_cast<int>(std::ceil(radius));
    Fill({rect.left, static_cast<float>(box.top + r), rect.right, static_cast<float>(box.bottom - r)}, color);
    Fill({static_cast<float>(box.left + r), rect.top, static_cast<float>(box.right - r),
          static_cast<float>(box.top + r)},
         color);
    Fill({static_cast<float>(box.left + r), static_cast<float>(box.bottom - r),
          static_cast<float>(box.right - r), rect.bottom},
         color);
    // Corners run top left, top right, bottom left, bottom right.
    for (int corner = 0; corner < 4; ++corner) {
        const bool left = corner % 2 == 0;
        const bool top = corner < 2;
        const float cx =
            left ? static_cast<float>(box.left) + radius : static_cast<float>(box.right) - radius;
        const float cy = top ? static_cast<float>(box.top) + radius : static_cast<float>(box.bottom) - radius;
        const PixelBox square{left ? box.left : box.right - r, top ? box.top : box.bottom - r,
                              left ? box.left + r : box.right, top ? box.top + r : box.bottom};
        const PixelBox area = square.Intersect(_clip);
        for (int y = area.top; y < area.bottom; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            // With a fractional radius the square reaches past the arc's centre. For radius 7.2, r
            // is 8 and the innermost pixel centre is at 7.5; treating its distance as 0 keeps the
            // straight edge there solid.
            const float dy = std::max(top ? cy - py : py - cy, 0.0f);
            for (int x = area.left; x < area.right; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float dx = std::max(left ? cx - px : px - cx, 0.0f);
                // The edge fades over one pixel: a centre exactly on the arc gets 0.5, which
                // becomes coverage 128, and one half a pixel further out gets nothing.
                const float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
                if (coverage > 0.0f)
                    BlendOver(PixelAt(*_target, x, y), color,
                              static_cast<unsigned>(std::lround(coverage * 255.0f)));
            }
        }
    }
}

void Painter::FillDisc(float cx, float cy, float r, Color color) {
    // Coverage ends half a pixel beyond r, and a pixel's centre is half a pixel inside it, so this
    // box loses no part of the soft rim.
    const PixelBox box =
        PixelBox{static_cast<int>(std::floor(cx - r)), static_cast<int>(std::floor(cy - r)),
                 static_cast<int>(std::ceil(cx + r)) + 1, static_cast<int>(std::ceil(cy + r)) + 1}
            .Intersect(_clip);
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            if (coverage > 0.0f)
                BlendOver(PixelAt(*_target, x, y), color,
                          static_cast<unsigned>(std::lround(coverage * 255.0f)));
        }
    }
}

void Painter::DrawPicture(PixelRect rect, const ImageRgba8& picture, bool preserveAspect, Color tint) {
    if (picture.width <= 0 || picture.height <= 0 || tint.a == 0)
        return;
    if (preserveAspect) {
        const float aspect = static_cast<float>(picture.width) / static_cast<float>(picture.height);
        const float w = rect.Width();
        const float h = rect.Height();
        // A rectangle wider than the picture keeps its height and is narrowed: a 200 x 100 picture
        // in 300 x 100 becomes 200 wide, moved right by 50. Otherwise the width is kept and the
        // height reduced. The small floor avoids dividing by a zero height.
        if (w / std::max(h, 1e-6f) > aspect) {
            const float fitted = h * aspect;
            rect.left += (w - fitted) / 2.0f;
            rect.right = rect.left + fitted;
        } else {
            const float fitted = w / aspect;
            rect.top += (h - fitted) / 2.0f;
            rect.bottom = rect.top + fitted;
        }
    }
    const PixelBox area = PixelBox::Snap(rect).Intersect(_clip);
    if (area.Empty() || rect.Width() <= 0.0f || rect.Height() <= 0.0f)
        return;
    for (int y = area.top; y < area.bottom; ++y) {
        // Measured from the unsnapped, unclipped rectangle, so clipping cuts the picture instead
        // of squeezing it. Values slightly outside 0..1 at snapped edges are clamped in Sample.
        const float v = (static_cast<float>(y) + 0.5f - rect.top) / rect.Height();
        for (int x = area.left; x < area.right; ++x) {
            const float u = (static_cast<float>(x) + 0.5f - rect.left) / rect.Width();
            BlendOver(PixelAt(*_target, x, y), Multiply(Sample(picture, u, v), tint), 255);
        }
    }
}

void Painter::Blit(const ImageRgba8& image, int x, int y, const PixelBox& area, std::uint8_t opacity) {
    // Including the image's own box keeps the source indices below in range. An image placed at x
    // = -5 and clipped at 0 starts reading at its column 5.
    const PixelBox box = area.Intersect(_clip).Intersect({x, y, x + image.width, y + image.height});
    if (box.Empty() || opacity == 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(box.right - box.left) * 4;
    for (int row = box.top; row < box.bottom; ++row) {
        const std::uint8_t* in =
            &image.pixels[(static_cast<std::size_t>(row - y) * static_cast<std::size_t>(image.width) +
                           (box.left - x)) *
                          4];
        std::uint8_t* out = PixelAt(*_target, box.left, row);
        std::size_t i = 0;
        while (i < rowBytes) {
            // Runs of opaque pixels at full opacity are copied whole.
            if (opacity == 255 && in[i + 3] == 255) {
                std::size_t end = i + 4;
                while (end < rowBytes && in[end + 3] == 255)
                    end += 4;
                std::memcpy(out + i, in + i, end - i);
                i = end;
                continue;
            }
            const Color color{in[i], in[i + 1], in[i + 2], in[i + 3]};
            // Opacity takes the place of coverage, so it scales the pixel's alpha; fully
            // transparent pixels leave the target as it was.
            BlendOver(out + i, color, opacity);
            i += 4;
        }
    }
}

void Painter::DrawText(TextBlock& block, IGlyphSource& glyphs, int originX, int originY) {
    const TextLayout& layout = block.Layout();
    const int visible = block.MaxVisibleCharacters();
    for (const LaidOutGlyph& glyph : layout.glyphs) {
        // Stopping at the first hidden glyph relies on the glyphs being ordered by characterIndex.
        // The layout itself covers the hidden text too, so revealing more does not move what is
        // shown.
        if (glyph.characterIndex >= visible)
            break;
        // Written as a negated test so that NaN, which fails every comparison, is skipped too.
        // Huge positions would not fit the int conversions below.
        if (!(std::abs(glyph.x) < 1.0e6f && std::abs(glyph.y) < 1.0e6f))
            continue;
        const GlyphBitmap& bitmap = glyphs.Glyph(glyph.glyphIndex, glyph.pixelSize);
        const int left = originX + static_cast<int>(std::lround(glyph.x)) + bitmap.left;
        // y grows downwards while bitmap.top counts upwards from the glyph's position, so it is
        // subtracted: origin 20, y 30 and top 25 start the bitmap at row 25.
        const int top = originY + static_cast<int>(std::lround(glyph.y)) - bitmap.top;
        const PixelBox area = PixelBox{left, top, left + bitmap.width, top + bitmap.height}.Intersect(_clip);
        for (int y = area.top; y < area.bottom; ++y) {
            // The bitmap holds one coverage byte per pixel. Indices are taken from the unclipped
            // left and top, so a glyph cut by the clip still reads its matching part.
            const std::uint8_t* coverage = &bitmap.coverage[static_cast<std::size_t>(y - top) * bitmap.width];
            std::uint8_t* row = PixelAt(*_target, area.left, y);
            for (int x = area.left; x < area.right; ++x, row += 4) {
                if (const std::uint8_t c = coverage[x - left]; c != 0)
                    BlendOver(row, glyph.color, c);
            }
        }
    }
}

} // namespace Quietwick::Engine
