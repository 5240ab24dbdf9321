#include "Engine/Render/SoftwareRenderer.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectMask.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/Slider.h"
#include "Engine/Widgets/VerticalLayout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quietwick::Engine {

namespace {

// Whole target pixels: [left, right) x [top, bottom).
struct Clip {
    int left{0};
    int top{0};
    int right{0};
    int bottom{0};

    bool Empty() const { return left >= right || top >= bottom; }
    Clip Intersect(const Clip& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
};

Clip Snap(const PixelRect& rect) {
    auto round = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -1.0e6f, 1.0e6f))); };
    return {round(rect.left), round(rect.top), round(rect.right), round(rect.bottom)};
}

std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a * static_cast<unsigned>(b) + 127) / 255);
}

// "Source over" onto a pixel that is opaque, which every pixel of the target is once it
// has been cleared: no division by the output alpha.
inline void BlendOver(std::uint8_t* p, Color color, unsigned coverage) {
    const unsigned a = (color.a * coverage + 127) / 255;
    if (a == 0)
        return;
    const unsigned keep = 255 - a;
    p[0] = static_cast<std::uint8_t>((color.r * a + p[0] * keep + 127) / 255);
    p[1] = static_cast<std::uint8_t>((color.g * a + p[1] * keep + 127) / 255);
    p[2] = static_cast<std::uint8_t>((color.b * a + p[2] * keep + 127) / 255);
    p[3] = 255;
}

inline std::uint8_t* PixelAt(ImageRgba8& target, int x, int y) {
    return &target.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width) + x) * 4];
}

Color Tint(Color a, Color b) {
    return {Multiply(a.r, b.r), Multiply(a.g, b.g), Multiply(a.b, b.b), Multiply(a.a, b.a)};
}

void Fill(ImageRgba8& target, const Clip& area, Color color) {
    if (area.Empty() || color.a == 0)
        return;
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
    for (int y = area.top; y < area.bottom; ++y) {
        std::uint8_t* row = PixelAt(target, area.left, y);
        for (std::size_t i = 0; i < rowBytes; i += 4)
            BlendOver(row + i, color, 255);
    }
}

// A disc of radius r centred at (cx, cy), with antialiased edges.
void FillDisc(ImageRgba8& target, const Clip& clip, float cx, float cy, float r, Color color) {
    const Clip box = Clip{static_cast<int>(std::floor(cx - r)), static_cast<int>(std::floor(cy - r)),
                          static_cast<int>(std::ceil(cx + r)) + 1, static_cast<int>(std::ceil(cy + r)) + 1}
                         .Intersect(clip);
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            const float coverage = std::clamp(r - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            if (coverage > 0.0f)
                BlendOver(PixelAt(target, x, y), color,
                          static_cast<unsigned>(std::lround(coverage * 255.0f)));
        }
    }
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
    if (alpha <= 0.0f)
        return {0, 0, 0, 0};
    auto channel = [&](int c) {
        const float value =
            (weights[0] * p00[c] + weights[1] * p10[c] + weights[2] * p01[c] + weights[3] * p11[c]) / alpha;
        return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0l, 255l));
    };
    return {channel(0), channel(1), channel(2),
            static_cast<std::uint8_t>(std::clamp(std::lround(alpha), 0l, 255l))};
}

