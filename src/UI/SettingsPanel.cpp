#include "UI/SettingsPanel.h"

#include "Engine/Scene/Runtime.h"
#include "Systems/GameSettingsService.h"
#include "UI/Theme.h"

#include <string>

namespace Quietwick::UI {

namespace {

using Engine::GameObject;
using Engine::TextAlignment;
using Theme::Space::TapHeight;

std::string OnOff(std::string_view name, bool on) {
    return std::string(name) + (on ? "开" : "关");
}

void SetIfBound(const Engine::Ref<Engine::Label>& label, const std::string& text) {
    if (label) {
        label->SetText(text);
    }
}

// Tells the scroll view how tall the rows placed on its content are.
class RowsHeight : public Engine::ComponentOf<RowsHeight, Engine::Widget> {
public:
    float height{0};
    float PreferredHeight() const override { return height; }
};

} // namespace

void SettingsPanel::Open() {
    if (!panel) {
        return;
    }
    _settings = Systems::GameSettingsService::Load(Engine().Preferences());
    _reader = Systems::ReaderSettingsService::Load(Engine().Preferences());
    panel->SetActive(true);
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

void SettingsPanel::Close() {
    SaveSettings();
    if (panel) {
        panel->SetActive(false);
    }
}

void SettingsPanel::EnsureSettings() {
    if (!_settings) {
        _settings = Systems::GameSettingsService::Load(Engine().Preferences());
    }
    if (!_reader) {
        _reader = Systems::ReaderSettingsService::Load(Engine().Preferences());
    }
}

void SettingsPanel::SaveSettings() {
    EnsureSettings();
    Systems::GameSettingsService::Save(&*_settings, Engine().Preferences(), Engine().AudioListener());
    Changed();
}

void SettingsPanel::SaveReaderSettings() {
    EnsureSettings();
    Systems::ReaderSettingsService::Save(*_reader, Engine().Preferences());
    Changed();
}

void SettingsPanel::Changed() {
    if (changed) {
        changed();
    }
}

void SettingsPanel::SetMasterVolume(float value) {
    EnsureSettings();
    _settings->masterVolume = value;
    SaveSettings();
}

void SettingsPanel::SetAmbienceVolume(float value) {
    EnsureSettings();
    _settings->ambienceVolume = value;
    SaveSettings();
}

void SettingsPanel::SetEffectsVolume(float value) {
    EnsureSettings();
    _settings->effectsVolume = value;
    SaveSettings();
}

void SettingsPanel::SetMusicVolume(float value) {
    EnsureSettings();
    _settings->musicVolume = value;
    SaveSettings();
}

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
    if (!_settings->largeText && _reader->extraLargeText) {
        _reader->extraLargeText = false;
        Systems::ReaderSettingsService::Save(*_reader, Engine().Preferences());
    }
    SaveSettings();
    RefreshLabels();
}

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
        return Systems::TextSize::Standard;
    }();
    Systems::SetTextSize(*_settings, *_reader, next);
    // The reader's key first, so that the one change the screen hears about is complete.
    Systems::ReaderSettingsService::Save(*_reader, Engine().Preferences());
    SaveSettings();
    RefreshLabels();
}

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

void SettingsPanel::RefreshLabels() {
    EnsureSettings();
    SetIfBound(textSpeedLabel, "文字/语音速度：" + std::string(_settings->TextSpeedName()));
    SetIfBound(vibrationLabel, OnOff("震动：", _settings->vibrationEnabled));
    SetIfBound(largeTextLabel,
               "正文字号：" + std::string(Systems::TextSizeName(Systems::TextSizeOf(*_settings, *_reader))));
    SetIfBound(reducedMotionLabel, OnOff("减少动效：", _reader->reducedMotion));
    SetIfBound(autoAdvanceLabel, OnOff("自动播放：", _reader->autoAdvance));
    SetIfBound(skipReadLabel, OnOff("快进已读：", _reader->skipRead));
}

