#pragma once

#include "Engine/Platform/Geometry.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Text/TextBlock.h"
#include "Engine/Widgets/Widget.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quietwick::Engine {

// Where text (or a layout's children) sits inside a rectangle.
enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

HorizontalAlignment HorizontalOf(TextAlignment alignment);
VerticalAlignment VerticalOf(TextAlignment alignment);

// A text label drawn with the Simplified Chinese face, laid out inside its RectTransform
// (reference pixels). The layout is our own, glyph by glyph: the visible-character limit only
// hides characters, so a reveal never re-wraps a line. Inline <size=N> and <color=#RRGGBB>
// tags apply while RichText() holds.
class Label : public ComponentOf<Label, Widget> {
public:
    static constexpr int ShowAll = TextBlock::ShowAll;

    const std::string& Text() const { return _text; }
    void SetText(std::string_view text) { _text = std::string(text); }
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }
    Engine::Color Color() const { return _color; }
    void SetColor(Engine::Color color) { _color = color; }
    TextAlignment Alignment() const { return _alignment; }
    void SetAlignment(TextAlignment alignment) { _alignment = alignment; }
    bool Wrapping() const { return _wrapping; }
    void SetWrapping(bool wrapping) { _wrapping = wrapping; }
    bool RichText() const { return _richText; }
    void SetRichText(bool richText) { _richText = richText; }
    // A mark that only looks (a chevron, a play sign): not part of what a screen reader
    // hears of the control it is on.
    bool Decorative() const { return _decorative; }
    void SetDecorative(bool decorative) { _decorative = decorative; }
    float LineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float multiplier) { _lineSpacing = multiplier; }
    // A space's width as a fraction of the font size; 0 keeps the face's own (TextLayoutSettings).
    float SpaceWidth() const { return _spaceWidth; }
    void SetSpaceWidth(float em) { _spaceWidth = em; }

    // Lays the text out now for the label's current rectangle.
    void ForceLayout();
    // Characters after markup removal, of the current text (lays it out when needed).
    int CharacterCount() const;
    int MaxVisibleCharacters() const { return _maxVisible; }
    // Negative counts show nothing; ShowAll (or any count past the end) shows everything.
    void SetMaxVisibleCharacters(int count) { _maxVisible = count < 0 ? 0 : count; }
    // The layout of the current text in target pixels of the last drawing (reference pixels
    // before the first): lines, glyph positions.
    const TextLayout& Layout() const;
    // The characters shown, markup removed, as UTF-8.
    std::string VisibleText() const;

    // Renderer side: the text laid out for a rectangle of `pixelWidth` x `pixelHeight` at
    // `scale` target pixels per reference pixel. Unchanged inputs reuse the cached layout.
    TextBlock& BlockFor(float pixelWidth, float pixelHeight, float scale) const;

    // Text is drawn over the other widgets of its object.
    int DrawLayer() const override { return 2; }
    // The height of the whole text as laid out at the label's width, in reference pixels.
    float PreferredHeight() const override;
    // The width of the widest line as laid out, in reference pixels.
    float PreferredWidth() const;
    // The height down to the bottom of the line that holds the last visible character, in
    // reference pixels: what a reveal has shown so far.
    float VisibleHeight() const;
    void Draw(Painter& painter, const PixelRect& rect) const override;
    // Text may overflow its rectangle: the bounds cover what it lays out, with a glyph's room around it.
    void Describe(DrawDigest& digest, const PixelRect& rect, PixelRect& bounds, float scale) const override;

private:
    TextLayoutSettings Settings(float pixelWidth, float pixelHeight, float scale) const;
    TextBlock& Block() const;

    std::string _text;
    float _fontSize{36.0f};
    Engine::Color _color{};
    TextAlignment _alignment{TextAlignment::TopLeft};
    bool _wrapping{true};
    bool _richText{true};
    bool _decorative{false};
    float _lineSpacing{1.0f};
    float _spaceWidth{0.0f};
    int _maxVisible{ShowAll};
    mutable std::optional<TextBlock> _block;
    // The scale the label was last drawn at: an immediate layout uses it, so the count and
    // the wrapping match what is on screen.
    mutable float _drawScale{1.0f};
};

} // namespace Quietwick::Engine
