/*
 * Holds the game and reader settings records while the player edits them, and builds the overlay
 * that shows them. A tap or a slider move runs an operation that makes sure both records are
 * loaded, alters one field or the text size, saves, runs `changed` and then rewrites the captions
 * and switches from the records. Open reads both records again, so what it shows comes from the
 * store and not from an earlier visit. The builder stacks rows by a running height and leaves the
 * total in RowsHeight, where AddRow carries on.
 */
#include "UI/SettingsPanel.h"

#include "Engine/Scene/Runtime.h"
#include "Systems/GameSettingsService.h"
#include "UI/Theme.h"

#include <cmath>
#include <string>

namespace Quietwick::UI {

namespace {

using Engine::GameObject;
using Engine::TextAlignment;
using Theme::Space::TapHeight;

// The name passed in already ends in its colon, so the state follows directly: "震动：" becomes
// "震动：开".
std::string OnOff(std::string_view name, bool on) {
    return std::string(name) + (on ? "开" : "关");
}

// Skipping an unbound label is what lets RefreshLabels run on a panel that has some of its labels,
// or none.
void SetIfBound(const Engine::Ref<Engine::Label>& label, const std::string& text) {
    if (label) {
        label->SetText(text);
    }
}

// Rounds to the nearest whole percent: 0.756 gives 76%, where a plain cast would give 75%.
std::string Percent(float volume) {
    return std::to_string(static_cast<int>(std::lround(volume * 100.0f))) + "%";
}

// Shared by the builder, which sizes and rounds the track and knob, and by Switch::SetOn, which
// places the knob; the two must agree. The knob is 64 - 2 * 8 = 48 across.
constexpr float SwitchWidth = 120;
constexpr float SwitchHeight = 64;
constexpr float KnobInset = 8;

// Tells the scroll view how tall the rows placed on its content are.
class RowsHeight : public Engine::ComponentOf<RowsHeight, Engine::Widget> {
public:
    // The bottom of the rows so far, gap included, which is also where the next row starts.
    float height{0};
    float PreferredHeight() const override { return height; }
};

} // namespace

void SettingsPanel::Open() {
    if (!panel) {
        return;
    }
    // Replaces both records even when they are already held; EnsureSettings would keep the old
    // ones and miss a change saved elsewhere.
    _settings = Systems::GameSettingsService::Load(Engine().Preferences());
    _reader = Systems::ReaderSettingsService::Load(Engine().Preferences());
    panel->SetActive(true);
    // The sliders are set without notifying, since their handlers call the volume setters, and
    // merely opening the panel would then save and run `changed`.
    for (const auto& [slider, value] : {std::pair{&masterVolumeSlider, _settings->masterVolume},
                                        std::pair{&ambienceVolumeSlider, _settings->ambienceVolume},
                                        std::pair{&effectsVolumeSlider, _settings->effectsVolume},
                                        std::pair{&musicVolumeSlider, _settings->musicVolume}}) {
        if (*slider) {
            (*slider)->SetValueWithoutNotify(value);
        }
    }
    if (scroll) {
        scroll->ScrollToTop();
    }
    RefreshLabels();
}

// Recolours the image on its own object and moves the first child, so the component belongs on the
// track and the knob must be child 0. Without a child it still lights the track.
void SettingsPanel::Switch::SetOn(bool on) {
    _on = on;
    if (auto* track = GetComponent<Engine::Image>()) {
        track->SetColor(on ? Theme::Palette::Fluorescent : Theme::Palette::SurfaceEdge);
    }
    if (Object().ChildCount() > 0) {
        const float knob = SwitchHeight - 2 * KnobInset;
        // Keeps the same inset at either end: off puts the knob's left edge at 8, on puts it at
        // 120 - 8 - 48 = 64, so its right edge stops at 112.
        const float left = on ? SwitchWidth - KnobInset - knob : KnobInset;
        Theme::Place(Object().Child(0), {0, 0.5f}, {0, 0.5f}, {left, -knob / 2}, {left + knob, knob / 2});
        if (auto* face = Object().Child(0).GetComponent<Engine::Image>()) {
            face->SetColor(on ? Theme::Palette::Ink : Theme::Palette::TextDim);
        }
    }
}

// `changed` runs here too, even if nothing was edited. The reader record is not written again,
// because the operations that alter it save it themselves.
void SettingsPanel::Close() {
    SaveSettings();
    if (panel) {
        panel->SetActive(false);
    }
}

// Fills just what is empty, so edits already in memory are kept. Afterwards both records hold a
// value, which is why the operations dereference them without a test, even when called before
// Open.
void SettingsPanel::EnsureSettings() {
    if (!_settings) {
        _settings = Systems::GameSettingsService::Load(Engine().Preferences());
    }
    if (!_reader) {
        _reader = Systems::ReaderSettingsService::Load(Engine().Preferences());
    }
}

// Writes the game record alone. An edit that also touches the reader record has to save that one
// first.
void SettingsPanel::SaveSettings() {
    EnsureSettings();
    Systems::GameSettingsService::Save(&*_settings, Engine().Preferences(), Engine().AudioListener());
    Changed();
}

// For edits that touch the reader record alone. Calling this and SaveSettings for a single edit
// would run `changed` twice.
void SettingsPanel::SaveReaderSettings() {
    EnsureSettings();
    Systems::ReaderSettingsService::Save(*_reader, Engine().Preferences());
    Changed();
}

// The test is needed because calling an empty std::function throws.
void SettingsPanel::Changed() {
    if (changed) {
        changed();
    }
}

// Takes the value as it comes; the range is kept by the slider, which the builder limits. The
// number beside the name is refreshed but the slider is not moved, so a caller other than the
// slider leaves the thumb where it was until the next Open.
void SettingsPanel::SetMasterVolume(float value) {
    EnsureSettings();
    _settings->masterVolume = value;
    SaveSettings();
    RefreshLabels();
}

// Reaches the sound by way of the store: SoundscapeController reads the settings back several
// times a second and compares the volumes.
void SettingsPanel::SetAmbienceVolume(float value) {
    EnsureSettings();
    _settings->ambienceVolume = value;
    SaveSettings();
    RefreshLabels();
}

void SettingsPanel::SetEffectsVolume(float value) {
    EnsureSettings();
    _settings->effectsVolume = value;
    SaveSettings();
    RefreshLabels();
}

void SettingsPanel::SetMusicVolume(float value) {
    EnsureSettings();
    _settings->musicVolume = value;
    SaveSettings();
    RefreshLabels();
}

// The remainder wraps the last speed to the first: with three speeds, 2 becomes (2 + 1) % 3 = 0.
void SettingsPanel::CycleTextSpeed() {
    EnsureSettings();
    _settings->textSpeed = (_settings->textSpeed + 1) % Systems::GameSettingsData::TextSpeedCount;
    SaveSettings();
    RefreshLabels();
}

void SettingsPanel::ToggleVibration() {
    EnsureSettings();
    _settings->vibrationEnabled = !_settings->vibrationEnabled;
    SaveSettings();
    RefreshLabels();
}

void SettingsPanel::ToggleLargeText() {
    EnsureSettings();
    _settings->largeText = !_settings->largeText;
    // 特大 is a flag of its own in the other record, so it has to be cleared here or it would
    // outlast the large text it builds on. Turning large text on leaves it alone.
    if (!_settings->largeText && _reader->extraLargeText) {
        _reader->extraLargeText = false;
        // Saved directly and not through SaveReaderSettings, so that `changed` runs once, after
        // both records are stored.
        Systems::ReaderSettingsService::Save(*_reader, Engine().Preferences());
    }
    SaveSettings();
    RefreshLabels();
}

// The size is spread over both records, so it is read and written through TextSizeOf and
// SetTextSize and both are saved.
void SettingsPanel::CycleTextSize() {
    EnsureSettings();
    const Systems::TextSize next = [&] {
        switch (Systems::TextSizeOf(*_settings, *_reader)) {
        case Systems::TextSize::Standard:
            return Systems::TextSize::Large;
        case Systems::TextSize::Large:
            return Systems::TextSize::ExtraLarge;
        case Systems::TextSize::ExtraLarge:
            break;
        }
        // ExtraLarge leaves the switch and wraps round to here.
        return Systems::TextSize::Standard;
    }();
    Systems::SetTextSize(*_settings, *_reader, next);
    // The reader's key first, so that the one change the screen hears about is complete.
    Systems::ReaderSettingsService::Save(*_reader, Engine().Preferences());
    SaveSettings();
    RefreshLabels();
}

// The reader toggles from here on flip one flag and save the reader record; the game record is not
// written.
void SettingsPanel::ToggleReducedMotion() {
    EnsureSettings();
    _reader->reducedMotion = !_reader->reducedMotion;
    SaveReaderSettings();
    RefreshLabels();
}

void SettingsPanel::ToggleAutoAdvance() {
    EnsureSettings();
    _reader->autoAdvance = !_reader->autoAdvance;
    SaveReaderSettings();
    RefreshLabels();
}

void SettingsPanel::ToggleSkipRead() {
    EnsureSettings();
    _reader->skipRead = !_reader->skipRead;
    SaveReaderSettings();
    RefreshLabels();
}

void SettingsPanel::ToggleAutoWaitsForVoice() {
    EnsureSettings();
    _reader->autoWaitsForVoice = !_reader->autoWaitsForVoice;
    SaveReaderSettings();
    RefreshLabels();
}

// Rewrites everything from the records whichever setting changed, so captions and switches cannot
// drift apart. The sliders are left out: Open sets them, and during a drag they are the source of
// the value.
void SettingsPanel::RefreshLabels() {
    EnsureSettings();
    SetIfBound(textSpeedLabel, "文字/语音速度：" + std::string(_settings->TextSpeedName()));
    SetIfBound(vibrationLabel, OnOff("震动：", _settings->vibrationEnabled));
    SetIfBound(largeTextLabel,
               "正文字号：" + std::string(Systems::TextSizeName(Systems::TextSizeOf(*_settings, *_reader))));
    SetIfBound(reducedMotionLabel, OnOff("减少动效：", _reader->reducedMotion));
    SetIfBound(autoAdvanceLabel, OnOff("自动播放：", _reader->autoAdvance));
    SetIfBound(skipReadLabel, OnOff("快进已读：", _reader->skipRead));
    SetIfBound(autoWaitsForVoiceLabel, OnOff("自动播放时等待语音：", _reader->autoWaitsForVoice));
    // The order must match volumeValueLabels, which the builder fills in the order it makes the
    // rows.
    const float volumes[] = {_settings->masterVolume, _settings->ambienceVolume, _settings->effectsVolume,
                             _settings->musicVolume};
    for (std::size_t i = 0; i < std::size(volumes); ++i) {
        SetIfBound(volumeValueLabels[i], Percent(volumes[i]));
    }
    // A binding without a control or a reading function is passed over, so a partly bound panel
    // still refreshes.
    for (const SwitchBinding& binding : switches) {
        if (binding.control && binding.on != nullptr) {
            binding.control->SetOn(binding.on(*_settings, *_reader));
        }
    }
}

// For a panel made by BuildSettingsPanel: it relies on `content` being bound and carrying a
// RowsHeight. The returned object is the caller's way to set the text or attach a click.
Engine::GameObject& SettingsPanel::AddRow(std::string name, std::string_view caption) {
    auto* rows = content->GetComponent<RowsHeight>();
    const float top = rows->height;
    if (caption.empty()) {
        Engine::Label& line = Theme::Text(*content, std::move(name), "", Theme::Type::Caption,
                                          Theme::Palette::TextDim, TextAlignment::TopLeft);
        // A text line gets two tap heights, leaving room for text that wraps, and starts out
        // empty.
        Theme::TopBand(line.Object(), top, 2 * TapHeight, Theme::Space::CardPadding);
        rows->height = top + 2 * TapHeight + Theme::Space::Medium;
        return line.Object();
    }
    Engine::Button& button =
        Theme::MakeButton(*content, std::move(name), caption, Theme::ButtonStyle::Secondary);
    Theme::TopBand(button.Object(), top, TapHeight, Theme::Space::CardPadding);
    // Moves the running height past this row and its gap; without it the next row would land on
    // top of this one.
    rows->height = top + TapHeight + Theme::Space::Medium;
    return button.Object();
}

SettingsPanel& BuildSettingsPanel(GameObject& canvas, std::string_view safeAreaName) {
    Theme::OverlayOptions look;
    look.safeAreaName = safeAreaName;
    GameObject& card = Theme::Overlay(canvas, "SettingsPanel", "设置", look);
    GameObject& overlay = Theme::OverlayOf(card);
    auto& settings = overlay.AddComponent<SettingsPanel>();
    settings.panel = overlay;
    // The slider handlers hold this reference and test it before use, so that they do not rely on
    // the panel still being there.
    const Engine::Ref<SettingsPanel> target(settings);

    // The rows scroll between the title and the close button, for short screens and
    // large safe-area insets.
    Engine::ScrollView* scroll = nullptr;
    GameObject& content = Theme::ScrollArea(card, "Body", &scroll);
    // The scroll area's frame is fitted between the title and the button band, while the content
    // inside it may grow taller than the card.
    Theme::Fill(*content.Parent(), 0, Theme::CardContentTop, 0, Theme::CardButtonBand);
    auto& rows = content.AddComponent<RowsHeight>();

    // Where the next row starts, measured from the top of the content. The lambda and the loop
    // below both advance it.
    float top = 0;
    std::size_t volumes = 0;
    // Builds one volume row of caption, value and slider, and moves `top` and `volumes` on, so the
    // order of the calls decides both the place on screen and the value label.
    const auto volumeRow = [&](std::string name, std::string_view caption,
                               void (SettingsPanel::*setter)(float)) -> Engine::Slider& {
        Engine::Label& label = Theme::Text(content, name + "Label", caption, Theme::Type::Caption,
                                           Theme::Palette::TextDim, TextAlignment::Left);
        Theme::TopBand(label.Object(), top, 52, Theme::Space::CardPadding);
        Engine::Label& value = Theme::Text(content, name + "Value", "", Theme::Type::Caption,
                                           Theme::Palette::Text, TextAlignment::Right);
        // Caption and value share one band, the first aligned left and the second right.
        Theme::TopBand(value.Object(), top, 52, Theme::Space::CardPadding);
        // Labels are bound in call order, which has to be master, ambience, effects, music to
        // agree with RefreshLabels. The bound keeps an extra row from writing past the array.
        if (volumes < std::size(settings.volumeValueLabels)) {
            settings.volumeValueLabels[volumes++] = value;
        }
        GameObject& object = content.CreateChild(std::move(name));
        // A row one tap tall around a thinner bar, so that a thumb finds it.
        Theme::TopBand(object, top + 52, TapHeight, Theme::Space::CardPadding);
        auto& slider = object.AddComponent<Engine::Slider>();
        slider.SetDescription(std::string(caption));
        slider.SetRange(Systems::GameSettingsData::MinVolume, Systems::GameSettingsData::MaxVolume);
        slider.SetBarHeight(72);
        slider.AddValueChangedHandler([target, setter](float value) {
            if (target) {
                (target.Get()->*setter)(value);
            }
        });
        // The caption's 52, the slider's tap height and a gap of 16.
        top += 52 + TapHeight + 16;
        return slider;
    };
    settings.masterVolumeSlider = volumeRow("MasterVolumeSlider", "主音量", &SettingsPanel::SetMasterVolume);
    settings.ambienceVolumeSlider =
        volumeRow("AmbienceVolumeSlider", "环境音量", &SettingsPanel::SetAmbienceVolume);
    settings.effectsVolumeSlider =
        volumeRow("EffectsVolumeSlider", "音效与语音", &SettingsPanel::SetEffectsVolume);
    settings.musicVolumeSlider = volumeRow("MusicVolumeSlider", "音乐音量", &SettingsPanel::SetMusicVolume);
    top += Theme::Space::Medium;

    using Settings = Systems::GameSettingsData;
    using Reader = Systems::ReaderSettingsData;
    // One row of the table below: member pointers let a single loop wire the buttons, whatever
    // they change.
    struct Toggle {
        const char* name;
        void (SettingsPanel::*action)();
        Engine::Ref<Engine::Label> SettingsPanel::*label;
        bool (*on)(const Settings&, const Reader&); // none: a row that cycles through values
    };
    // The table's order is the order on screen. The lambdas capture nothing, so they convert to
    // plain function pointers that `switches` can keep after this function returns.
    const Toggle toggles[] = {
        {"TextSpeedButton", &SettingsPanel::CycleTextSpeed, &SettingsPanel::textSpeedLabel, nullptr},
        {"VibrationButton", &SettingsPanel::ToggleVibration, &SettingsPanel::vibrationLabel,
         [](const Settings& s, const Reader&) { return s.vibrationEnabled; }},
        {"LargeTextButton", &SettingsPanel::CycleTextSize, &SettingsPanel::largeTextLabel, nullptr},
        {"ReducedMotionButton", &SettingsPanel::ToggleReducedMotion, &SettingsPanel::reducedMotionLabel,
         [](const Settings&, const Reader& r) { return r.reducedMotion; }},
        {"AutoAdvanceButton", &SettingsPanel::ToggleAutoAdvance, &SettingsPanel::autoAdvanceLabel,
         [](const Settings&, const Reader& r) { return r.autoAdvance; }},
        {"SkipReadButton", &SettingsPanel::ToggleSkipRead, &SettingsPanel::skipReadLabel,
         [](const Settings&, const Reader& r) { return r.skipRead; }},
        {"AutoWaitsForVoiceButton", &SettingsPanel::ToggleAutoWaitsForVoice,
         &SettingsPanel::autoWaitsForVoiceLabel,
         [](const Settings&, const Reader& r) { return r.autoWaitsForVoice; }},
    };
    for (const Toggle& toggle : toggles) {
        Engine::Button& button = Theme::MakeButton(content, toggle.name, "", Theme::ButtonStyle::Secondary);
        Theme::TopBand(button.Object(), top, TapHeight, Theme::Space::CardPadding);
        Theme::OnClick(button, target, toggle.action);
        Engine::Label* label =
            button.Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes);
        // Member access binds tighter than the pointer-to-member operator, so this reads as
        // settings.*(toggle.label).
        settings.*toggle.label = label;
        // The name on the left; a switch, or the chevron of a row that cycles, on the right.
        label->SetAlignment(TextAlignment::Left);
        // The right margin is 120 + 64 = 184; the switch takes up 40 + 120 = 160 from that edge,
        // which leaves 24 between text and switch.
        Theme::Fill(label->Object(), 40, 12, SwitchWidth + 64, 12);
        if (toggle.on != nullptr) {
            GameObject& track = button.Object().CreateChild("Switch");
            Theme::Place(track, {1, 0.5f}, {1, 0.5f}, {-40 - SwitchWidth, -SwitchHeight / 2},
                         {-40, SwitchHeight / 2});
            auto& image = track.AddComponent<Engine::Image>();
            image.SetCornerRadius(SwitchHeight / 2);
            // Track and knob let taps through, so that touching the switch presses the row's
            // button beneath it.
            image.SetBlocksTaps(false);
            GameObject& knob = track.CreateChild("Knob");
            knob.AddComponent<Engine::RectTransform>();
            auto& face = knob.AddComponent<Engine::Image>();
            face.SetCornerRadius((SwitchHeight - 2 * KnobInset) / 2);
            face.SetBlocksTaps(false);
            // The knob has no place yet; SetOn gives it one when the labels are first refreshed.
            settings.switches.push_back({track.AddComponent<SettingsPanel::Switch>(), toggle.on});
        } else {
            Engine::Label& chevron = Theme::Text(button.Object(), "Chevron", "›", Theme::Type::Button,
                                                 Theme::Palette::TextDim, TextAlignment::Right);
            Theme::Fill(chevron.Object(), 0, 12, 48, 12);
            chevron.SetDecorative(true);
        }
        top += TapHeight + Theme::Space::Medium;
    }
    // Handed over once all the built-in rows are placed, so the scroll view knows their height and
    // AddRow continues below them.
    rows.height = top;
    settings.scroll = scroll;
    settings.content = content;

    // A child of the card and not of the content, so it stays put while the rows scroll.
    Engine::Button& close = Theme::MakeButton(card, "CloseButton", "完成", Theme::ButtonStyle::Primary);
    Theme::BottomBand(close.Object(), Theme::Space::CardPadding, TapHeight, Theme::Space::CardPadding);
    Theme::OnClick(close, target, &SettingsPanel::Close);
    // Hidden with its values and row captions still blank; Open fills them in.
    overlay.SetActive(false);
    return settings;
}

} // namespace Quietwick::UI
