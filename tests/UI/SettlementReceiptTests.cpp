/*
 * Checks how the settlement text becomes a receipt, first as parsed lines and then as objects on
 * the game screen. The parser test needs no host. The screen test plays a new night through to the
 * settlement, reads the generated rows under the summary object, and then continues from a
 * hand-written save to look at the note under the sanity figure. That save is shared state: the
 * second Continue runs on what the first one left behind, so the order of the launches matters.
 */
#include "ReaderTestSupport.h"
#include "UI/Game/SettlementReceipt.h"

using namespace Quietwick;
using Kind = UI::SettlementReceipt::Line::Kind;
using Line = UI::SettlementReceipt::Line;

TEST(SettlementReceipt, TheSummaryReadsAsTitleItemsRulesAndParagraphs) {
    const std::vector<Line> lines =
        UI::SettlementReceipt::Parse("第 2 夜结束\n\n基础营业额  +50\n精神值      "
                                     "85\n\n\n选择一项设备升级。\n第 2 夜已完成，进度已保存。\n");
    // Runs of spaces split an item into name and figure, and the padding belongs to neither: "精神值
    // 85" gives "精神值" and "85".
    const std::vector<Line> expected = {
        {Kind::Title, "第 2 夜结束", ""},
        {Kind::Rule, "", ""},
        {Kind::Item, "基础营业额", "+50"},
        {Kind::Item, "精神值", "85"},
        {Kind::Rule, "", ""}, // two empty lines, one rule
        {Kind::Paragraph, "选择一项设备升级。", ""},
        {Kind::Paragraph, "第 2 夜已完成，进度已保存。", ""}, // one space is no column
    };
    EXPECT_EQ(lines, expected);
    // Empty input still yields one title line with empty text, not an empty list.
    EXPECT_EQ(UI::SettlementReceipt::Parse(""), (std::vector<Line>{{Kind::Title, "", ""}}));
}

namespace {

struct ReceiptTest : UI::Testing::ReaderScreenTest {
    std::string Row(const std::string& line) const {
        return std::string(Paths::SettlementSummary) + "/" + line;
    }
    // The night's last line, continued from: the settlement.
    void Settle() {
        // The bound of 20 steps keeps a story that never settles from hanging the test; the
        // assertion after the loop then reports it.
        for (int step = 0; step < 20 && !host->IsActive(Paths::SettlementPanel); ++step) {
            if (host->IsActive(Paths::Choices)) {
                Choose("leave");
            } else {
                Next();
            }
            PassDebounce();
        }
        // A fatal assertion in a helper returns from the helper only, so the calling test still
        // runs on after a failure here.
        ASSERT_TRUE(host->IsActive(Paths::SettlementPanel));
    }
};

} // namespace

// The receipt's title is the night's line as the game writes it, with plain spaces; 精神's
// rise is explained under its figure, and only on the settlement that paid it.
TEST_F(ReceiptTest, TheShiftReceiptHasATitleAndExplainsTheRestedSanity) {
    Launch(Launch::GameLaunchMode::NewGame);
    Settle();
    host->StepFrame();
    EXPECT_EQ(Text(Row("Header/Text").c_str()), "夜班交接小票");
    EXPECT_TRUE(host->IsActive(Row("Paper"))) << "a settled night's summary is a receipt";
    auto* title = host->Engine().Find(Row("Line_0/Text"))->GetComponent<Engine::Label>();
    EXPECT_EQ(title->Text(), "第 1 夜结束");
    EXPECT_EQ(title->SpaceWidth(), 0.0f) << "no widened spaces in the title";
    EXPECT_GT(title->FontSize(), host->LabelFontSize(Paths::SettlementSummary).value_or(0));
    EXPECT_FALSE(host->Engine().Find(Paths::SettlementSummary)->GetComponent<Engine::Label>()->Enabled())
        << "the summary is drawn once, as the receipt";

    std::string note;
    std::string figure;
    const Engine::GameObject* rows = host->Engine().Find(Paths::SettlementSummary);
    // The row is looked up by its name text because its index depends on how many lines the
    // night's summary has.
    for (std::size_t i = 0; i < rows->ChildCount(); ++i) {
        const std::string path = Row(rows->Child(i).Name());
        if (Text((path + "/Text").c_str()) == "精神值") {
            figure = Text((path + "/Figure").c_str());
            note = Text((path + "/Note").c_str());
        }
    }
    EXPECT_EQ(figure, "100");
    EXPECT_EQ(note, "熬过一夜，歇了口气：精神已满") << "at 100 the rest adds nothing";

    // A tired clerk: the rest shows what it gave.
    const auto noteOf = [&]() -> std::string {
        host->StepFrame();
        const Engine::GameObject* shown = host->Engine().Find(Paths::SettlementSummary);
        for (std::size_t i = 0; i < shown->ChildCount(); ++i) {
            if (const auto text = host->LabelText(Row(shown->Child(i).Name()) + "/Note")) {
                return *text;
            }
        }
        return "<none>";
    };
    Core::GameState tired;
    tired.currentNodeId = "N01_end";
    // At 90 there is room below 100 for the whole rest, so the note names the 5 points instead of
    // saying that sanity is full.
    tired.sanity = 90;
    ASSERT_TRUE(Systems::SaveService(data / Systems::SaveService::DirectoryName, Engine::DiskFileSystem())
                    .Save(&tired)
                    .Success());
    Launch(Launch::GameLaunchMode::Continue);
    Next();
    PassDebounce();
    Next();
    ASSERT_TRUE(host->IsActive(Paths::SettlementPanel));
    EXPECT_EQ(noteOf(), "熬过一夜，歇了口气：精神 +5");

    // Left before an upgrade was picked and continued: settled already, nothing is paid again.
    Launch(Launch::GameLaunchMode::Continue);
    Next();
    PassDebounce();
    Next();
    ASSERT_TRUE(host->IsActive(Paths::SettlementPanel));
    EXPECT_EQ(noteOf(), "<none>");
}
