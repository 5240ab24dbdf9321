/*
 * Scales a picture to the exact pixel size it is drawn at and keeps the result, so that later
 * draws only copy it. Draw asks Placed for whole-pixel bounds, has Resample build a new copy when
 * the cached one no longer matches, and hands the pixels to the painter's Blit. Resample works in
 * two passes, columns and then rows, each driven by the weights MakeTaps prepares. Position and
 * opacity stay out of the cached pixels, so a change to these alone costs no resampling.
 */
#include "Engine/Widgets/PictureLayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quietwick::Engine {

namespace {

// For each output sample the source samples it averages, weights summing to 1, laid out
// flat: output i reads `count[i]` samples from `first[i]` with the weights from `offset[i]`.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    // An index and not a pointer, because weights may reallocate while MakeTaps is still appending
    // to it.
    std::vector<int> offset;
    std::vector<float> weights;
};

// Maps output pixel centres onto the source and weighs the neighbours by a tent around that point;
// both sizes must be above zero, which Resample checks first. Going from 4 samples to 2, ratio and
// support are 2, output 0 is centred at 0.5, and sources 0, 1 and 2 weigh 0.75, 0.75 and 0.25,
// which become 3/7, 3/7 and 1/7.
Taps MakeTaps(int sourceSize, int size) {
    Taps taps;
    taps.first.resize(static_cast<std::size_t>(size));
    taps.count.resize(static_cast<std::size_t>(size));
    taps.offset.resize(static_cast<std::size_t>(size));
    const float ratio = static_cast<float>(sourceSize) / static_cast<float>(size);
    // Never narrower than one source step, so enlarging blends neighbouring samples instead of
    // falling between them.
    const float support = std::max(ratio, 1.0f);
    for (int i = 0; i < size; ++i) {
        const float centre = (static_cast<float>(i) + 0.5f) * ratio - 0.5f;
        int first = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(centre + support)));
        const std::size_t start = taps.weights.size();
        float total = 0.0f;
        int begin = -1;
        for (int s = first; s <= last; ++s) {
            const float w = 1.0f - std::abs(static_cast<float>(s) - centre) / support;
            if (w > 0.0f) {
                if (begin < 0)
                    begin = s;
                // A tap between two that count keeps the run contiguous with a zero weight.
                while (begin + static_cast<int>(taps.weights.size() - start) < s)
                    taps.weights.push_back(0.0f);
                taps.weights.push_back(w);
                total += w;
            }
        }
        // With no positive weight the nearest source sample takes it all, so total is not zero in
        // the division below and every output has at least one tap.
        if (begin < 0) {
            begin = std::clamp(static_cast<int>(std::lround(centre)), 0, sourceSize - 1);
            taps.weights.push_back(1.0f);
            total = 1.0f;
        }
        // Dividing by the sum actually collected keeps the brightness at the borders, where part
        // of the tent lies outside the picture.
        for (std::size_t k = start; k < taps.weights.size(); ++k)
            taps.weights[k] /= total;
        first = begin;
        taps.first[static_cast<std::size_t>(i)] = first;
        taps.count[static_cast<std::size_t>(i)] = static_cast<int>(taps.weights.size() - start);
        taps.offset[static_cast<std::size_t>(i)] = static_cast<int>(start);
    }
    return taps;
}

bool Opaque(const ImageRgba8& image) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255)
            return false;
    return true;
}

} // namespace

void PictureLayer::SetPicture(std::optional<Engine::Picture> picture) {
    if (picture == _picture)
        return;
    _picture = std::move(picture);
    // The cache knows its source only by address, so it must go here: a new image allocated where
    // the old one lay would otherwise pass for it.
    _cache = Cache{};
}

ImageRgba8 PictureLayer::Resample(const ImageRgba8& source, int width, int height, Color tint) {
    ImageRgba8 out(std::max(width, 0), std::max(height, 0));
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0)
        return out;
    // Premultiplied, so that transparent pixels do not darken the edges of a figure; a
    // picture without transparency (every background) skips the alpha.
    const bool opaque = Opaque(source);
    const Taps columns = MakeTaps(source.width, width);
    const Taps rows = MakeTaps(source.height, height);
    const std::size_t lineFloats = static_cast<std::size_t>(width) * 4;
    // One line per source row, already at the output width; the second pass combines these lines
    // vertically.
    std::vector<float> line(lineFloats * static_cast<std::size_t>(source.height));
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = &source.pixels[static_cast<std::size_t>(y) * source.width * 4];
        float* row = &line[static_cast<std::size_t>(y) * lineFloats];
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            const std::uint8_t* p = in + static_cast<std::size_t>(columns.first[i]) * 4;
            const float* w = &columns.weights[static_cast<std::size_t>(columns.offset[i])];
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < columns.count[i]; ++k, p += 4) {
                // Alpha runs 0..255 here, and the colours carry that factor until the second pass
                // divides it out. An opaque white pixel averaged evenly with a clear black one
                // gives 32512.5 / 127.5 = 255, so the edge stays white at alpha 128.
                const float wa = opaque ? w[k] : w[k] * p[3];
                r += wa * p[0];
                g += wa * p[1];
                b += wa * p[2];
                a += wa;
            }
            row[x * 4] = r;
            row[x * 4 + 1] = g;
            row[x * 4 + 2] = b;
            row[x * 4 + 3] = a;
        }
    }
    const float tr = tint.r / 255.0f, tg = tint.g / 255.0f, tb = tint.b / 255.0f, ta = tint.a / 255.0f;
    std::vector<float> sum(lineFloats);
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255));
    };
    for (int y = 0; y < height; ++y) {
        // Rows of the first pass added whole, which keeps the inner loop over contiguous floats.
        const std::size_t j = static_cast<std::size_t>(y);
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = &rows.weights[static_cast<std::size_t>(rows.offset[j])];
        for (int k = 0; k < rows.count[j]; ++k) {
            const float* in = &line[static_cast<std::size_t>(rows.first[j] + k) * lineFloats];
            const float weight = w[k];
            for (std::size_t i = 0; i < lineFloats; ++i)
                sum[i] += weight * in[i];
        }
        // lineFloats serves as the row's byte count too: both hold four values a pixel.
        std::uint8_t* o = &out.pixels[j * lineFloats];
        for (int x = 0; x < width; ++x) {
            const float* p = &sum[static_cast<std::size_t>(x) * 4];
            const float a = opaque ? 1.0f : p[3];
            // Nothing visible contributed, so there is no colour to recover, and dividing by this
            // alpha must be avoided.
            if (a <= 0.0f) {
                o[x * 4 + 3] = 0;
                continue;
            }
            const float scale = opaque ? 1.0f : 1.0f / a;
            o[x * 4] = byte(p[0] * scale * tr);
            o[x * 4 + 1] = byte(p[1] * scale * tg);
            o[x * 4 + 2] = byte(p[2] * scale * tb);
            o[x * 4 + 3] = byte((opaque ? 255.0f : a) * ta);
        }
    }
    return out;
}

