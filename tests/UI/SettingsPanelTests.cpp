/*
 * Drives the settings panel two ways: inside the running game, opened through the pause panel, and
 * alone on a bare object. The in-game tests press rows by path, then read the result back from
 * labels, typewriter, voice and stored preferences, so a row that changes only its own wording
 * fails. Steps build on each other, since each press starts from the state the last one left. The
 * standalone test calls the panel directly and watches its change callback and the two text size
 * keys.
 */
#include "ReaderTestSupport.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "UI/SettingsPanel.h"

using namespace Quietwick;
using Launch::GameLaunchMode;
using Systems::GameSettingsService;
using Systems::ReaderSettingsService;

namespace {

// Row joins a row's name to the path of the list, and RowLabel reads the "Label" child under that
// row, so the tests name rows by their last part only.
struct PauseSettingsTest : UI::Testing::ReaderScreenTest {
    std::string Row(const char* name) const { return std::string(Paths::SettingsRows) + "/" + name; }
    std::string RowLabel(const char* name) const { return Text((Row(name) + "/Label").c_str()); }
};

} // namespace

// One session runs from the first line through to a second load of the game scene, because the
// settings must act at once and also outlast the scene.
TEST_F(PauseSettingsTest, ChangesFromThePausePanelTakeEffectOnTheLineOnScreen) {
    Launch(GameLaunchMode::NewGame);
    // The first line is still coming, its voice playing.
    ASSERT_TRUE(Typewriter().IsPlaying());
    ASSERT_TRUE(Voice().IsPlaying());
    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::PauseSettingsButton));
    EXPECT_TRUE(host->IsActive(Paths::SettingsPanel));
    EXPECT_EQ(RowLabel("LargeTextButton"), "正文字号：标准");
    EXPECT_EQ(RowLabel("ReducedMotionButton"), "减少动效：关");

    // The button cycles, so the entries must stand in the order the presses reach them: from
    // standard, one press gives 46 and 40, the next 54 and 46.
    const struct {
        const char* label;
        float dialogue;
        float speaker;
    } sizes[] = {{"正文字号：大", 46, 40}, {"正文字号：特大", 54, 46}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.label);
        ASSERT_TRUE(host->Press(Row("LargeTextButton")));
        EXPECT_EQ(RowLabel("LargeTextButton"), size.label);
        EXPECT_EQ(host->LabelFontSize(Paths::Dialogue), size.dialogue);
        EXPECT_EQ(host->LabelFontSize(Paths::Speaker), size.speaker);
    }
    // 特大 is large text to the settings record, and more.
    EXPECT_EQ(host->Preferences().GetInt(GameSettingsService::LargeTextKey, -1), 1);
    // The fallback of -1 keeps a key that was never written apart from a stored 0.
    EXPECT_EQ(host->Preferences().GetInt(ReaderSettingsService::ExtraLargeTextKey, -1), 1);

    host->SetSlider(Row("EffectsVolumeSlider"), 0.5f);
    // Only the 0.5 comes from the slider just moved; the product to match is 0.96 * 0.46 = 0.4416.
    EXPECT_FLOAT_EQ(Voice().Volume() * mixer.BusVolume(Voice().Bus()), 0.96f * (0.5f * 0.92f))
        << "the line that is playing";

    ASSERT_TRUE(host->Press(Row("ReducedMotionButton")));
    EXPECT_EQ(RowLabel("ReducedMotionButton"), "减少动效：开");
    EXPECT_FALSE(Typewriter().IsPlaying()) << "the rest of the line at once";
    EXPECT_EQ(host->LabelVisibleText(Paths::Dialogue), "凌晨一点，店里只剩冰柜的嗡嗡声。");
    EXPECT_TRUE(Voice().IsPlaying()) << "the voice plays on";

    // Back closes the settings, then the pause panel, as their buttons do.
    host->PressBackKey();
    // A frame runs after each back press before the panels are checked, so the two presses fall in
    // separate frames and each closes one panel.
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::SettingsPanel));
    EXPECT_TRUE(host->IsActive(Paths::PausePanel));
    host->PressBackKey();
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::PausePanel));

    // The next line arrives whole, and still with its voice.
    Next();
    EXPECT_EQ(Node(), "N01_shelf");
    EXPECT_FALSE(Typewriter().IsPlaying());
    EXPECT_EQ(host->LabelVisibleText(Paths::Dialogue), "把货架理一理。");
    EXPECT_TRUE(Voice().IsPlaying());

    // And the defaults of the reading modes: a night opens in auto once it is chosen here.
    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::PauseSettingsButton));
    ASSERT_TRUE(host->Press(Row("AutoAdvanceButton")));
    EXPECT_EQ(RowLabel("AutoAdvanceButton"), "自动播放：开");
    EXPECT_EQ(Screen().ReaderMode(), UI::ReaderDriver::Mode::Off) << "not while a panel is open";
    ASSERT_TRUE(host->Press(Paths::SettingsCloseButton));
    ASSERT_TRUE(host->Press(Paths::MenuButton));
    host->StepFrame();
    // The mode is set before the load so that it is in place when the scene opens.
    Launch::GameLaunchContext::SetMode(GameLaunchMode::Continue);
    ASSERT_NE(host->Engine().LoadSceneAsync(Launch::SceneNames::Game), nullptr);
    host->StepFrames(2);
    ASSERT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::Game);
    EXPECT_EQ(Screen().ReaderMode(), UI::ReaderDriver::Mode::Auto);
}

