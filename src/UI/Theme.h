#pragma once

#include "Engine/Graphics/ImageRgba8.h"
#include "Engine/Platform/Geometry.h"
#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/ScrollView.h"
#include "Engine/Widgets/Slider.h"
#include "Engine/Widgets/Widget.h"
#include "Systems/ReaderSettings.h"

#include <functional>
#include <string>
#include <string_view>

// The one look of every screen: the palette, the type and spacing scales, the button and
// card styles, and the helpers the scene builders place widgets with. Sizes are reference
// pixels of the 1080-wide canvas: 36 is about 12 dp on a 360-dp phone, 132 about 44 dp.
namespace Quietwick::UI::Theme {

// The night shift: a dark street outside, fluorescent light inside, the amber of the sign.
namespace Palette {
inline constexpr Engine::Color Night{11, 16, 24, 255};       // every backdrop, full bleed
inline constexpr Engine::Color Scrim{5, 8, 13, 232};         // behind a dialog over a screen
inline constexpr Engine::Color Surface{22, 32, 47, 255};     // cards, the dialogue box
inline constexpr Engine::Color SurfaceEdge{46, 62, 86, 255}; // a card's rim, rules
inline constexpr Engine::Color Raised{32, 46, 66, 255};      // secondary buttons
inline constexpr Engine::Color RaisedPressed{48, 68, 96, 255};
// A control that cannot be used: a grey face, plain against the navy and the amber, with a
// label that still reads.
inline constexpr Engine::Color Sunken{46, 50, 56, 255};
inline constexpr Engine::Color Sign{233, 169, 59, 255}; // primary buttons, the selected tab
inline constexpr Engine::Color SignPressed{196, 136, 40, 255};
inline constexpr Engine::Color Fluorescent{127, 224, 200, 255}; // meters, markers, accents
inline constexpr Engine::Color Chosen{30, 96, 88, 255};         // a choice or upgrade once taken
inline constexpr Engine::Color Ink{22, 18, 10, 255};            // text on the sign colour
inline constexpr Engine::Color Text{234, 238, 243, 255};
inline constexpr Engine::Color TextDim{163, 174, 186, 255}; // secondary lines
inline constexpr Engine::Color TextOff{152, 157, 164, 255}; // labels of controls that cannot be used
inline constexpr Engine::Color Warning{240, 128, 112, 255}; // a meter that fell
} // namespace Palette

// Font sizes. Nothing a player must read is smaller than Caption.
namespace Type {
inline constexpr float Display = 132; // the menu's title
inline constexpr float Title = 60;    // a card's title
inline constexpr float Heading = 48;  // the night on the game screen
inline constexpr float Button = 42;
inline constexpr float Body = 40;      // dialogue, choices, pages
inline constexpr float BodyLarge = 46; // body with the large-text setting
inline constexpr float Caption = 36;   // meters, speaker, notes, descriptions
inline constexpr float CaptionLarge = 40;

// The third text size, 特大.
inline constexpr float BodyExtraLarge = 54;
inline constexpr float CaptionExtraLarge = 46;

// The dialogue's and the speaker's sizes at the player's text size.
constexpr float BodyAt(Systems::TextSize size) {
    return size == Systems::TextSize::ExtraLarge ? BodyExtraLarge
           : size == Systems::TextSize::Large    ? BodyLarge
                                                 : Body;
}
constexpr float CaptionAt(Systems::TextSize size) {
    return size == Systems::TextSize::ExtraLarge ? CaptionExtraLarge
           : size == Systems::TextSize::Large    ? CaptionLarge
                                                 : Caption;
}
} // namespace Type

// Spacing; every left edge of a screen's content sits at Margin, and inside a card at
// Margin + CardPadding.
namespace Space {
inline constexpr float Small = 12;
inline constexpr float Medium = 24;
inline constexpr float Large = 40;
inline constexpr float Margin = 48;      // from the safe area's edges
inline constexpr float CardPadding = 48; // from a card's edges to its content
inline constexpr float TapHeight = 132;  // anything a player taps is at least this tall
inline constexpr float Corner = 24;      // buttons and cards
} // namespace Space

enum class ButtonStyle {
    Primary,   // the sign colour with dark ink: the one thing to do next
    Secondary, // a raised face with light text
    Choice,    // a story choice: left-aligned text on a raised face
    Tab,       // a page tab: raised, or the sign colour while selected
};

// The four states of a themed button, applied before every drawing and every frame:
// normal, pressed (the engine's held tint), disabled (a sunken face and dim label) and
// selected (a tab's open page: the sign face and ink; a taken upgrade: the chosen face),
// which shows even on a button that can no longer be pressed.
class ButtonLook : public Engine::ComponentOf<ButtonLook, Engine::Widget> {
public:
    ButtonLook() = default;
    explicit ButtonLook(ButtonStyle style) : _style(style) {}

