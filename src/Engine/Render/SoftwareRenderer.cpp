/*
 * Draws the active objects of the runtime's scenes into an image and works out which part of it
 * has to be drawn again. Drawing and recording walk the same tree in the same order, parent before
 * children, so the recorded list is also the painting order. FrameCache compares the new list with
 * the one from its last update and repaints only the box around the differences. Layout has to be
 * arranged before either walk, since both read the resolved rectangles.
 */
#include "Engine/Render/SoftwareRenderer.h"

#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Painter.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/Widget.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace Quietwick::Engine {

namespace {

// The enabled widgets of the object, and the tint they ask to be multiplied in.
Color EnabledWidgets(const GameObject& object, std::vector<Widget*>& widgets) {
    Widget::On(object, widgets);
    std::erase_if(widgets, [](const Widget* widget) { return !widget->Enabled(); });
    Color tint{255, 255, 255, 255};
    for (const Widget* widget : widgets)
        tint = Painter::Multiply(tint, widget->Tint());
    return tint;
}

bool ClipsChildren(const std::vector<Widget*>& widgets) {
    return std::any_of(widgets.begin(), widgets.end(), [](const Widget* w) { return w->ClipsChildren(); });
}

struct Drawer {
    Painter painter;
    CanvasFit fit;
    std::vector<Widget*> widgets;

    void Draw(GameObject& object, const RectF& parentRect, const PixelBox& clip) {
        if (object.IsDestroyed() || !object.ActiveSelf())
            return;
        const RectTransform* transform = object.GetComponent<RectTransform>();
        // Without a RectTransform the object passes its parent's rectangle on, so its children are
        // placed as if it were not there.
        const RectF rect = transform != nullptr ? transform->Resolve(parentRect) : parentRect;
        const PixelRect pixels = fit.ToPixels(rect);
        // Tint and clip are set anew for each object, because the painter still holds those of the
        // last one drawn; the tint is not handed down to children.
        painter.SetTint(EnabledWidgets(object, widgets));
        painter.SetClip(clip);
        for (const Widget* widget : widgets)
            widget->Draw(painter, pixels);
        // Worked out before the recursion, because the children reuse the same widgets vector. A
        // nested clip can only shrink: 0 to 100 inside 50 to 200 leaves 50 to 100.
        const PixelBox inner = ClipsChildren(widgets) ? PixelBox::Snap(pixels).Intersect(clip) : clip;
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            Draw(object.Child(i), rect, inner);
    }
};

// Everything one object's own drawing depends on, and the target pixels it may touch.
struct Recorder {
    CanvasFit fit;
    std::vector<SoftwareRenderer::DrawnObject>& out;
    std::vector<Widget*> widgets;

