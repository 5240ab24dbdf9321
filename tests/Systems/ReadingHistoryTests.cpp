/*
 * Checks how ReadingHistory turns recorded action keys back into readable rows, and how it grows
 * while the player reads on. Rebuild walks the keys in order, looks each one up in the bound
 * nights and adds a line or a choice; AddLine and AddChoice append to the same list later. A night
 * title is put in front of the first row of each new night. The fixture supplies two small nights,
 * and Rows flattens the entries to strings so that order and wording are compared together.
 */
#include "Systems/ReadingHistory.h"

#include <gtest/gtest.h>

using namespace Quietwick;
using Narrative::ChoiceData;
using Narrative::EventNode;
using Narrative::NarrativeDatabase;
using Systems::HistoryEntry;
using Systems::ReadingHistory;

namespace {

EventNode Line(std::string id, std::string speaker, std::string text) {
    EventNode node;
    node.id = std::move(id);
    node.speaker = std::move(speaker);
    node.text = std::move(text);
    return node;
}

// Night 1: a speakerless opening, then a node whose ids contain ':' (as a choice key's
// parts may) with a missing first choice. Night 2: one line.
struct ReadingHistoryTest : testing::Test {
    NarrativeDatabase night1;
    NarrativeDatabase night2;

    ReadingHistoryTest() {
        // A speaker made of spaces counts as no speaker, so this line is shown under the name
        // 夜班记录.
        night1.nodes.push_back(Line("N01_open", "  ", "雨停了。"));
        EventNode ask = Line("N01_a:b", "林晴", "你看见那辆车了吗？");
        // The empty slot still takes position 0, so choice c sits at position 1 and its key ends
        // in :c:1.
        ask.choices =
            Narrative::ChoiceList{std::nullopt, ChoiceData{"c", "<b>看见了</b>", {}, {}, "N01_end"}};
        night1.nodes.push_back(ask);
        night1.nodes.push_back(Line("N01_end", "林晴", "谢谢。"));
        night2.nodes.push_back(Line("N02_open", "陈默", "又是我。"));
    }

    // The place in the array sets the night number: night1 at index 0 is night 1. The entries are
    // returned by value, because the history itself ends with this function.
    std::vector<HistoryEntry> Rebuilt(const std::vector<std::string>& keys) {
        const NarrativeDatabase* nights[] = {&night1, &night2};
        ReadingHistory history;
        history.Rebuild(keys, nights);
        return history.Entries();
    }
};

// Each kind of row gets its own mark: "# " for a night title, "speaker：" for a line and "> " for a
// choice. A wrong kind therefore fails the comparison even when the text is right.
std::vector<std::string> Rows(const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> rows;
    for (const HistoryEntry& entry : entries) {
        switch (entry.kind) {
        case HistoryEntry::Kind::NightTitle:
            rows.push_back("# " + entry.text);
            break;
        case HistoryEntry::Kind::Line:
            rows.push_back(entry.speaker + "：" + entry.text);
            break;
        case HistoryEntry::Kind::Choice:
            rows.push_back("> " + entry.text);
            break;
        }
    }
    return rows;
}

} // namespace

TEST_F(ReadingHistoryTest, RebuildsLinesAndChoicesInTheOrderTheKeysWereRecorded) {
    // The node id N01_a:b holds a colon itself, so choice:N01_a:b:c:1 cannot be read by splitting
    // at the first colon after the prefix. The flag-like and settlement keys name no node or
    // choice and add no row.
    const auto entries = Rebuilt({"node:N01_open", "flag-like:other", "node:N01_a:b", "choice:N01_a:b:c:1",
                                  "node:N01_end", "settlement:night:1", "node:N02_open"});
    EXPECT_EQ(Rows(entries), (std::vector<std::string>{
                                 "# 第 1 夜：不下雨的雨衣",
                                 "夜班记录：雨停了。",
                                 "林晴：你看见那辆车了吗？",
                                 "> <b>看见了</b>",
                                 "林晴：谢谢。",
                                 "# 第 2 夜：重复购买的人",
                                 "陈默：又是我。",
                             }));
    EXPECT_EQ(entries[3].nodeId, "N01_a:b") << "a choice row names the node it was taken on";
    EXPECT_EQ(entries[6].night, 2);
}

TEST_F(ReadingHistoryTest, KeysThatNameNothingBoundAreSkipped) {
    // Unknown node, wrong position, wrong id, a position that is not a number, an unbound night.
    const auto entries = Rebuilt({"node:N09_gone", "choice:N01_a:b:c:0", "choice:N01_a:b:x:1",
                                  "choice:N01_a:b:c:1x", "choice:N01_a:b:c:", "node:N01_end"});
    // Position 0 is the empty choice slot and 1x is not a whole number, so neither gives a row.
    // The night title appears once, with the first row that is accepted.
    EXPECT_EQ(Rows(entries), (std::vector<std::string>{"# 第 1 夜：不下雨的雨衣", "林晴：谢谢。"}));
}

TEST_F(ReadingHistoryTest, LinesPassedAgainAreAddedLiveButNeverTwiceInARow) {
    const NarrativeDatabase* nights[] = {&night1, &night2};
    ReadingHistory history;
    history.Rebuild({"node:N01_open", "node:N01_end"}, nights);
    // N01_end is already the newest row, so adding it again changes nothing. N01_open on the next
    // line is also in the list, but not as the newest row, so it is added.
    history.AddLine(1, night1.nodes[2].value()); // the resumed node, already the newest line
    history.AddLine(1, night1.nodes[0].value()); // a loop back: effects skipped, still shown
    history.AddChoice(1, night1.nodes[1].value(), night1.nodes[1]->choices->at(1).value());
    // The night number changes from 1 to 2 here, which adds the second title before the line.
    history.AddLine(2, night2.nodes[0].value());
    EXPECT_EQ(Rows(history.Entries()),
              (std::vector<std::string>{"# 第 1 夜：不下雨的雨衣", "夜班记录：雨停了。", "林晴：谢谢。",
                                        "夜班记录：雨停了。", "> <b>看见了</b>", "# 第 2 夜：重复购买的人",
                                        "陈默：又是我。"}));
}
