/*
 * Stacks children downward by rewriting their anchors and offsets. Items selects the children and
 * their heights for both PreferredHeight and Arrange, so the height reported and the stack placed
 * agree. Arrange pins each child to the top edge, where its height is just the difference of its
 * offsets, so running it again with unchanged inputs gives the same places.
 */
#include "Engine/Widgets/VerticalLayout.h"

#include "Engine/Widgets/RectTransform.h"

#include <vector>

namespace Quietwick::Engine {

namespace {

// Borrows the child's RectTransform for the length of one call; rect is not null.
struct Item {
    RectTransform* rect;
    float height;
};

// The active children with a RectTransform and the height each takes in a parent `ownHeight` tall.
std::vector<Item> Items(const GameObject& object, float ownHeight, float childHeight) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        GameObject& child = object.Child(i);
        if (child.IsDestroyed() || !child.ActiveSelf())
            continue;
        RectTransform* rect = child.GetComponent<RectTransform>();
        if (rect == nullptr)
            continue;
        float height = childHeight;
        // Written as a negation so that a NaN falls back to the child's own height too. Anchors
        // 0.25 and 0.75 in a height of 200 with offsets 10 and -10 give 100 - 10 - 10 = 80.
        if (!(height > 0.0f)) {
            // The child's own height as its anchors and offsets give it inside this rectangle.
            height = (rect->AnchorMax().y - rect->AnchorMin().y) * ownHeight + rect->OffsetMax().y -
                     rect->OffsetMin().y;
        }
        items.push_back({rect, height});
    }
    return items;
}

} // namespace

float VerticalLayout::PreferredHeight() const {
    const RectF own = RectTransform::ScreenRect(Object(), RectTransform::CanvasRect(Engine()));
    const std::vector<Item> items = Items(Object(), own.height, _childHeight);
    float total = _padding.top + _padding.bottom;
    // Spacing goes only between children: three of 40 with a spacing of 10 and paddings of 5 and 5
    // need 150. Without children the paddings remain.
    for (std::size_t i = 0; i < items.size(); ++i)
        total += items[i].height + (i > 0 ? _spacing : 0.0f);
    return total;
}

void VerticalLayout::Arrange() {
    const RectF own = RectTransform::ScreenRect(Object(), RectTransform::CanvasRect(Engine()));
    const float innerWidth = own.width - _padding.left - _padding.right;

    const std::vector<Item> items = Items(Object(), own.height, _childHeight);

    float total = 0.0f;
    for (std::size_t i = 0; i < items.size(); ++i)
        total += items[i].height + (i > 0 ? _spacing : 0.0f);
    const float innerHeight = own.height - _padding.top - _padding.bottom;
    float y = _padding.top; // distance from the top edge
    switch (VerticalOf(_childAlignment)) {
    case VerticalAlignment::Middle:
        // With an inner height of 300 and a stack of 140 this adds 80, and Bottom adds 160. A
        // taller stack makes the difference negative, so it spills over both ends here and over
        // the top for Bottom.
        y += (innerHeight - total) / 2.0f;
        break;
    case VerticalAlignment::Bottom:
        y += innerHeight - total;
        break;
    case VerticalAlignment::Top:
        break;
    }

    for (const Item& item : items) {
        RectTransform& rect = *item.rect;
        // y counts downward from the top edge while offsets grow upward, hence the signs.
        const float top = -y;
        const float bottom = -(y + item.height);
        // Differing horizontal anchors count as stretched, even if they span only part of the
        // parent, and become the full 0..1.
        if (rect.AnchorMin().x != rect.AnchorMax().x) {
            rect.Place({0.0f, 1.0f}, {1.0f, 1.0f}, {_padding.left, bottom}, {-_padding.right, top});
        } else {
            // The anchors coincide, so the offsets alone hold the width. A width of 100 in an
            // inner width of 300 with a left padding of 10 starts at 110 when centred and at 210
            // on the right.
            const float width = rect.OffsetMax().x - rect.OffsetMin().x;
            float left = _padding.left;
            if (HorizontalOf(_childAlignment) == HorizontalAlignment::Center)
                left += (innerWidth - width) / 2.0f;
            else if (HorizontalOf(_childAlignment) == HorizontalAlignment::Right)
                left += innerWidth - width;
            rect.Place({0.0f, 1.0f}, {0.0f, 1.0f}, {left, bottom}, {left + width, top});
        }
        y += item.height + _spacing;
    }
}

} // namespace Quietwick::Engine
