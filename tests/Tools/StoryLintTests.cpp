/*
 * Checks the linter, which takes the JSON text of one or more nights and gives back findings with
 * a severity, a message and a line and column. Most tests format the findings as
 * "file:line:column: severity: message" and compare the whole list, so a finding that is extra,
 * absent or out of order fails them too. The stories are mostly written inline, and their line
 * breaks and indentation are part of the test, since the expected positions count them. Single
 * nights go through LintStory; LintNights takes several together and also judges requirements by
 * exploring the game's states.
 */
#include "Lint/StoryLint.h"
#include "ToolsTestSupport.h"

#include <gtest/gtest.h>

using namespace Quietwick::Tools;
using Quietwick::Tools::Testing::FixturePath;
using Quietwick::Tools::Testing::ReadFixture;

namespace {

// Keeps the order of the findings, so comparing the result with a list checks order as well as
// wording, and a mismatch prints readable lines.
std::vector<std::string> Formatted(const std::vector<LintFinding>& findings) {
    std::vector<std::string> lines;
    for (const auto& finding : findings)
        lines.push_back(FormatFinding(finding));
    return lines;
}

} // namespace

// Every kind of finding, each at the node, choice, requirement or effect it is about.
TEST(StoryLintTests, FindsEachFaultOfTheFixtureNightAtItsPlace) {
    LintOptions options;
    options.night = NightFromFileName("night1_faults.json");
    options.boundPortraits = ReadBoundPortraits(FixturePath("portraits"));
    // Both inputs are asserted before linting because the expected list rests on them: night 1
    // gives the marker "N01_", and "ghost" counts as unbound because "lin" is the one portrait
    // found.
    ASSERT_EQ(options.night, 1);
    ASSERT_EQ(options.boundPortraits, std::vector<std::string>{"lin"});
    const auto findings = LintStory("n.json", ReadFixture("night1_faults.json"), options);
    const std::vector<std::string> expected{
        // The game's validation, in its order and words.
        "n.json:15:5: warning: 节点没有显示文本：N01_blank",
        "n.json:12:9: error: 节点 N01_start 的选项 lost 指向不存在节点：N01_nowhere",
        "n.json:35:5: warning: 节点从起点不可达：N01_island",
        // What the game finds only when a player gets there.
        "n.json:21:9: error: 未知效果目标：mony",
        "n.json:22:9: error: clue id \"not_a_clue\" is not named by the archive",
        "n.json:23:9: warning: relation id \"cashier\" is not one of the core guests raincoat, repeat, "
        "courier",
        "n.json:15:5: warning: portrait \"ghost\" is not bound in the Game scene",
        "n.json:15:5: note: speaker \"路人\" has no voice profile of its own and gets the hashed profile "
        "guest_3636762c",
        "n.json:27:5: error: node id \"N1_wrong\" lacks the night marker \"N01_\"",
        "n.json:31:9: error: 条件 sanity 的值必须是整数：fifty",
        "n.json:32:9: error: ending id \"secret_end\" is not named by the archive",
    };
    EXPECT_EQ(Formatted(findings), expected);
}