// The edges returned are whole pixels, which lets Draw turn them into integers without loss. With
// no usable picture the rectangle is empty, and both Draw and Describe test for that.
PixelRect PictureLayer::Placed(const PixelRect& rect, float scale) const {
    if (!_picture || !_picture->pixels || _picture->pixels->width <= 0 || _picture->pixels->height <= 0)
        return {};
    const float w = static_cast<float>(_picture->pixels->width);
    const float h = static_cast<float>(_picture->pixels->height);
    if (_fit == Fit::Stretch) {
        const float left = std::round(rect.left), top = std::round(rect.top);
        return {left, top, std::round(rect.right), std::round(rect.bottom)};
    }
    if (_fit == Fit::Cover) {
        // The larger ratio leaves no gap: a 200x100 picture in a 100x100 rectangle keeps scale 1
        // and hangs over by 50 on the left and on the right.
        const float s = std::max(rect.Width() / w, rect.Height() / h);
        const float sw = std::round(w * s), sh = std::round(h * s);
        const float left = std::round(rect.left + (rect.Width() - sw) / 2.0f);
        // With y down, subtracting moves the picture up. If it is 200 high in a rectangle of 100,
        // a focus of 0.25 cuts 25 pixels off above and 75 below.
        const float top = std::round(rect.top - (sh - rect.Height()) * std::clamp(_focus, 0.0f, 1.0f));
        return {left, top, left + sw, top + sh};
    }
    // The scale argument is the cap on size: at 2 target pixels per reference pixel, a 100x300
    // picture in a 400x1000 rectangle stops at 200x600 although 333x1000 would fit.
    const float s = std::min({rect.Width() / w, rect.Height() / h, scale});
    const float sw = std::round(w * s), sh = std::round(h * s);
    const float left = std::round(rect.left + (rect.Width() - sw) / 2.0f);
    const float bottom = std::round(rect.bottom);
    return {left, bottom - sh, left + sw, bottom};
}

void PictureLayer::Draw(Painter& painter, const PixelRect& rect) const {
    if (!_picture || !_picture->pixels || _opacity == 0 || _tint.a == 0)
        return;
    const PixelRect placed = Placed(rect, painter.Scale());
    const int width = static_cast<int>(placed.Width());
    const int height = static_cast<int>(placed.Height());
    if (width <= 0 || height <= 0)
        return;
    const ImageRgba8& source = *_picture->pixels;
    const ImageRgba8* pixels = &source;
    // A picture already at the right size and untinted is drawn from its own pixels, with no
    // second copy in memory.
    const bool asIs = width == source.width && height == source.height && _tint == Color{255, 255, 255, 255};
    if (!asIs) {
        // These four values are all that Resample's result is keyed on; anything new that alters
        // the pixels has to join them. Opacity is absent because Blit applies it.
        if (_cache.source != &source || _cache.width != width || _cache.height != height ||
            _cache.tint != _tint) {
            _cache.pixels = Resample(source, width, height, _tint);
            _cache.source = &source;
            _cache.width = width;
            _cache.height = height;
            _cache.tint = _tint;
        }
        pixels = &_cache.pixels;
    } else if (_cache.source != nullptr) {
        // Frees the copy left from an earlier size or tint, which also makes CachedBytes report
        // none.
        _cache = Cache{};
    }
    // A cover picture may reach past the rectangle it was placed in; it is kept inside.
    PixelBox area = PixelBox::Snap(placed);
    if (_fit == Fit::Cover)
        area = area.Intersect(PixelBox::Snap(rect));
    painter.Blit(*pixels, static_cast<int>(placed.left), static_cast<int>(placed.top), area, _opacity);
}

void PictureLayer::Describe(DrawDigest& digest, const PixelRect& rect, PixelRect& bounds, float scale) const {
    digest.Add(2);
    // The address stands for the picture, so pixels edited in place do not change the digest.
    digest.Add(_picture ? _picture->pixels.get() : nullptr);
    digest.Add(_fit);
    digest.Add(_focus);
    digest.Add(_tint);
    digest.Add(_opacity);
    if (_fit == Fit::Stand) {
        // Only where the figure stands: a portrait's rectangle is taller than the figure.
        const PixelRect placed = Placed(rect, scale);
        // Without a drawable picture the caller's bounds stay as they were.
        if (placed.Width() > 0)
            bounds = placed;
    }
}

} // namespace Quietwick::Engine
