#pragma once

#include "Engine/Scene/GameObject.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/ScrollView.h"
#include "Engine/Widgets/Slider.h"
#include "Engine/Widgets/Widget.h"
#include "Systems/GameSettingsData.h"
#include "Systems/ReaderSettings.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::UI {

// The settings panel, the same in the main menu and over a night: three volumes, the text
// speed, vibration, the text size (标准, 大, 特大), reduced motion, whether auto and skip
// are on when a night opens, and whether auto waits for a line's voice. Each volume shows
// its value beside its name; each on/off row carries a switch that shows its state. Every change is written
// to the preferences store and applied (the master volume) at once, then `changed` runs so that the screen
// beneath applies what is its own. Opening the panel writes nothing. Every binding may be left empty; the
// operations then still edit the stored settings.
class SettingsPanel : public Engine::ComponentOf<SettingsPanel> {
public:
    Engine::Ref<Engine::GameObject> panel; // what Open shows and Close hides
    Engine::Ref<Engine::Slider> masterVolumeSlider;
    Engine::Ref<Engine::Slider> ambienceVolumeSlider;
    Engine::Ref<Engine::Slider> effectsVolumeSlider;
    Engine::Ref<Engine::Slider> musicVolumeSlider;
    Engine::Ref<Engine::Label> textSpeedLabel;
    Engine::Ref<Engine::Label> vibrationLabel;
    Engine::Ref<Engine::Label> largeTextLabel; // the text size
    Engine::Ref<Engine::Label> reducedMotionLabel;
    Engine::Ref<Engine::Label> autoAdvanceLabel;
    Engine::Ref<Engine::Label> skipReadLabel;
    Engine::Ref<Engine::Label> autoWaitsForVoiceLabel;
    // The values beside the volumes' names ("80%"), in the order of the sliders.
    Engine::Ref<Engine::Label> volumeValueLabels[4]; // master, ambience, effects, music
    Engine::Ref<Engine::ScrollView> scroll;          // shown from its top on opening
    std::function<void()> changed;

    // Reads the store afresh and shows the panel with its values.
    void Open();
    // Saves the settings once more and hides the panel.
    void Close();
    bool IsOpen() const { return panel && panel->ActiveSelf(); }

    void SetMasterVolume(float value);
    void SetAmbienceVolume(float value);
    void SetEffectsVolume(float value);
    void SetMusicVolume(float value);
    void CycleTextSpeed(); // 慢 → 标准 → 快 → 慢
    void ToggleVibration();
    // Large text on or off, as the settings record has it; off also ends 特大.
    void ToggleLargeText();
    void CycleTextSize(); // 标准 → 大 → 特大 → 标准
    void ToggleReducedMotion();
    void ToggleAutoAdvance();
    void ToggleSkipRead();
    void ToggleAutoWaitsForVoice();

    // The switch of an on/off row: its track lit and its knob to the right while on.
    class Switch : public Engine::ComponentOf<Switch, Engine::Widget> {
    public:
        bool On() const { return _on; }
        void SetOn(bool on);

    private:
        bool _on{false};
    };

private:
    void EnsureSettings();
    void SaveSettings();
    void SaveReaderSettings();
    void RefreshLabels();
    void Changed();

    std::optional<Systems::GameSettingsData> _settings;
    std::optional<Systems::ReaderSettingsData> _reader;

public:
    // The row switches, bound by the builder, with the setting each shows.
    struct SwitchBinding {
        Engine::Ref<Switch> control;
        bool (*on)(const Systems::GameSettingsData&, const Systems::ReaderSettingsData&){nullptr};
    };
    std::vector<SwitchBinding> switches;

    // Adds a row below the others, for a piece of its own (SaveTransferRows): a button
    // with caption, or a line of text when caption is empty. Before the panel opens.
    Engine::GameObject& AddRow(std::string name, std::string_view caption);
    Engine::Ref<Engine::GameObject> content; // where the rows are
};

// Builds the panel as a full-screen overlay under `canvas`, fitted to the safe area through
// a child named `safeAreaName`, hidden, and returns its component (on the overlay object):
//   <canvas>/SettingsPanel/<safe area>/Card/
//     Body/Content/{MasterVolumeSlider, AmbienceVolumeSlider, EffectsVolumeSlider,
//                   MusicVolumeSlider, TextSpeedButton, VibrationButton, LargeTextButton,
//                   ReducedMotionButton, AutoAdvanceButton, SkipReadButton,
//                   AutoWaitsForVoiceButton}
//                  (a ScrollView at Body; each volume row has a <name>Value label and each
//                   on/off button a Switch)
//     CloseButton
SettingsPanel& BuildSettingsPanel(Engine::GameObject& canvas, std::string_view safeAreaName);

} // namespace Quietwick::UI
