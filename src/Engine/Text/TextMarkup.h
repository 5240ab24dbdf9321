#pragma once

#include "Engine/Graphics/ImageRgba8.h"

#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Engine {

// Style of one character after the inline tags are applied.
struct CharacterStyle {
    float size{0};
    Color color;

    friend bool operator==(const CharacterStyle&, const CharacterStyle&) = default;
};

// A label's text with its inline tags removed: one code point and one style per
// character that the label shows (and that a typewriter reveals one at a time).
struct MarkupText {
    std::u32string characters;
    std::vector<CharacterStyle> styles; // parallel to characters
};

// Reads the inline tags <size=N>, </size>, <color=#RRGGBB> (or #RRGGBBAA) and </color>;
// tag names are case-insensitive and tags nest. Anything else in angle brackets, a malformed
// tag and an unmatched closing tag stay in the text as written. Sizes are clamped to
// 1..512 pixels. Invalid UTF-8 bytes become U+FFFD.
class TextMarkup {
public:
    // readTags false: every character is text, angle brackets included.
    static MarkupText Parse(std::string_view utf8, CharacterStyle base, bool readTags = true);
    // The text as UTF-8 with its tags removed: what a screen reader should hear.
    static std::string PlainText(std::string_view utf8);
};

} // namespace Quietwick::Engine
