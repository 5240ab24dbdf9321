/*
 * Turns a label's text and style fields into a laid-out block for drawing, measuring and
 * describing. Those paths all go through BlockFor, which hands the current fields to one lazily
 * created TextBlock and has it laid out. BlockFor also records the scale it was given; the width
 * and height methods lay out at that scale and divide by it to answer in reference pixels. A
 * changed field is therefore picked up at the next call. VisibleText stands apart and needs only
 * the parsed markup.
 */
#include "Engine/Widgets/Label.h"

#include "Base/Text.h"
#include "Engine/Scene/Runtime.h"
#include "Engine/Text/FontLibrary.h"
#include "Engine/Text/TextMarkup.h"
#include "Engine/Widgets/RectTransform.h"

#include <algorithm>
#include <cmath>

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
    settings.spaceWidth = _spaceWidth;
    return settings;
}

// Created on first use and then kept; _block is mutable so that const measuring and drawing can
// fill it.
TextBlock& Label::Block() const {
    if (!_block)
        _block.emplace(Object().Engine().Service<FontLibrary>().Glyphs());
    return *_block;
}

TextBlock& Label::BlockFor(float pixelWidth, float pixelHeight, float scale) const {
    TextBlock& block = Block();
    // Remembered even when the call comes from Describe, so later measurements use the latest
    // scale whether or not anything was painted.
    _drawScale = scale;
    block.SetText(_text);
    block.SetSettings(Settings(pixelWidth, pixelHeight, scale));
    block.SetMaxVisibleCharacters(_maxVisible);
    block.ForceLayout();
    return block;
}

void Label::ForceLayout() {
    const RectF rect = RectTransform::ScreenRect(Object(), RectTransform::CanvasRect(Engine()));
    BlockFor(rect.width * _drawScale, rect.height * _drawScale, _drawScale);
}

void Label::Draw(Painter& painter, const PixelRect& rect) const {
    TextBlock& block = BlockFor(rect.Width(), rect.Height(), painter.Scale());
    painter.DrawText(block, Object().Engine().Service<FontLibrary>().Glyphs(),
                     static_cast<int>(std::lround(rect.left)), static_cast<int>(std::lround(rect.top)));
}

void Label::Describe(DrawDigest& digest, const PixelRect& rect, PixelRect& bounds, float scale) const {
    digest.Add(3);
    digest.Add(_text);
    digest.Add(_fontSize);
    digest.Add(_color);
    digest.Add(_alignment);
    digest.Add(_wrapping);
    digest.Add(_richText);
    digest.Add(_lineSpacing);
    digest.Add(_spaceWidth);
    digest.Add(_maxVisible);
    const TextLayout& layout = BlockFor(rect.Width(), rect.Height(), scale).Layout();
    // Both terms are in target pixels. Font size 36 at scale 2 with 260 pixels of text in a 200
    // pixel rectangle gives 72 + 60 = 132, added on both sides because the alignment decides where
    // the overflow goes.
    const float margin = _fontSize * scale + std::max(0.0f, layout.contentWidth - rect.Width());
    bounds.left = std::min(bounds.left, rect.left - margin);
    bounds.right = std::max(bounds.right, rect.right + margin);
    bounds.top = std::min(bounds.top, rect.top - margin);
    bounds.bottom = std::max(bounds.bottom, std::max(rect.bottom, rect.top + layout.contentHeight) + margin);
}

float Label::PreferredHeight() const {
    return Layout().contentHeight / _drawScale;
}

float Label::PreferredWidth() const {
    return Layout().contentWidth / _drawScale;
}

float Label::VisibleHeight() const {
    const TextLayout& layout = Layout();
    if (layout.lines.empty() || _maxVisible <= 0)
        return 0.0f;
    if (_maxVisible >= layout.characterCount)
        return layout.contentHeight / _drawScale;
    // Finds the first line whose end reaches the limit. With lines of 10 and 8 characters, a limit
    // of 10 stays on the first line and 11 moves to the second.
    const auto line = std::find_if(layout.lines.begin(), layout.lines.end(), [&](const LaidOutLine& each) {
        return each.firstCharacter + each.characterCount >= _maxVisible;
    });
    // Every line reaches as far below its baseline as the last one does.
    const float descent = layout.contentHeight - layout.lines.back().baseline;
    const float baseline = line != layout.lines.end() ? line->baseline : layout.lines.back().baseline;
    return (baseline + descent) / _drawScale;
}

int Label::CharacterCount() const {
    return Layout().characterCount;
}

const TextLayout& Label::Layout() const {
    // The rectangle is in reference pixels, so it is scaled up before layout; passing _drawScale
    // back in leaves the recorded scale unchanged.
    const RectF rect = RectTransform::ScreenRect(Object(), RectTransform::CanvasRect(Engine()));
    return BlockFor(rect.width * _drawScale, rect.height * _drawScale, _drawScale).Layout();
}

std::string Label::VisibleText() const {
    const MarkupText plain = TextMarkup::Parse(_text, CharacterStyle{_fontSize, _color}, _richText);
    // The setter stores a negative count as 0, so the cast cannot turn it into a huge one. The
    // limit counts code points, not UTF-8 bytes.
    const std::size_t shown = std::min(plain.characters.size(), static_cast<std::size_t>(_maxVisible));
    std::string utf8;
    for (std::size_t i = 0; i < shown; ++i)
        Base::Text::AppendUtf8(utf8, plain.characters[i]);
    return utf8;
}

} // namespace Quietwick::Engine
