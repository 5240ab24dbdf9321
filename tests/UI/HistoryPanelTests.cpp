#include "Engine/Assets/AssetLoader.h"
#include "Engine/Widgets/ScrollView.h"
#include "ReaderTestSupport.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "UI/Game/HistoryPanel.h"

using namespace Quietwick;
using Launch::GameLaunchMode;
using Strings = std::vector<std::string>;

namespace {

struct HistoryTest : UI::Testing::ReaderScreenTest {
    // Three lines, the choice that leads back to the same line, the other choice, one more line.
    void ReadToAfterTheGuest() {
        Launch(GameLaunchMode::NewGame);
        Next();
        Next();
        Next();
        Choose("look");
        Choose("leave");
        ASSERT_EQ(Node(), "N01_after");
    }
    Engine::Vector2 DialogueBoxCentre() const {
        const auto rect = Engine::RectTransform::ScreenRect(
            *host->Engine().Find(Paths::DialogueBox), Engine::RectTransform::CanvasRect(host->Engine()));
        return {rect.x + rect.width / 2, rect.y + rect.height / 2};
    }
    const Engine::ScrollView& HistoryScroll() const {
        return *host->Engine()
                    .Find("GameCanvas/HistoryPanel/Safe/Card/Body")
                    ->GetComponent<Engine::ScrollView>();
    }
};

const Strings NightOneToTheGuest = {
    "第 1 夜：不下雨的雨衣",  "夜班记录：凌晨一点，店里只剩冰柜的嗡嗡声。",
    "店长：把货架理一理。",   "夜班记录：门铃响了。",
    "林晴：外面没有下雨吧？",
};

Strings Concat(Strings rows, const Strings& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

} // namespace

TEST_F(HistoryTest, ShowsTheLinesReadWithTheChoicesTakenAsTheDialogueBoxShowedThem) {
    ReadToAfterTheGuest();
    ASSERT_TRUE(host->Press(Paths::HistoryButton));
    EXPECT_TRUE(host->IsActive(Paths::HistoryPanel));
    // The node passed again (its effects skipped, its key recorded once) shows again.
    EXPECT_EQ(HistoryRows(),
              Concat(NightOneToTheGuest, {"› 再看她一眼", "林晴：外面没有下雨吧？", "› 低头整理货架",
                                          "夜班记录：她走了，地上没有一个朝外的脚印。"}));
    // Markup is applied as in the dialogue box, never shown raw.
    EXPECT_EQ(Text("GameCanvas/HistoryPanel/Safe/Card/Body/Content/Row_2/Text"),
              "把<color=#E9A93B>货架</color>理一理。");

    // Back closes the history before it would open the pause panel.
    host->PressBackKey();
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::HistoryPanel));
    EXPECT_FALSE(host->IsActive(Paths::PausePanel));
    EXPECT_EQ(Node(), "N01_after");

    // The wheel turned up and a drag up on the dialogue box open it too, and so does the
    // pause panel (the history over it, back to it on back).
    ASSERT_TRUE(host->Pointer().Wheel(host->Engine(), DialogueBoxCentre(), 1.0f));
    EXPECT_TRUE(host->IsActive(Paths::HistoryPanel));
    ASSERT_TRUE(host->Press(Paths::HistoryCloseButton));
    EXPECT_FALSE(host->Pointer().Wheel(host->Engine(), DialogueBoxCentre(), -1.0f));
    EXPECT_FALSE(host->IsActive(Paths::HistoryPanel)) << "the wheel turned down shows nothing";
    const Engine::Vector2 from = DialogueBoxCentre();
    host->Pointer().Down(host->Engine(), from);
    host->Pointer().Move(host->Engine(), {from.x, from.y + 40});
    EXPECT_FALSE(host->IsActive(Paths::HistoryPanel)) << "not yet far enough";
    host->Pointer().Move(host->Engine(), {from.x, from.y + 140});
    host->Pointer().Up(host->Engine(), {from.x, from.y + 140});
    EXPECT_TRUE(host->IsActive(Paths::HistoryPanel));
    EXPECT_EQ(Node(), "N01_after") << "the drag was no tap on the screen";
    ASSERT_TRUE(host->Press(Paths::HistoryCloseButton));
    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::PauseHistoryButton));
    EXPECT_EQ(HistoryRows().size(), 9u);
    host->PressBackKey();
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::HistoryPanel));
    EXPECT_TRUE(host->IsActive(Paths::PausePanel));
}

TEST_F(HistoryTest, IsRebuiltFromTheSaveAfterQuittingAndContinuing) {
    ReadToAfterTheGuest();
    host->PressBackKey();
    host->StepFrame();
    ASSERT_TRUE(host->Press(Paths::MenuButton));

    Launch(GameLaunchMode::Continue);
    ASSERT_TRUE(host->Press(Paths::HistoryButton));
    // Nothing of the history is stored: the executed keys hold each line and choice once.
    EXPECT_EQ(HistoryRows(), Concat(NightOneToTheGuest, {"› 再看她一眼", "› 低头整理货架",
                                                         "夜班记录：她走了，地上没有一个朝外的脚印。"}));
    ASSERT_TRUE(host->Press(Paths::HistoryCloseButton));
    Next();
    ASSERT_TRUE(host->Press(Paths::HistoryButton));
    EXPECT_EQ(HistoryRows().back(), "夜班记录：天快亮了。") << "and goes on from there";
}

