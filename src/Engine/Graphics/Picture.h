#pragma once

#include "Engine/Graphics/ImageRgba8.h"

#include <memory>
#include <string>

namespace Quietwick::Engine {

// A decoded picture: straight RGBA pixels, shared between copies, so copying is cheap.
struct Picture {
    std::string name; // the asset path it was loaded by
    int width{0};
    int height{0};
    std::shared_ptr<const ImageRgba8> pixels; // never null in a loaded picture

    friend bool operator==(const Picture& a, const Picture& b) {
        return a.pixels == b.pixels && a.name == b.name;
    }
};

} // namespace Quietwick::Engine
