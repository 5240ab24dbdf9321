/*
 * Builds the screens' widgets from a few placement helpers and keeps button colours in step with
 * button state. The fill, band and row helpers all end in Place, which sets anchors and offsets;
 * Panel and Text create a child that fills its parent, and callers place it again where it should
 * be smaller. ButtonLook works out its colours afresh from its flags and the button's
 * interactability each time it applies. Overlay and Dialog both nest panel, safe area and card, a
 * depth OverlayOf relies on.
 */
#include "UI/Theme.h"

#include "UI/SafeAreaFitter.h"

namespace Quietwick::UI::Theme {

using Engine::Color;
using Engine::GameObject;
using Engine::TextAlignment;
using Engine::Vector2;

namespace {

// As a multiplied tint, white leaves a face as it is. The held tint takes the red of
// Palette::Raised from 32 to about 25 (32 * 200 / 255).
constexpr Color White{255, 255, 255, 255};

// The engine multiplies a button's state tint into its face; a face colour set by the look
// is then darkened by this much while held.
constexpr Engine::ButtonColors StateTints{White, {200, 206, 214, 255}, White};

} // namespace

void ButtonLook::SetSelected(bool selected) {
    _selected = selected;
    Apply();
}

void ButtonLook::SetStyle(ButtonStyle style) {
    _style = style;
    Apply();
}

void ButtonLook::SetWaiting(bool waiting) {
    _waiting = waiting;
    Apply();
}

// The order of the tests is the rule: selected wins over disabled, and disabled over the style. An
// object without a Button counts as usable.
Color ButtonLook::Face() const {
    if (_selected)
        return _style == ButtonStyle::Tab ? Palette::Sign : Palette::Chosen;
    const auto* button = GetComponent<Engine::Button>();
    if (button != nullptr && !button->Interactable())
        return Palette::Sunken;
    return _style == ButtonStyle::Primary ? Palette::Sign : Palette::Raised;
}

// Follows the order of Face so that label and face always match. Waiting ranks below disabled and
// changes the label alone.
Color ButtonLook::LabelColor() const {
    if (_selected)
        return _style == ButtonStyle::Tab ? Palette::Ink : Palette::Text;
    const auto* button = GetComponent<Engine::Button>();
    if (button != nullptr && !button->Interactable())
        return Palette::TextOff;
    if (_waiting)
        return Palette::TextDim;
    return _style == ButtonStyle::Primary ? Palette::Ink : Palette::Text;
}

// Interactability is read here rather than stored, so a button switched on or off elsewhere
// changes colour at the next pass. Since this runs every frame, a colour is set only when it
// differs.
void ButtonLook::Apply() {
    if (auto* image = GetComponent<Engine::Image>(); image != nullptr && image->Color() != Face())
        image->SetColor(Face());
    // Inactive children are searched too, so a hidden label already has the right colour when it
    // is shown.
    auto* label = Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes);
    if (label != nullptr && label->Color() != LabelColor())
        label->SetColor(LabelColor());
}

// Offsets are measured from the anchors: offsetMin places the lower left corner, offsetMax the
// upper right. An object that already has a RectTransform keeps it, so placing again simply
// overrides the earlier placement.
Engine::RectTransform& Place(GameObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
                             Vector2 offsetMax) {
    auto* rect = object.GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        rect = &object.AddComponent<Engine::RectTransform>();
    }
    rect->SetAnchorMin(anchorMin);
    rect->SetAnchorMax(anchorMax);
    rect->SetOffsetMin(offsetMin);
    rect->SetOffsetMax(offsetMax);
    return *rect;
}

// Margins count inwards, hence the negated right and top. A negative margin reaches outside the
// parent.
Engine::RectTransform& Fill(GameObject& object, float left, float top, float right, float bottom) {
    return Place(object, {0, 0}, {1, 1}, {left, bottom}, {-right, -top});
}