    ButtonStyle Style() const { return _style; }
    void SetStyle(ButtonStyle style);
    bool Selected() const { return _selected; }
    void SetSelected(bool selected);
    // A choice offered while its line is still appearing: it takes taps, with a dimmer label.
    bool Waiting() const { return _waiting; }
    void SetWaiting(bool waiting);

    // The colours the look gives its button's face and label in each state.
    Engine::Color Face() const;
    Engine::Color LabelColor() const;

    void Arrange() override { Apply(); }

protected:
    void Update() override { Apply(); }

private:
    void Apply();

    ButtonStyle _style{ButtonStyle::Secondary};
    bool _selected{false};
    bool _waiting{false};
};

// Placement, in reference pixels with y up.
Engine::RectTransform& Place(Engine::GameObject& object, Engine::Vector2 anchorMin, Engine::Vector2 anchorMax,
                             Engine::Vector2 offsetMin, Engine::Vector2 offsetMax);
// Fills the parent, inset by the margins.
Engine::RectTransform& Fill(Engine::GameObject& object, float left = 0, float top = 0, float right = 0,
                            float bottom = 0);
// A band across the parent `top` below its top edge, inset by `side` on both sides.
Engine::RectTransform& TopBand(Engine::GameObject& object, float top, float height, float side = 0);
// A band across the parent `bottom` above its bottom edge.
Engine::RectTransform& BottomBand(Engine::GameObject& object, float bottom, float height, float side = 0);
// A child of a vertical layout: only the height counts, the layout sets the rest.
Engine::RectTransform& Row(Engine::GameObject& object, float height);

// A child that fills its parent with a colour (an Image; it blocks taps).
Engine::GameObject& Panel(Engine::GameObject& parent, std::string name, Engine::Color color,
                          float corner = 0);
// A child label filling its parent.
Engine::Label& Text(Engine::GameObject& parent, std::string name, std::string_view text, float size,
                    Engine::Color color, Engine::TextAlignment alignment = Engine::TextAlignment::Center);
// A button of the style, one tap tall, with its label in a child "Label".
Engine::Button& MakeButton(Engine::GameObject& parent, std::string name, std::string_view text,
                           ButtonStyle style, float fontSize = Type::Button);
// Calls `action` on a click while `target` lives.
template <class T>
void OnClick(Engine::Button& button, Engine::Ref<T> target, void (T::*action)()) {
    button.AddClickHandler([target, action] {
        if (target) {
            (target.Get()->*action)();
        }
    });
}

// A scroll view filling its parent; returns the content object to put the scrolled widgets on.
Engine::GameObject& ScrollArea(Engine::GameObject& parent, std::string name,
                               Engine::ScrollView** view = nullptr);
// A label to scroll: body text, top-left, as tall as it needs.
Engine::Label& ScrolledText(Engine::GameObject& parent, std::string name, std::string_view text,
                            Engine::ScrollView** view = nullptr);

// A full-screen overlay (the panel that is shown and hidden) holding, inside the safe area,
// a card with a title and an accent rule. Returns the card; the overlay is the card's
// grandparent. The overlay is opaque: nothing of the screen beneath shows through.
struct OverlayOptions {
    Engine::Color backdrop{Palette::Night};
    float top{Space::Margin}; // card margins from the safe area
    float bottom{Space::Margin};
    float side{32};
    // Where the backdrop starts below the safe area's top: a band above it (a screen's top
    // bar) stays in view. 0 covers the whole screen.
    float keepTop{0};
    std::string_view safeAreaName{"SafeArea"};
    bool title{true}; // false: no title, the content starts at the card's padding
};
Engine::GameObject& Overlay(Engine::GameObject& canvas, std::string name, std::string_view title,
                            const OverlayOptions& options = {});
// A dialog centred in the safe area over a dimmed screen, `height` tall.
Engine::GameObject& Dialog(Engine::GameObject& canvas, std::string name, std::string_view title, float height,
                           std::string_view safeAreaName = "SafeArea");
Engine::GameObject& OverlayOf(Engine::GameObject& card);

// Where a card's content starts below its title, and the band its bottom button takes.
inline constexpr float CardContentTop = Space::CardPadding + 80 + Space::Large;
inline constexpr float CardButtonBand = Space::CardPadding + Space::TapHeight + Space::Medium;

} // namespace Quietwick::UI::Theme