SettingsPanel& BuildSettingsPanel(GameObject& canvas, std::string_view safeAreaName) {
    Theme::OverlayOptions look;
    look.safeAreaName = safeAreaName;
    GameObject& card = Theme::Overlay(canvas, "SettingsPanel", "设置", look);
    GameObject& overlay = Theme::OverlayOf(card);
    auto& settings = overlay.AddComponent<SettingsPanel>();
    settings.panel = overlay;
    const Engine::Ref<SettingsPanel> target(settings);

    // The rows scroll between the title and the close button, for short screens and
    // large safe-area insets.
    Engine::ScrollView* scroll = nullptr;
    GameObject& content = Theme::ScrollArea(card, "Body", &scroll);
    Theme::Fill(*content.Parent(), 0, Theme::CardContentTop, 0, Theme::CardButtonBand);
    auto& rows = content.AddComponent<RowsHeight>();

    float top = 0;
    const auto volumeRow = [&](std::string name, std::string_view caption,
                               void (SettingsPanel::*setter)(float)) -> Engine::Slider& {
        Engine::Label& label = Theme::Text(content, name + "Label", caption, Theme::Type::Caption,
                                           Theme::Palette::TextDim, TextAlignment::Left);
        Theme::TopBand(label.Object(), top, 52, Theme::Space::CardPadding);
        GameObject& object = content.CreateChild(std::move(name));
        // A row one tap tall around a thinner bar, so that a thumb finds it.
        Theme::TopBand(object, top + 52, TapHeight, Theme::Space::CardPadding);
        auto& slider = object.AddComponent<Engine::Slider>();
        slider.SetRange(Systems::GameSettingsData::MinVolume, Systems::GameSettingsData::MaxVolume);
        slider.SetBarHeight(72);
        slider.AddValueChangedHandler([target, setter](float value) {
            if (target) {
                (target.Get()->*setter)(value);
            }
        });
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

    struct Toggle {
        const char* name;
        void (SettingsPanel::*action)();
        Engine::Ref<Engine::Label> SettingsPanel::*label;
    };
    const Toggle toggles[] = {
        {"TextSpeedButton", &SettingsPanel::CycleTextSpeed, &SettingsPanel::textSpeedLabel},
        {"VibrationButton", &SettingsPanel::ToggleVibration, &SettingsPanel::vibrationLabel},
        {"LargeTextButton", &SettingsPanel::CycleTextSize, &SettingsPanel::largeTextLabel},
        {"ReducedMotionButton", &SettingsPanel::ToggleReducedMotion, &SettingsPanel::reducedMotionLabel},
        {"AutoAdvanceButton", &SettingsPanel::ToggleAutoAdvance, &SettingsPanel::autoAdvanceLabel},
        {"SkipReadButton", &SettingsPanel::ToggleSkipRead, &SettingsPanel::skipReadLabel},
    };
    for (const Toggle& toggle : toggles) {
        Engine::Button& button = Theme::MakeButton(content, toggle.name, "", Theme::ButtonStyle::Secondary);
        Theme::TopBand(button.Object(), top, TapHeight, Theme::Space::CardPadding);
        Theme::OnClick(button, target, toggle.action);
        settings.*toggle.label =
            button.Object().GetComponentInChildren<Engine::Label>(Engine::IncludeInactive::Yes);
        top += TapHeight + Theme::Space::Medium;
    }
    rows.height = top;
    settings.scroll = scroll;

    Engine::Button& close = Theme::MakeButton(card, "CloseButton", "完成", Theme::ButtonStyle::Primary);
    Theme::BottomBand(close.Object(), Theme::Space::CardPadding, TapHeight, Theme::Space::CardPadding);
    Theme::OnClick(close, target, &SettingsPanel::Close);
    overlay.SetActive(false);
    return settings;
}

} // namespace Quietwick::UI
