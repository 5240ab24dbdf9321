#pragma once

#include "Engine/Text/TextLayout.h"

#include <cstdint>
#include <string>

namespace Quietwick::Engine {

// The text of a label: its markup, its settings, its cached layout and how many of its
// characters are visible. Changing the visible limit never lays the text out again, so
// revealing characters cannot move the ones already shown.
class TextBlock {
public:
    static constexpr int ShowAll = 2147483647;

    // `glyphs` must outlive the block.
    explicit TextBlock(IGlyphSource& glyphs) : _glyphs(&glyphs) {}

    const std::string& Text() const { return _text; }
    void SetText(std::string text);
    const TextLayoutSettings& Settings() const { return _settings; }
    void SetSettings(const TextLayoutSettings& settings);

    // Lays the text out now if anything changed since the last layout.
    void ForceLayout();
    // Characters after markup removal, from an up-to-date layout.
    int CharacterCount();
    const TextLayout& Layout();

    int MaxVisibleCharacters() const { return _maxVisible; }
    void SetMaxVisibleCharacters(int count); // negative counts show nothing

    // Counts every change that alters what Draw produces; a renderer that cached the last
    // picture may keep it while this stays the same.
    std::uint64_t Revision() const { return _revision; }

    void Draw(ImageRgba8& target, int originX, int originY);

private:
    IGlyphSource* _glyphs;
    std::string _text;
    TextLayoutSettings _settings;
    TextLayout _layout;
    bool _dirty{true};
    int _maxVisible{ShowAll};
    std::uint64_t _revision{0};
};

} // namespace Quietwick::Engine
