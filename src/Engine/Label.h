#pragma once

#include "Engine/GameObject.h"

#include <string>
#include <string_view>

namespace Quietwick::Engine {

// A text label: the text and its font size in reference pixels. Rendering, layout and the
// visible-character limit belong to the text renderer built on this.
class Label : public ComponentOf<Label> {
public:
    const std::string& Text() const { return _text; }
    void SetText(std::string_view text) { _text = std::string(text); }
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }

private:
    std::string _text;
    float _fontSize{36.0f};
};

} // namespace Quietwick::Engine