// With y up, distances below the top edge are negative: top 48 and height 80 span -128 to -48.
Engine::RectTransform& TopBand(GameObject& object, float top, float height, float side) {
    return Place(object, {0, 1}, {1, 1}, {side, -top - height}, {-side, -top});
}

Engine::RectTransform& BottomBand(GameObject& object, float bottom, float height, float side) {
    return Place(object, {0, 0}, {1, 0}, {side, bottom}, {-side, bottom + height});
}

Engine::RectTransform& Row(GameObject& object, float height) {
    return Place(object, {0, 1}, {1, 1}, {0, -height}, {0, 0});
}

GameObject& Panel(GameObject& parent, std::string name, Color color, float corner) {
    GameObject& object = parent.CreateChild(std::move(name));
    Fill(object);
    auto& image = object.AddComponent<Engine::Image>();
    image.SetColor(color);
    image.SetCornerRadius(corner);
    return object;
}

Engine::Label& Text(GameObject& parent, std::string name, std::string_view text, float size, Color color,
                    TextAlignment alignment) {
    GameObject& object = parent.CreateChild(std::move(name));
    Fill(object);
    auto& label = object.AddComponent<Engine::Label>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetAlignment(alignment);
    label.SetWrapping(true);
    return label;
}

Engine::Button& MakeButton(GameObject& parent, std::string name, std::string_view text, ButtonStyle style,
                           float fontSize) {
    GameObject& object = parent.CreateChild(std::move(name));
    Row(object, Space::TapHeight);
    object.AddComponent<Engine::Image>().SetCornerRadius(Space::Corner);
    auto& button = object.AddComponent<Engine::Button>();
    button.SetColors(StateTints);
    const bool choice = style == ButtonStyle::Choice;
    // This label colour is only a start: ButtonLook replaces it by style and state, and colours
    // the Image, which gets none here.
    Engine::Label& label = Text(object, "Label", text, fontSize, Palette::Text,
                                choice ? TextAlignment::Left : TextAlignment::Center);
    Fill(label.Object(), choice ? 64.0f : 24.0f, 12, choice ? 40.0f : 24.0f, 12);
    label.SetLineSpacing(1.15f);
    object.AddComponent<ButtonLook>(style);
    return button;
}

GameObject& ScrollArea(GameObject& parent, std::string name, Engine::ScrollView** view) {
    GameObject& viewport = parent.CreateChild(std::move(name));
    Fill(viewport);
    auto& scroll = viewport.AddComponent<Engine::ScrollView>();
    scroll.SetIndicatorColor({255, 255, 255, 110});
    GameObject& content = viewport.CreateChild("Content");
    Fill(content);
    scroll.SetContent(content);
    if (view != nullptr)
        *view = &scroll;
    return content;
}

Engine::Label& ScrolledText(GameObject& parent, std::string name, std::string_view text,
                            Engine::ScrollView** view) {
    Engine::ScrollView* scroll = nullptr;
    // The scroll view is fetched into a local because the inset below needs it even when the
    // caller passes no `view`.
    GameObject& content = ScrollArea(parent, std::move(name), &scroll);
    // The text keeps a lane of its own for the scroll bar.
    scroll->SetContentRightInset(Engine::ScrollView::IndicatorInset + Engine::ScrollView::IndicatorWidth + 8);
    if (view != nullptr)
        *view = scroll;
    auto& label = content.AddComponent<Engine::Label>();
    label.SetText(text);
    label.SetFontSize(Type::Body);
    label.SetColor(Palette::Text);
    label.SetAlignment(TextAlignment::TopLeft);
    label.SetWrapping(true);
    label.SetLineSpacing(1.35f);
    return label;
}