void DrawPicture(ImageRgba8& target, const Clip& clip, PixelRect rect, const ImageRgba8& picture,
                 bool preserveAspect, Color tint) {
    if (picture.width <= 0 || picture.height <= 0 || tint.a == 0)
        return;
    if (preserveAspect) {
        const float aspect = static_cast<float>(picture.width) / static_cast<float>(picture.height);
        const float w = rect.Width();
        const float h = rect.Height();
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
    const Clip area = Snap(rect).Intersect(clip);
    if (area.Empty() || rect.Width() <= 0.0f || rect.Height() <= 0.0f)
        return;
    for (int y = area.top; y < area.bottom; ++y) {
        const float v = (static_cast<float>(y) + 0.5f - rect.top) / rect.Height();
        for (int x = area.left; x < area.right; ++x) {
            const float u = (static_cast<float>(x) + 0.5f - rect.left) / rect.Width();
            const Color color = Tint(Sample(picture, u, v), tint);
            BlendOver(PixelAt(target, x, y), color, 255);
        }
    }
}

void DrawText(ImageRgba8& target, const Clip& clip, TextBlock& block, IGlyphSource& glyphs, int originX,
              int originY) {
    const TextLayout& layout = block.Layout();
    const int visible = block.MaxVisibleCharacters();
    for (const LaidOutGlyph& glyph : layout.glyphs) {
        if (glyph.characterIndex >= visible)
            break;
        if (!(std::abs(glyph.x) < 1.0e6f && std::abs(glyph.y) < 1.0e6f))
            continue;
        const GlyphBitmap& bitmap = glyphs.Glyph(glyph.glyphIndex, glyph.pixelSize);
        const int left = originX + static_cast<int>(std::lround(glyph.x)) + bitmap.left;
        const int top = originY + static_cast<int>(std::lround(glyph.y)) - bitmap.top;
        const Clip area = Clip{left, top, left + bitmap.width, top + bitmap.height}.Intersect(clip);
        for (int y = area.top; y < area.bottom; ++y) {
            const std::uint8_t* coverage = &bitmap.coverage[static_cast<std::size_t>(y - top) * bitmap.width];
            std::uint8_t* row = PixelAt(target, area.left, y);
            for (int x = area.left; x < area.right; ++x, row += 4) {
                if (const std::uint8_t c = coverage[x - left]; c != 0)
                    BlendOver(row, glyph.color, c);
            }
        }
    }
}

void DrawSlider(ImageRgba8& target, const Clip& clip, const PixelRect& rect, const Slider& slider) {
    const SliderColors& colors = slider.Colors();
    const float h = rect.Height();
    const float cy = (rect.top + rect.bottom) / 2.0f;
    const float radius = h * 0.45f;
    const float trackHalf = std::max(h * 0.12f, 1.0f);
    const float left = rect.left + radius;
    const float right = rect.right - radius;
    const float handleX = left + (right - left) * std::clamp(slider.NormalizedValue(), 0.0f, 1.0f);
    const Color dim{255, 255, 255, slider.Interactable() ? std::uint8_t{255} : std::uint8_t{128}};
    Fill(target, Snap({left, cy - trackHalf, right, cy + trackHalf}).Intersect(clip),
         Tint(colors.track, dim));
    Fill(target, Snap({left, cy - trackHalf, handleX, cy + trackHalf}).Intersect(clip),
         Tint(colors.fill, dim));
    FillDisc(target, clip, handleX, cy, radius, Tint(colors.handle, dim));
}

// Places the children of every active layout, parents before the layouts inside them, so
// that both walks below see the final rectangles. Each drawing pass does this once.
void ArrangeLayouts(GameObject& object) {
    if (object.IsDestroyed() || !object.ActiveSelf())
        return;
    if (VerticalLayout* layout = object.GetComponent<VerticalLayout>();
        layout != nullptr && layout->Enabled())
        layout->Arrange();
    for (std::size_t i = 0; i < object.ChildCount(); ++i)
        ArrangeLayouts(object.Child(i));
}

void ArrangeLayouts(Runtime& runtime) {
    for (const Scene* scene : runtime.Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            ArrangeLayouts(scene->Root(i));
    }
}

struct Painter {
    ImageRgba8& target;
    CanvasFit fit;

    void Draw(GameObject& object, const RectF& parentRect, const Clip& clip) {
        if (object.IsDestroyed() || !object.ActiveSelf())
            return;
        const RectTransform* transform = object.GetComponent<RectTransform>();
        const RectF rect = transform != nullptr ? transform->Resolve(parentRect) : parentRect;
        const PixelRect pixels = fit.ToPixels(rect);
        const Clip own = Snap(pixels).Intersect(clip);

        if (const Image* image = object.GetComponent<Image>(); image != nullptr && image->Enabled()) {
            Color color = image->Color();
            if (const Button* button = object.GetComponent<Button>(); button != nullptr && button->Enabled())
                color = Tint(color, button->LookColor());
            if (image->Picture() && image->Picture()->pixels)
                DrawPicture(target, clip, pixels, *image->Picture()->pixels, image->PreserveAspect(), color);
            else
                Fill(target, own, color);
        }
        if (const Slider* slider = object.GetComponent<Slider>(); slider != nullptr && slider->Enabled())
            DrawSlider(target, clip, pixels, *slider);
        if (const Label* label = object.GetComponent<Label>(); label != nullptr && label->Enabled()) {
            TextBlock& block = label->BlockFor(pixels.Width(), pixels.Height(), fit.scale);
            DrawText(target, clip, block, object.Engine().Fonts().Glyphs(),
                     static_cast<int>(std::lround(pixels.left)), static_cast<int>(std::lround(pixels.top)));
        }
        const RectMask* mask = object.GetComponent<RectMask>();
        const Clip inner = mask != nullptr && mask->Enabled() ? own : clip;
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            Draw(object.Child(i), rect, inner);
    }
};

// FNV-1a over the bytes of values.
struct Hasher {
    std::uint64_t value{14695981039346656037ull};

    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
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
};

// Everything one object's own drawing depends on, and the target pixels it may touch.
struct Recorder {
    CanvasFit fit;
    std::vector<SoftwareRenderer::DrawnObject>& out;

    void Object(GameObject& object, const RectF& parentRect) {
        if (object.IsDestroyed() || !object.ActiveSelf())
            return;
        const RectTransform* transform = object.GetComponent<RectTransform>();
        const RectF rect = transform != nullptr ? transform->Resolve(parentRect) : parentRect;
        const PixelRect pixels = fit.ToPixels(rect);
        PixelRect bounds = pixels;
        Hasher h;
        h.Add(rect.x);
        h.Add(rect.y);
        h.Add(rect.width);
        h.Add(rect.height);
        if (const Image* image = object.GetComponent<Image>(); image != nullptr && image->Enabled()) {
            h.Add(1);
            h.Add(image->Color());
            h.Add(image->Picture() ? image->Picture()->pixels.get() : nullptr);
            h.Add(image->PreserveAspect());
            if (const Button* button = object.GetComponent<Button>(); button != nullptr && button->Enabled())
                h.Add(button->LookColor());
        }
        if (const Slider* slider = object.GetComponent<Slider>(); slider != nullptr && slider->Enabled()) {
            h.Add(2);
            h.Add(slider->Value());
            h.Add(slider->MinValue());
            h.Add(slider->MaxValue());
            h.Add(slider->Interactable());
            h.Add(slider->Colors().track);
            h.Add(slider->Colors().fill);
            h.Add(slider->Colors().handle);
        }
        if (const Label* label = object.GetComponent<Label>(); label != nullptr && label->Enabled()) {
            h.Add(3);
            h.Add(label->Text());
            h.Add(label->FontSize());
            h.Add(label->Color());
            h.Add(label->Alignment());
            h.Add(label->Wrapping());
            h.Add(label->RichText());
            h.Add(label->LineSpacing());
            h.Add(label->MaxVisibleCharacters());
            // Text may overflow its rectangle: cover what it lays out, with a glyph's room
            // around it.
            const TextLayout& layout = label->BlockFor(pixels.Width(), pixels.Height(), fit.scale).Layout();
            const float margin =
                label->FontSize() * fit.scale + std::max(0.0f, layout.contentWidth - pixels.Width());
            bounds.left -= margin;
            bounds.right += margin;
            bounds.top -= margin;
            bounds.bottom = std::max(bounds.bottom, pixels.top + layout.contentHeight) + margin;
        }
        const RectMask* mask = object.GetComponent<RectMask>();
        if (mask != nullptr && mask->Enabled())
            h.Add(4);
        out.push_back({&object, h.value, bounds});
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            Object(object.Child(i), rect);
    }
};

} // namespace