    // Skips and places objects as Drawer::Draw does; the two must stay alike, or the recorded
    // bounds would not match what is painted.
    void Object(GameObject& object, const RectF& parentRect) {
        if (object.IsDestroyed() || !object.ActiveSelf())
            return;
        const RectTransform* transform = object.GetComponent<RectTransform>();
        const RectF rect = transform != nullptr ? transform->Resolve(parentRect) : parentRect;
        const PixelRect pixels = fit.ToPixels(rect);
        PixelRect bounds = pixels;
        DrawDigest digest;
        digest.Add(rect.x);
        digest.Add(rect.y);
        digest.Add(rect.width);
        digest.Add(rect.height);
        EnabledWidgets(object, widgets);
        for (const Widget* widget : widgets)
            widget->Describe(digest, pixels, bounds, fit.scale);
        out.push_back({&object, digest.Value(), bounds});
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
    Widget::ArrangeAll(runtime);
    RenderArea(runtime, target, {0, 0, target.width, target.height});
}

// Does no layout itself: Render arranges first, and FrameCache::Update gets it done through
// Record.
void SoftwareRenderer::RenderArea(Runtime& runtime, ImageRgba8& target, const PixelBox& area) {
    const PixelBox region = area.Intersect(PixelBox{0, 0, target.width, target.height});
    if (region.Empty())
        return;
    const RectF canvasRect = RectTransform::CanvasRect(runtime);
    const CanvasFit fit = RectTransform::CanvasFitFor(runtime, target.width, target.height);
    Drawer drawer{Painter(target, region, fit.scale), fit, {}};
    // Covers what the region held before; objects are clipped to the canvas, so outside it this
    // colour stays.
    drawer.painter.Fill({static_cast<float>(region.left), static_cast<float>(region.top),
                         static_cast<float>(region.right), static_cast<float>(region.bottom)},
                        Bars);
    const PixelBox canvas = PixelBox::Snap(fit.ToPixels(canvasRect)).Intersect(region);
    for (const Scene* scene : runtime.Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            drawer.Draw(scene->Root(i), canvasRect, canvas);
    }
}

ImageRgba8 SoftwareRenderer::Render(Runtime& runtime, int width, int height) {
    ImageRgba8 image(width, height);
    Render(runtime, image);
    return image;
}

std::vector<SoftwareRenderer::DrawnObject> SoftwareRenderer::Record(Runtime& runtime, int width, int height) {
    Widget::ArrangeAll(runtime);
    std::vector<DrawnObject> objects;
    const RectF canvasRect = RectTransform::CanvasRect(runtime);
    Recorder recorder{RectTransform::CanvasFitFor(runtime, width, height), objects, {}};
    for (const Scene* scene : runtime.Scenes()) {
        for (std::size_t i = 0; i < scene->RootCount(); ++i)
            recorder.Object(scene->Root(i), canvasRect);
    }
    return objects;
}

std::uint64_t SoftwareRenderer::Digest(Runtime& runtime, int width, int height) {
    DrawDigest digest;
    digest.Add(width);
    digest.Add(height);
    // Keys are object addresses, so digests can be compared only within one run, over the same
    // living objects.
    for (const DrawnObject& object : Record(runtime, width, height)) {
        digest.Add(object.key);
        digest.Add(object.hash);
    }
    return digest.Value();
}

PixelBox FrameCache::Update(Runtime& runtime, int width, int height) {
    std::vector<SoftwareRenderer::DrawnObject> objects = SoftwareRenderer::Record(runtime, width, height);
    PixelBox damage;
    // With a new size or an invalid cache there are no old pixels to keep, so the whole frame is
    // damage and nothing is compared.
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
        // Along the new list the old indices must not fall. Old A B C against new A C B gives 0,
        // 2, 1, and the 1 marks a reorder; new objects have no old index and are passed over.
        std::size_t lastIndex = 0;
        bool reordered = false;
        // An inside-out box: the first add replaces all four sides, and with no add the test below
        // fails and damage stays empty.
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
            // Both places are needed: the new one to paint the object, the old one to uncover what
            // lay behind it.
            if (old->hash != object.hash || !(old->bounds == object.bounds)) {
                add(object.bounds);
                add(old->bounds);
            }
            // What is left after the loop was drawn last time but is gone or inactive now, so its
            // area is painted over.
            previous.erase(it);
        }
        for (const auto& [key, entry] : previous)
            add(entry.first->bounds);
        if (reordered)
            add({0, 0, static_cast<float>(width), static_cast<float>(height)});
        // Bounds from 10.4 to 20.2 become pixels 9 to 22, then are held to the frame.
        if (right > left && bottom > top) {
            // Whole pixels, one more on each side for antialiased edges.
            damage = {std::max(0, static_cast<int>(std::floor(left)) - 1),
                      std::max(0, static_cast<int>(std::floor(top)) - 1),
                      std::min(width, static_cast<int>(std::ceil(right)) + 1),
                      std::min(height, static_cast<int>(std::ceil(bottom)) + 1)};
        }
    }
    // Replaced only now, since previous points into the old list.
    _objects = std::move(objects);
    _valid = true;
    if (!damage.Empty())
        SoftwareRenderer::RenderArea(runtime, _frame, damage);
    return damage;
}

} // namespace Quietwick::Engine