// The validator names nodes only in its texts; repeated ids, missing entries and the
// start node must still land on the right place.
TEST(StoryLintTests, PlacesValidationIssuesOnTheEntryTheyAreAbout) {
    // Lines and columns count from 1. Two spaces before a choice put its brace at column 3, a node
    // starts at column 1, and the startNodeId key sits at 1:2, just after the opening brace.
    const std::string text = "{\"startNodeId\": \"N01_x\", \"nodes\": [\n"
                             "{\"id\": \"N01_a\", \"text\": \"t\", \"choices\": [\n"
                             "  {\"id\": \"\", \"text\": \"\", \"next\": \"\"},\n"
                             "  {\"id\": \"c\", \"text\": \"\", \"next\": \"N01_a\"},\n"
                             "  {\"id\": \"c\", \"text\": \"x\", \"next\": \"N01_q\"}]},\n"
                             "{\"id\": \"N01_a\", \"text\": \"repeated\"},\n"
                             "null]}";
    LintOptions options;
    // Leaves the validation issues alone in the result, so the list below needs no entries from
    // the other checks.
    options.runTimeChecks = false;
    // The order is that of the checks, not of the positions: the start node (1:2) and the choice
    // targets (5:3) come after the issues found node by node. The first choice has an empty id,
    // which is why its messages show two spaces in a row.
    const std::vector<std::string> expected{
        "v.json:3:3: error: 节点 N01_a 的第 1 个选项缺少 ID。",
        "v.json:3:3: error: 节点 N01_a 的选项  缺少文本。",
        "v.json:3:3: error: 节点 N01_a 的选项  缺少跳转目标。",
        "v.json:4:3: error: 节点 N01_a 的选项 c 缺少文本。",
        "v.json:5:3: error: 节点 N01_a 的选项 ID 重复：c",
        "v.json:6:1: error: 事件 ID 重复：N01_a",
        "v.json:7:1: error: 第 3 个节点缺少 ID。",
        "v.json:1:2: error: 起始节点不存在：N01_x",
        "v.json:5:3: error: 节点 N01_a 的选项 c 指向不存在节点：N01_q",
    };
    EXPECT_EQ(Formatted(LintStory("v.json", text, options)), expected);
}

// The game only warns, so that a shipped night stays playable; a player would be stuck on
// the second choice, so the author gets an error at it.
TEST(StoryLintTests, CollidingChoiceKeysAreAnErrorAtTheSecondChoice) {
    // The record key joins node id and choice id with a colon, so different pairs can give the
    // same text: "N01_a" with "b:c" and "N01_a:b" with "c" both become "choice:N01_a:b:c:0".
    const std::string text = "{\"startNodeId\": \"N01_a\", \"nodes\": [\n"
                             "{\"id\": \"N01_a\", \"text\": \"t\", \"choices\": [\n"
                             "  {\"id\": \"b:c\", \"text\": \"t\", \"next\": \"N01_a:b\"}]},\n"
                             "{\"id\": \"N01_a:b\", \"text\": \"t\", \"choices\": [\n"
                             "  {\"id\": \"c\", \"text\": \"t\", \"next\": \"N01_end\"}]},\n"
                             "{\"id\": \"N01_end\", \"text\": \"t\"}]}";
    LintOptions options;
    options.runTimeChecks = false;
    EXPECT_EQ(Formatted(LintStory("k.json", text, options)),
              std::vector<std::string>{
                  "k.json:5:3: error: 选项记录键重复：choice:N01_a:b:c:0（节点 N01_a 的选项 b:c "
                  "与节点 N01_a:b 的选项 c）"});
}

// What the explorer finds as a dead end, lint finds in the file: a node whose next is
// itself, and a loop whose choices all lead back into it. A loop with a way out is fine.
TEST(StoryLintTests, ALoopWithNoWayOutIsAnErrorAtEachOfItsNodes) {
    // N01_self leads to itself, and N01_b and N01_c lead to each other, so none of the three
    // reaches N01_end. N01_d also returns to itself but has the choice "out", and N01_a can leave
    // through N01_d, so neither may be reported.
    const std::string text = "{\"startNodeId\": \"N01_a\", \"nodes\": [\n"
                             "{\"id\": \"N01_a\", \"text\": \"t\", \"choices\": [\n"
                             "  {\"id\": \"x\", \"text\": \"t\", \"next\": \"N01_self\"},\n"
                             "  {\"id\": \"y\", \"text\": \"t\", \"next\": \"N01_b\"},\n"
                             "  {\"id\": \"z\", \"text\": \"t\", \"next\": \"N01_d\"}]},\n"
                             "{\"id\": \"N01_self\", \"text\": \"t\", \"next\": \"N01_self\"},\n"
                             "{\"id\": \"N01_b\", \"text\": \"t\", \"next\": \"N01_c\"},\n"
                             "{\"id\": \"N01_c\", \"text\": \"t\", \"choices\": [\n"
                             "  {\"id\": \"back\", \"text\": \"t\", \"next\": \"N01_b\"}]},\n"
                             "{\"id\": \"N01_d\", \"text\": \"t\", \"choices\": [\n"
                             "  {\"id\": \"again\", \"text\": \"t\", \"next\": \"N01_d\"},\n"
                             "  {\"id\": \"out\", \"text\": \"t\", \"next\": \"N01_end\"}]},\n"
                             "{\"id\": \"N01_end\", \"text\": \"t\"}]}";
    std::vector<std::string> loops;
    // The options are left at their defaults here, so other kinds of findings may appear; they are
    // filtered out to keep the comparison on loops.
    for (const std::string& line : Formatted(LintStory("l.json", text, {}))) {
        if (line.find("a loop with no way out") != std::string::npos)
            loops.push_back(line);
    }
    EXPECT_EQ(loops,
              (std::vector<std::string>{
                  "l.json:6:1: error: no path from node \"N01_self\" reaches the end of the night (a "
                  "loop with no way out)",
                  "l.json:7:1: error: no path from node \"N01_b\" reaches the end of the night (a loop "
                  "with no way out)",
                  "l.json:8:1: error: no path from node \"N01_c\" reaches the end of the night (a loop "
                  "with no way out)"}));
}