namespace {

// When centred, `height` sets the vertical extent and `top` and `bottom` are ignored; otherwise it
// is the reverse.
struct CardPlacement {
    float left, top, right, bottom;
    bool centred;
    float height;
    bool title;
};

// The rim is a separate panel behind the card, 3 larger on each side with a corner radius 3
// larger. It is the card's sibling, so moving or hiding the card alone leaves the rim behind.
GameObject& Card(GameObject& safeArea, std::string_view title, const CardPlacement& at) {
    GameObject& edge = Panel(safeArea, "Edge", Palette::SurfaceEdge, Space::Corner + 3);
    GameObject& card = Panel(safeArea, "Card", Palette::Surface, Space::Corner);
    if (at.centred) {
        // Both are anchored to the middle line: a height of 600 gives a card from -300 to 300 and
        // a rim from -303 to 303.
        Place(edge, {0, 0.5f}, {1, 0.5f}, {at.left - 3, -at.height / 2 - 3},
              {-at.right + 3, at.height / 2 + 3});
        Place(card, {0, 0.5f}, {1, 0.5f}, {at.left, -at.height / 2}, {-at.right, at.height / 2});
    } else {
        Fill(edge, at.left - 3, at.top - 3, at.right - 3, at.bottom - 3);
        Fill(card, at.left, at.top, at.right, at.bottom);
    }
    if (!at.title)
        return card;
    Engine::Label& heading = Text(card, "Title", title, Type::Title, Palette::Text, TextAlignment::Left);
    TopBand(heading.Object(), Space::CardPadding, 80, Space::CardPadding);
    GameObject& accent = Panel(card, "Accent", Palette::Sign, 3);
    // A bar 96 wide and 6 tall, from 134 to 140 below the card's top. The title band ends at 128
    // and CardContentTop is 168, so changing the 80 here means changing it in both of those too.
    Place(accent, {0, 1}, {0, 1}, {Space::CardPadding, -Space::CardPadding - 80 - 12},
          {Space::CardPadding + 96, -Space::CardPadding - 80 - 6});
    return card;
}

GameObject& FittedSafeArea(GameObject& panel, std::string_view name) {
    GameObject& safeArea = panel.CreateChild(std::string(name));
    Fill(safeArea);
    safeArea.AddComponent<SafeAreaFitter>();
    return safeArea;
}

} // namespace

GameObject& Overlay(GameObject& canvas, std::string name, std::string_view title,
                    const OverlayOptions& options) {
    // With no band to keep, the panel itself is the backdrop and also covers what lies outside the
    // safe area.
    if (options.keepTop <= 0) {
        GameObject& panel = Panel(canvas, std::move(name), options.backdrop);
        return Card(FittedSafeArea(panel, options.safeAreaName), title,
                    {options.side, options.top, options.side, options.bottom, false, 0, options.title});
    }
    // The backdrop covers the screen below the kept band, and everything outside the safe
    // area below it; the band itself shows the screen beneath.
    GameObject& panel = canvas.CreateChild(std::move(name));
    Fill(panel);
    GameObject& safeArea = FittedSafeArea(panel, options.safeAreaName);
    GameObject& shade = Panel(safeArea, "Shade", options.backdrop);
    // The shade is a child of the safe area, so it overshoots by 4000 to the left, right and
    // bottom to cover the screen beyond it. Only its top edge is exact, `keepTop` below the safe
    // area's top.
    Place(shade, {0, 0}, {1, 1}, {-4000, -4000}, {4000, -options.keepTop});
    // The card's top margin counts from the band's lower edge: keepTop 120 with the default top of
    // 48 puts the card 168 down.
    return Card(
        safeArea, title,
        {options.side, options.keepTop + options.top, options.side, options.bottom, false, 0, options.title});
}

GameObject& Dialog(GameObject& canvas, std::string name, std::string_view title, float height,
                   std::string_view safeAreaName) {
    GameObject& panel = Panel(canvas, std::move(name), Palette::Scrim);
    return Card(FittedSafeArea(panel, safeAreaName), title,
                {Space::Margin, 0, Space::Margin, 0, true, height, true});
}

// Goes from card to safe area to panel, so it needs a card returned by Overlay or Dialog. Another
// level between them would make this return the wrong object.
GameObject& OverlayOf(GameObject& card) {
    return *card.Parent()->Parent();
}

} // namespace Quietwick::UI::Theme
