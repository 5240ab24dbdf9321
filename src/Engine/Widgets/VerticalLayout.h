#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/Widget.h"

namespace Quietwick::Engine {

struct LayoutPadding {
    float left{0.0f};
    float top{0.0f};
    float right{0.0f};
    float bottom{0.0f};
    friend bool operator==(const LayoutPadding&, const LayoutPadding&) = default;
};

// Stacks the active children that have a RectTransform top to bottom inside its own
// rectangle, in child order, every frame (and before every drawing). A child stretched
// across its parent fills the padded width; a child of fixed width keeps it and is placed by
// the horizontal part of the child alignment. The vertical part places the whole stack.
class VerticalLayout : public ComponentOf<VerticalLayout, Widget> {
public:
    float Spacing() const { return _spacing; }
    void SetSpacing(float spacing) { _spacing = spacing; }
    const LayoutPadding& Padding() const { return _padding; }
    void SetPadding(float left, float top, float right, float bottom) {
        _padding = {left, top, right, bottom};
    }
    TextAlignment ChildAlignment() const { return _childAlignment; }
    void SetChildAlignment(TextAlignment alignment) { _childAlignment = alignment; }
    // 0 keeps each child's own height.
    float ChildHeight() const { return _childHeight; }
    void SetChildHeight(float height) { _childHeight = height; }

    // Places the children now; only changed values are written.
    void Arrange() override;
    // The padded stack of the active children.
    float PreferredHeight() const override;

protected:
    int ExecutionOrder() const override { return 1000; } // after the components that fill it
    void Update() override { Arrange(); }

private:
    float _spacing{0.0f};
    LayoutPadding _padding;
    TextAlignment _childAlignment{TextAlignment::TopLeft};
    float _childHeight{0.0f};
};

} // namespace Quietwick::Engine