TEST_F(HistoryTest, ANightsTitleSeparatesItFromTheNightBefore) {
    ReadToAfterTheGuest();
    Next(); // the night's last line
    Next(); // its settlement
    ASSERT_TRUE(host->IsActive(Paths::SettlementPanel));
    host->StepFrame();
    EXPECT_FALSE(host->IsClickable(Paths::HistoryButton)) << "not while the night is closing";
    const std::string upgrade =
        std::string(Paths::Upgrades) + "/" + host->Engine().Find(Paths::Upgrades)->Child(1).Name();
    ASSERT_TRUE(host->Press(upgrade));
    ASSERT_TRUE(host->Press(Paths::SettlementContinueButton));
    host->StepFrame();
    ASSERT_EQ(Text(Paths::Night), "第 2 夜");
    Next();

    const Strings nightTwo = {"第 2 夜：重复购买的人", "店长：最后一班了。", "夜班记录：店里很安静。"};
    const Strings nightOneEnd = {"› 低头整理货架", "夜班记录：她走了，地上没有一个朝外的脚印。",
                                 "夜班记录：天快亮了。"};
    ASSERT_TRUE(host->Press(Paths::HistoryButton));
    // Taller than the panel: shown from its end, where the newest line is.
    EXPECT_GT(HistoryScroll().MaxOffset(), 0.0f);
    EXPECT_FLOAT_EQ(HistoryScroll().Offset(), HistoryScroll().MaxOffset());
    // The same app session: the line passed twice stays twice.
    EXPECT_EQ(
        HistoryRows(),
        Concat(Concat(Concat(NightOneToTheGuest, {"› 再看她一眼", "林晴：外面没有下雨吧？"}), nightOneEnd),
               nightTwo));

    Launch(GameLaunchMode::Continue);
    ASSERT_TRUE(host->Press(Paths::HistoryButton));
    EXPECT_EQ(HistoryRows(),
              Concat(Concat(Concat(NightOneToTheGuest, {"› 再看她一眼"}), nightOneEnd), nightTwo))
        << "rebuilt from both nights' files";
}

TEST_F(HistoryTest, ATappedLineReplaysItsVoiceAndTheStoryStaysWhereItWas) {
    Launch(GameLaunchMode::NewGame);
    Next();
    Next();
    ASSERT_EQ(Node(), "N01_door");
    mixer.Render(20000); // the door bell and any voice are over
    const std::string dialogue = Text(Paths::Dialogue);
    const Core::GameState before = Saved();

    ASSERT_TRUE(host->Press(Paths::HistoryButton));
    const std::string rows = Paths::HistoryRows;
    EXPECT_TRUE(host->IsActive(rows + "/Row_2/Voice")) << "the manager's line has a clip";
    EXPECT_FALSE(host->IsActive(rows + "/Row_3/Voice"));
    EXPECT_FALSE(host->IsClickable(rows + "/Row_3")) << "a line without a clip is no button";
    ASSERT_TRUE(host->Press(rows + "/Row_2"));
    EXPECT_TRUE(Voice().IsPlaying());
    EXPECT_TRUE(Voice().Clip() ==
                *host->Engine().Service<Engine::AssetLoader>().LoadAudioClip("Voice/N01_shelf"));
    // The manager's profile (0.88) at the standard text speed (1.12), as the line first played.
    EXPECT_FLOAT_EQ(Voice().Pitch(), 0.88f * 1.12f);
    ASSERT_TRUE(host->Press(rows + "/Row_1"));
    EXPECT_FLOAT_EQ(Voice().Pitch(), 0.95f * 1.12f) << "the narrator's";

    host->StepSeconds(1.0);
    EXPECT_EQ(Saved().currentNodeId, before.currentNodeId);
    EXPECT_EQ(Saved().executedActions, before.executedActions);
    EXPECT_EQ(Text(Paths::Dialogue), dialogue);
    ASSERT_TRUE(host->Press(Paths::HistoryCloseButton));
    EXPECT_FALSE(Voice().IsPlaying()) << "a replay does not play on under the story";
    EXPECT_EQ(Text(Paths::Dialogue), dialogue);
    Next();
    EXPECT_EQ(Node(), "N01_guest");
}

// At every text size the speaker's name has its line and a gap above the text of the row.
TEST_F(HistoryTest, TheSpeakersNameKeepsItsGapAtEveryTextSize) {
    Launch(GameLaunchMode::NewGame);
    Next();
    for (const auto size :
         {Systems::TextSize::Standard, Systems::TextSize::Large, Systems::TextSize::ExtraLarge}) {
        SCOPED_TRACE(static_cast<int>(size));
        Systems::GameSettingsData settings = Systems::GameSettingsService::Load(host->Preferences());
        Systems::ReaderSettingsData reader = Systems::ReaderSettingsService::Load(host->Preferences());
        Systems::SetTextSize(settings, reader, size);
        Systems::ReaderSettingsService::Save(reader, host->Preferences());
        host->Preferences().SetInt(Systems::GameSettingsService::LargeTextKey, settings.largeText ? 1 : 0);
        ASSERT_TRUE(host->Press(Paths::HistoryButton));
        host->StepFrame();
        Engine::Widget::ArrangeAll(host->Engine());
        const auto canvas = Engine::RectTransform::CanvasRect(host->Engine());
        const std::string row = std::string(Paths::HistoryRows) + "/Row_2";
        const Engine::GameObject& speaker = *host->Engine().Find(row + "/Speaker");
        const Engine::RectF name = Engine::RectTransform::ScreenRect(speaker, canvas);
        const Engine::RectF text =
            Engine::RectTransform::ScreenRect(*host->Engine().Find(row + "/Text"), canvas);
        EXPECT_GE(name.height + 0.5f, speaker.GetComponent<Engine::Label>()->PreferredHeight())
            << "the name fits";
        EXPECT_GE(name.y - (text.y + text.height), 8.0f) << "a gap between the name and the line (y up)";
        ASSERT_TRUE(host->Press(Paths::HistoryCloseButton));
    }
}