TEST(StoryLintTests, AnUnreadableStoryIsOneErrorAtTheFault) {
    // On the third line four spaces and {"id": "N01_a" fill columns 1 to 18. The first comma is at
    // 19 and the second, where a key should start, at 20, which is the position expected below.
    const auto findings = LintStory("bad.json", "{\n  \"nodes\": [\n    {\"id\": \"N01_a\",,}\n  ]\n}", {});
    // Must be an ASSERT: the lines below read findings[0], which does not exist if the list is
    // empty.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, FindingSeverity::Error);
    EXPECT_EQ(findings[0].position, (SourcePosition{3, 20}));
    EXPECT_TRUE(findings[0].message.starts_with("剧情 JSON 解析失败：")) << findings[0].message;
}

TEST(StoryLintTests, TheNightComesFromTheLastNumberOfTheFileName) {
    // The number is taken whole and from the end: "v2/night12.json" gives 12, not the 2 of the
    // directory and not the last digit alone. A name without digits gives nullopt, so a missing
    // night stays distinct from a night 0.
    EXPECT_EQ(NightFromFileName("assets/narrative/night3.json"), 3);
    EXPECT_EQ(NightFromFileName("v2/night12.json"), 12);
    EXPECT_EQ(NightFromFileName("finale.json"), std::nullopt);
}

TEST(StoryLintTests, TextLongerThanTheDialogueBoxAtLargeTextIsAWarning) {
    // The character 雨 is one UTF-16 unit but three bytes in UTF-8, so the 80 that must pass are
    // 240 bytes long. A limit applied to size() would flag both nodes instead of the second one
    // alone.
    std::string eighty, eightyOne;
    for (int i = 0; i < 80; ++i)
        eighty += "雨";
    eightyOne = eighty + "雨";
    const std::string text = "{\"startNodeId\": \"N01_a\", \"nodes\": [\n"
                             "{\"id\": \"N01_a\", \"text\": \"" +
                             eighty + "\", \"next\": \"N01_b\"},\n{\"id\": \"N01_b\", \"text\": \"" +
                             eightyOne + "\"}]}";
    LintOptions options;
    options.night = 1;
    // Column 25 is the opening quote of the text value on the third line, so the finding points at
    // the text and not at its node, which starts at column 1.
    EXPECT_EQ(Formatted(LintStory("t.json", text, options)),
              std::vector<std::string>{
                  "t.json:3:25: warning: text of 81 UTF-16 units is longer than the dialogue box "
                  "shows at large text (about 80)"});
}

