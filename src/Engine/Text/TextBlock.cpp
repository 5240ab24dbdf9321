/*
 * Holds a text with a lazily computed layout. Setters only mark the layout stale, and the next
 * query or draw runs LayOutText once, however many changes came before.
 */
#include "Engine/Text/TextBlock.h"

#include <algorithm>

namespace Quietwick::Engine {

void TextBlock::SetText(std::string text) {
    if (text == _text)
        return;
    _text = std::move(text);
    _dirty = true;
    ++_revision;
}

void TextBlock::SetSettings(const TextLayoutSettings& settings) {
    if (settings == _settings)
        return;
    _settings = settings;
    _dirty = true;
    ++_revision;
}

void TextBlock::ForceLayout() {
    if (!_dirty)
        return;
    _layout = LayOutText(_text, _settings, *_glyphs);
    _dirty = false;
}

int TextBlock::CharacterCount() {
    ForceLayout();
    return _layout.characterCount;
}

const TextLayout& TextBlock::Layout() {
    ForceLayout();
    return _layout;
}

// Leaves the dirty flag alone, since the limit is applied while drawing; the revision still moves
// because the picture changes.
void TextBlock::SetMaxVisibleCharacters(int count) {
    count = std::max(count, 0);
    if (count == _maxVisible)
        return;
    _maxVisible = count;
    ++_revision;
}

void TextBlock::Draw(ImageRgba8& target, int originX, int originY) {
    ForceLayout();
    RenderText(_layout, _maxVisible, *_glyphs, target, originX, originY);
}

} // namespace Quietwick::Engine