// Each on/off row shows its state in a switch as well as in words, and each volume its value.
TEST_F(PauseSettingsTest, SwitchesShowTheirStateAndVolumesTheirValue) {
    Launch(GameLaunchMode::NewGame);
    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::PauseSettingsButton));
    // Use this only for rows that have a switch: Find gives null for a row without one, such as
    // TextSpeedButton, and the result is dereferenced unchecked.
    const auto on = [&](const char* row) {
        return host->Engine().Find(Row(row) + "/Switch")->GetComponent<UI::SettingsPanel::Switch>()->On();
    };
    EXPECT_TRUE(on("VibrationButton"));
    EXPECT_FALSE(on("ReducedMotionButton"));
    EXPECT_TRUE(on("AutoWaitsForVoiceButton")) << "auto waits for the voice unless told not to";
    EXPECT_EQ(RowLabel("AutoWaitsForVoiceButton"), "自动播放时等待语音：开");
    EXPECT_EQ(host->Engine().Find(Row("TextSpeedButton") + "/Switch"), nullptr) << "a row that cycles";

    ASSERT_TRUE(host->Press(Row("VibrationButton")));
    EXPECT_FALSE(on("VibrationButton"));
    EXPECT_EQ(RowLabel("VibrationButton"), "震动：关");
    ASSERT_TRUE(host->Press(Row("AutoWaitsForVoiceButton")));
    EXPECT_FALSE(on("AutoWaitsForVoiceButton"));
    // Read from the preferences, which shows that the press was stored as well as displayed.
    EXPECT_FALSE(ReaderSettingsService::Load(host->Preferences()).autoWaitsForVoice);

    // The value label's path is the slider's own with "Value" appended, not a child of it. No
    // slider has been moved yet, so this is the starting volume.
    EXPECT_EQ(Text((Row("AmbienceVolumeSlider") + "Value").c_str()), "80%");
    // 0.35f lies slightly below 0.35, so a percentage cut down instead of rounded could read 34%.
    host->SetSlider(Row("MasterVolumeSlider"), 0.35f);
    EXPECT_EQ(Text((Row("MasterVolumeSlider") + "Value").c_str()), "35%");
    host->SetSlider(Row("MusicVolumeSlider"), 0.5f);
    EXPECT_EQ(Text((Row("MusicVolumeSlider") + "Value").c_str()), "50%") << "the fourth volume row too";
}

TEST(SettingsPanelTests, TheTextSizeCyclesThroughThreeAndLargeTextOffEndsTheThird) {
    Engine::Headless::HeadlessHost host;
    auto& panel = host.Engine().CreateObject("Settings").AddComponent<UI::SettingsPanel>();
    int changes = 0;
    panel.changed = [&] { ++changes; };
    // Five steps over three sizes cover the wrap back to standard and end on extra large, which
    // the toggle below needs as its starting point.
    const Systems::TextSize expected[] = {Systems::TextSize::Large, Systems::TextSize::ExtraLarge,
                                          Systems::TextSize::Standard, Systems::TextSize::Large,
                                          Systems::TextSize::ExtraLarge};
    for (const Systems::TextSize size : expected) {
        panel.CycleTextSize();
        EXPECT_EQ(Systems::TextSizeOf(GameSettingsService::Load(host.Preferences()),
                                      ReaderSettingsService::Load(host.Preferences())),
                  size);
    }
    EXPECT_EQ(changes, 5) << "the screen hears of every change";
    // Both keys must drop to 0: with the extra large key left at 1, the next toggle could bring
    // back the third size instead of plain large.
    panel.ToggleLargeText(); // the settings record's own switch
    EXPECT_EQ(host.Preferences().GetInt(GameSettingsService::LargeTextKey, -1), 0);
    EXPECT_EQ(host.Preferences().GetInt(ReaderSettingsService::ExtraLargeTextKey, -1), 0);
    panel.ToggleLargeText();
    EXPECT_EQ(Systems::TextSizeOf(GameSettingsService::Load(host.Preferences()),
                                  ReaderSettingsService::Load(host.Preferences())),
              Systems::TextSize::Large);
}