// Night 1 sets a flag nothing tests and unlocks a clue nothing tests; eight money choices
// give the explorer enough states to judge night 2's requirements: one holds in every
// state it meets, one in none, one sometimes.
TEST(StoryLintTests, NightsTogetherShowWhatNothingReadsAndRequirementsThatNeverBind) {
    std::string first = R"({"startNodeId": "N01_m0", "nodes": [)";
    // Node k offers a choice that adds 2^k money and one that adds nothing. The amounts 1, 2, 4 up
    // to 128 make each of the 256 combinations give a different total from 0 to 255, so no two
    // paths merge into one state.
    for (int k = 0; k < 8; ++k) {
        // The nodes form a chain: N01_m0 to N01_m7, then N01_end, which is appended after the
        // loop. That is why each generated node may end with a comma.
        const std::string next = k < 7 ? "N01_m" + std::to_string(k + 1) : "N01_end";
        first += "\n{\"id\": \"N01_m" + std::to_string(k) +
                 "\", \"text\": \"m\", \"choices\": [{\"id\": \"a\", \"text\": \"a\", \"next\": \"" + next +
                 "\", \"effects\": [{\"target\": \"money\", \"value\": \"" + std::to_string(1 << k) +
                 "\"}]}, {\"id\": \"b\", \"text\": \"b\", \"next\": \"" + next + "\"}]},";
    }
    first += R"(
{"id": "N01_end", "text": "e", "effects": [{"target": "flag:unread", "operation": "unlock"},
  {"target": "clue:old_receipt", "operation": "unlock"}, {"target": "flag:seen", "operation": "unlock"}]}]})";
    // "flag:seen" is set by night 1 and tested here, so it must not be listed as unread, but since
    // N01_end always sets it, its requirement never gates. "some" (money > 200) holds for part of
    // the totals and must therefore bring no finding.
    const std::string second = R"({"startNodeId": "N02_a", "nodes": [
{"id": "N02_a", "text": "a", "choices": [
  {"id": "rich", "text": "r", "next": "N02_end", "requirements": [{"target": "money", "operation": ">=", "value": "50"}]},
  {"id": "never", "text": "n", "next": "N02_end", "requirements": [{"target": "money", "operation": ">", "value": "400"}]},
  {"id": "some", "text": "s", "next": "N02_end", "requirements": [{"target": "money", "operation": ">", "value": "200"}]},
  {"id": "seen", "text": "s", "next": "N02_end", "requirements": [{"target": "flag:seen", "operation": "exists"}]}]},
{"id": "N02_end", "type": "ending", "text": "e"}]})";
    // The findings expect money >= 50 to hold even after the path that takes "b" eight times and
    // gains nothing, so the money at night 2 cannot come from these choices alone.
    const auto findings = LintNights({{"n1.json", first}, {"n2.json", second}}, {});
    EXPECT_EQ(
        Formatted(findings),
        (std::vector<std::string>{
            "n1.json:10:44: warning: flag \"unread\" is set here but no requirement of these nights tests it",
            "n1.json:11:3: warning: clue \"old_receipt\" is unlocked here but no requirement of these nights "
            "tests it",
            "n2.json:3:67: warning: requirement \"money >= 50\" held in all 768 evaluations in every state "
            "of "
            "the game: it never gates",
            "n2.json:4:68: warning: requirement \"money > 400\" never held in 768 evaluations in every state "
            "of "
            "the game",
            "n2.json:6:67: warning: requirement \"flag:seen exists\" held in all 768 evaluations in every "
            "state "
            "of the game: it never gates",
        }));
    NightsLintOptions quiet;
    // With no states to explore, the three judgements on requirements disappear. The two warnings
    // about the unread flag and clue remain, as they come from comparing what the nights set with
    // what they test.
    quiet.exploreStates = 0;
    EXPECT_EQ(LintNights({{"n1.json", first}, {"n2.json", second}}, quiet).size(), 2u);
    // What only part of the game showed is a note.
    NightsLintOptions sampled;
    // 200 states are fewer than this game has, so "never held" is no longer proven for the whole
    // game. The finding stays in the same place in the list, but its severity drops to note and
    // its text names the sample.
    sampled.exploreStates = 200;
    const auto notes = Formatted(LintNights({{"n1.json", first}, {"n2.json", second}}, sampled));
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[3], "n2.json:4:68: note: requirement \"money > 400\" never held in 36 evaluations in the "
                        "first 200 states the explorer saw");
}
