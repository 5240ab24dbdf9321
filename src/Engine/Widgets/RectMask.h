#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Widgets/Widget.h"

namespace Quietwick::Engine {

// Clips the drawing (and the taps) of its object's descendants to its RectTransform.
class RectMask : public ComponentOf<RectMask, Widget> {
public:
    void Describe(DrawDigest& digest, const PixelRect& /*rect*/, PixelRect& /*bounds*/,
                  float /*scale*/) const override {
        digest.Add(4);
    }
    bool ClipsChildren() const override { return true; }
};

} // namespace Quietwick::Engine
