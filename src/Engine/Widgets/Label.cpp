#include "Engine/Widgets/Label.h"

#include "Engine/Graphics/Canvas.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Text/TextMarkup.h"
#include "Engine/Widgets/RectTransform.h"

#include <algorithm>

namespace Quietwick::Engine {

HorizontalAlignment HorizontalOf(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Top:
    case TextAlignment::Center:
    case TextAlignment::Bottom:
        return HorizontalAlignment::Center;
    case TextAlignment::TopRight:
    case TextAlignment::Right:
    case TextAlignment::BottomRight:
        return HorizontalAlignment::Right;
    default:
        return HorizontalAlignment::Left;
    }
}

VerticalAlignment VerticalOf(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Left:
    case TextAlignment::Center:
    case TextAlignment::Right:
        return VerticalAlignment::Middle;
    case TextAlignment::BottomLeft:
    case TextAlignment::Bottom:
    case TextAlignment::BottomRight:
        return VerticalAlignment::Bottom;
    default:
        return VerticalAlignment::Top;
    }
}

TextLayoutSettings Label::Settings(float pixelWidth, float pixelHeight, float scale) const {
    TextLayoutSettings settings;
    settings.width = pixelWidth;
    settings.height = pixelHeight;
    settings.fontSize = _fontSize;
    settings.sizeScale = scale;
    settings.color = _color;
    settings.horizontal = HorizontalOf(_alignment);
    settings.vertical = VerticalOf(_alignment);
    settings.wrapping = _wrapping ? TextWrapping::Wrap : TextWrapping::NoWrap;
    settings.lineSpacing = _lineSpacing;
    settings.richText = _richText;
    return settings;
}

TextBlock& Label::Block() const {
    if (!_block)
        _block.emplace(Object().Engine().Fonts().Glyphs());
    return *_block;
}

TextBlock& Label::BlockFor(float pixelWidth, float pixelHeight, float scale) const {
    TextBlock& block = Block();
    _drawScale = scale;
    block.SetText(_text);
    block.SetSettings(Settings(pixelWidth, pixelHeight, scale));
    block.SetMaxVisibleCharacters(_maxVisible);
    block.ForceLayout();
    return block;
}

void Label::ForceLayout() {
    const RectF rect = RectTransform::ScreenRect(Object(), Canvas::ReferenceRect());
    BlockFor(rect.width * _drawScale, rect.height * _drawScale, _drawScale);
}

int Label::CharacterCount() const {
    return Layout().characterCount;
}

const TextLayout& Label::Layout() const {
    const RectF rect = RectTransform::ScreenRect(Object(), Canvas::ReferenceRect());
    return BlockFor(rect.width * _drawScale, rect.height * _drawScale, _drawScale).Layout();
}

std::string Label::VisibleText() const {
    const MarkupText plain = TextMarkup::Parse(_text, CharacterStyle{_fontSize, _color}, _richText);
    const std::size_t shown = std::min(plain.characters.size(), static_cast<std::size_t>(_maxVisible));
    std::string utf8;
    for (std::size_t i = 0; i < shown; ++i) {
        const char32_t c = plain.characters[i];
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

} // namespace Quietwick::Engine