void SoftwareRenderer::Render(Runtime& runtime, ImageRgba8& target) {
    if (target.width <= 0 || target.height <= 0)
        return;
    target.pixels.resize(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) *
                         4);
    ArrangeLayouts(runtime);
    RenderArea(runtime, target, {0, 0, target.width, target.height});
}

void SoftwareRenderer::RenderArea(Runtime& runtime, ImageRgba8& target, const PixelBox& area) {
    const Clip region =
        Clip{area.left, area.top, area.right, area.bottom}.Intersect(Clip{0, 0, target.width, target.height});
    if (region.Empty())
        return;
    Fill(target, region, Bars);
    Painter painter{target, Canvas::Fit(target.width, target.height)};
    const Clip canvas = Snap(painter.fit.ToPixels(Canvas::ReferenceRect())).Intersect(region);
    for (const Scene* scene : runtime.Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            painter.Draw(scene->Root(i), Canvas::ReferenceRect(), canvas);
    }
}

ImageRgba8 SoftwareRenderer::Render(Runtime& runtime, int width, int height) {
    ImageRgba8 image(width, height);
    Render(runtime, image);
    return image;
}

std::vector<SoftwareRenderer::DrawnObject> SoftwareRenderer::Record(Runtime& runtime, int width, int height) {
    ArrangeLayouts(runtime);
    std::vector<DrawnObject> objects;
    Recorder recorder{Canvas::Fit(width, height), objects};
    for (const Scene* scene : runtime.Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            recorder.Object(scene->Root(i), Canvas::ReferenceRect());
    }
    return objects;
}

std::uint64_t SoftwareRenderer::Digest(Runtime& runtime, int width, int height) {
    Hasher hasher;
    hasher.Add(width);
    hasher.Add(height);
    for (const DrawnObject& object : Record(runtime, width, height)) {
        hasher.Add(object.key);
        hasher.Add(object.hash);
    }
    return hasher.value;
}

PixelBox FrameCache::Update(Runtime& runtime, int width, int height) {
    std::vector<SoftwareRenderer::DrawnObject> objects = SoftwareRenderer::Record(runtime, width, height);
    PixelBox damage;
    if (_frame.width != width || _frame.height != height || !_valid) {
        _frame = ImageRgba8(width, height);
        damage = {0, 0, width, height};
    } else {
        // Objects that stay must stay in the same order; otherwise one could now be drawn over
        // another that used to be over it, and everything is drawn again.
        std::unordered_map<const void*, std::pair<const SoftwareRenderer::DrawnObject*, std::size_t>>
            previous;
        previous.reserve(_objects.size());
        for (std::size_t i = 0; i < _objects.size(); ++i)
            previous.emplace(_objects[i].key, std::make_pair(&_objects[i], i));
        std::size_t lastIndex = 0;
        bool reordered = false;
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        auto add = [&](const PixelRect& r) {
            left = std::min(left, r.left);
            top = std::min(top, r.top);
            right = std::max(right, r.right);
            bottom = std::max(bottom, r.bottom);
        };
        for (const auto& object : objects) {
            const auto it = previous.find(object.key);
            if (it == previous.end()) {
                add(object.bounds);
                continue;
            }
            const auto& [old, index] = it->second;
            reordered = reordered || index < lastIndex;
            lastIndex = index;
            if (old->hash != object.hash || !(old->bounds == object.bounds)) {
                add(object.bounds);
                add(old->bounds);
            }
            previous.erase(it);
        }
        for (const auto& [key, entry] : previous)
            add(entry.first->bounds);
        if (reordered)
            add({0, 0, static_cast<float>(width), static_cast<float>(height)});
        if (right > left && bottom > top) {
            // Whole pixels, one more on each side for antialiased edges.
            damage = {std::max(0, static_cast<int>(std::floor(left)) - 1),
                      std::max(0, static_cast<int>(std::floor(top)) - 1),
                      std::min(width, static_cast<int>(std::ceil(right)) + 1),
                      std::min(height, static_cast<int>(std::ceil(bottom)) + 1)};
        }
    }
    _objects = std::move(objects);
    _valid = true;
    if (!damage.Empty())
        SoftwareRenderer::RenderArea(runtime, _frame, damage);
    return damage;
}

} // namespace Quietwick::Engine
