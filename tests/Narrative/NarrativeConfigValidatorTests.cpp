/*
 * Checks which issues NarrativeConfigValidator reports, at what severity and in what order. Most
 * tests pass JSON to the local Validate helper and compare the complete list, so an extra, missing
 * or moved issue fails them. The order follows the passes: ids, texts and choice contents node by
 * node, then links to nodes that do not exist, then reachability from the start node. Errors make
 * a database invalid, while warnings leave it usable.
 */
#include "Narrative/NarrativeConfigValidator.h"
#include "NarrativeTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace Quietwick::Narrative;

namespace {

using Expected = std::vector<std::pair<ValidationSeverity, std::string>>;
constexpr auto W = ValidationSeverity::Warning;
constexpr auto E = ValidationSeverity::Error;

// Reduces the issues to severity and text so that whole lists can be compared with ==. Subjects
// are dropped here and are tested separately.
Expected IssuesOf(const NarrativeValidationResult& result) {
    Expected issues;
    for (const auto& issue : result.Issues())
        issues.emplace_back(issue.Severity(), issue.Message());
    return issues;
}

// Besides returning the issues, this checks for every document that IsValid is false exactly when
// an error is among them.
Expected Validate(std::string_view json) {
    auto database = Testing::ReadDatabase(json);
    auto result = NarrativeConfigValidator::Validate(&database);
    auto issues = IssuesOf(result);
    bool anyError = std::any_of(issues.begin(), issues.end(), [](const auto& i) { return i.first == E; });
    EXPECT_EQ(result.IsValid(), !anyError);
    return issues;
}

} // namespace

// Both cases end validation at once with a single error; the empty database is not also blamed for
// its empty start id.
TEST(NarrativeConfigValidator, MissingOrEmptyDatabase) {
    EXPECT_EQ(IssuesOf(NarrativeConfigValidator::Validate(nullptr)), (Expected{{E, "剧情数据库不能为空。"}}));
    NarrativeDatabase empty;
    EXPECT_EQ(IssuesOf(NarrativeConfigValidator::Validate(&empty)),
              (Expected{{E, "剧情数据库至少需要一个节点。"}}));
}

TEST(NarrativeConfigValidator, ResultStartsValidAndErrorsEndIt) {
    NarrativeValidationResult result;
    EXPECT_TRUE(result.IsValid());
    result.AddWarning("w");
    EXPECT_TRUE(result.IsValid());
    result.AddError("e");
    // A warning added after an error must not make the result valid again, and issues keep the
    // order in which they were added.
    result.AddWarning("w2");
    EXPECT_FALSE(result.IsValid());
    EXPECT_EQ(IssuesOf(result), (Expected{{W, "w"}, {E, "e"}, {W, "w2"}}));
}

// Positions in the messages count from 1 and include null entries, so the null node is the second
// and the node with the blank id the third. A blank id counts as missing. Only the first node with
// a given id is examined: the later "a" has no text and a dead link, yet only its repetition is
// reported.
TEST(NarrativeConfigValidator, MissingIdsAndDuplicates) {
    EXPECT_EQ(Validate(R"({"startNodeId": "a", "nodes": [
                {"id": "a", "text": "1", "choices": [{"id": "go", "text": "t", "next": "b"}]},
                null,
                {"id": " ", "text": "x"},
                {"id": "b", "text": "2"},
                {"id": "a", "text": "", "next": "missing"}]})"),
              (Expected{{E, "第 2 个节点缺少 ID。"}, {E, "第 3 个节点缺少 ID。"}, {E, "事件 ID 重复：a"}}))
        << "the repeated node's content and links are not examined";
}

TEST(NarrativeConfigValidator, TextWarnings) {
    // Exactly at the limit, which is still allowed. In UTF-8 this is 420 bytes, so counting bytes
    // would wrongly warn here.
    const std::string chinese140 = [] {
        std::string s;
        for (int i = 0; i < 140; ++i)
            s += "雨";
        return s;
    }();
    // Blank and too long at once, so the node gets both warnings: length is measured without
    // trimming.
    const std::string spaces150(150, ' ');
    // Each of these characters needs two UTF-16 units, so 71 of them count as 142 and exceed 140,
    // although a count of characters would stay far below.
    const std::string emoji71 = [] {
        std::string s;
        for (int i = 0; i < 71; ++i)
            s += "\U0001F327";
        return s;
    }();
    // Every node links to the next, which keeps reachability warnings out of the list. The node of
    // type ENDING may lack text, and the comparison of its type ignores case.
    EXPECT_EQ(Validate(R"({"startNodeId": "a", "nodes": [
                {"id": "a", "text": ")" +
                       chinese140 + R"(", "next": "b"},
                {"id": "b", "text": ")" +
                       chinese140 + R"(雨", "next": "c"},
                {"id": "c", "text": ")" +
                       spaces150 + R"(", "next": "d"},
                {"id": "d", "type": "ENDING", "text": "", "next": "e"},
                {"id": "e", "text": null, "next": "f"},
                {"id": "f", "text": ")" +
                       emoji71 + R"("}]})"),
              (Expected{{W, "节点文本超过 140 字，建议拆分：b"},
                        {W, "节点没有显示文本：c"},
                        {W, "节点文本超过 140 字，建议拆分：c"},
                        {W, "节点没有显示文本：e"},
                        {W, "节点文本超过 140 字，建议拆分：f"}}));
}

// A choice without an id is still checked for text and target, and its messages then show a gap
// where the id would stand. The null choice gets one error and the checks go on behind it. Targets
// are compared exactly, so " Y" does not find Y; that error comes last because links are checked
// after the contents of the nodes.
TEST(NarrativeConfigValidator, ChoiceErrorsInOrder) {
    EXPECT_EQ(Validate(R"({"startNodeId": "X", "nodes": [
                {"id": "X", "text": "t", "choices": [
                    {"id": "ok", "text": "a", "next": "Y"},
                    {"id": "", "text": "", "next": ""},
                    null,
                    {"id": "ok", "text": "b", "next": "Y"},
                    {"id": "far", "text": "c", "next": " Y"}]},
                {"id": "Y", "text": "u"}]})"),
              (Expected{{E, "节点 X 的第 2 个选项缺少 ID。"},
                        {E, "节点 X 的选项  缺少文本。"},
                        {E, "节点 X 的选项  缺少跳转目标。"},
                        {E, "节点 X 包含空选项。"},
                        {E, "节点 X 的选项 ID 重复：ok"},
                        {E, "节点 X 的选项 far 指向不存在节点： Y"}}));
}

// Ids are case-sensitive, so "A" does not find "a". Without a start node every node would count as
// unreachable, and the single error stands in for that flood of warnings.
TEST(NarrativeConfigValidator, MissingStartGivesNoReachabilityWarnings) {
    EXPECT_EQ(
        Validate(R"({"startNodeId": "A", "nodes": [{"id": "a", "text": "1"}, {"id": "c", "text": "2"}]})"),
        (Expected{{E, "起始节点不存在：A"}}));
    // An absent startNodeId reads as empty, so nothing follows the colon in the message.
    EXPECT_EQ(Validate(R"({"nodes": [{"id": "a", "text": "1"}]})"), (Expected{{E, "起始节点不存在："}}));
}

// Only links count, not whether their requirements can be met: money ends at 9999, so the choice
// can never be taken, and b still counts as reached. The links between a and b form a loop that
// the search must survive. Being linked is not enough either, since d leads to c but nothing
// reachable leads to d.
TEST(NarrativeConfigValidator, ReachabilityIsStructural) {
    EXPECT_EQ(Validate(R"({"startNodeId": "a", "nodes": [
                {"id": "a", "text": "1", "choices": [{"id": "never", "text": "t", "next": "b",
                    "requirements": [{"target": "money", "operation": ">", "value": "99999"}]}]},
                {"id": "b", "text": "2", "next": "a"},
                {"id": "c", "text": "3", "next": "b"},
                {"id": "d", "text": "4", "next": "c"}]})"),
              (Expected{{W, "节点从起点不可达：c"}, {W, "节点从起点不可达：d"}}));
}

// Node one has both a text warning and a dead link, yet the two need not be neighbours in general:
// all contents are checked before any link, and reachability comes last.
TEST(NarrativeConfigValidator, IssueOrderAcrossPasses) {
    EXPECT_EQ(Validate(R"({"startNodeId": "one", "nodes": [
                {"id": "one", "text": "", "choices": [
                    {"id": "go", "text": "t", "next": "two"},
                    {"id": "lost", "text": "t", "next": "nowhere"}]},
                {"id": "two", "text": "2"},
                {"id": "three", "text": "3"}]})"),
              (Expected{{W, "节点没有显示文本：one"},
                        {E, "节点 one 的选项 lost 指向不存在节点：nowhere"},
                        {W, "节点从起点不可达：three"}}));
}

// Node N01_a's choice "b:c" and node N01_a:b's choice "c" both record choice:N01_a:b:c:0,
// so the second would be refused as already taken; the night is still playable.
TEST(NarrativeConfigValidator, CollidingChoiceKeysAreAWarning) {
    // Builds the same graph each time and varies only the choices of the second node, so the
    // position of choice "c" is the one thing that decides whether keys collide.
    auto night = [](const std::string& secondChoices) {
        return Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
                {"id": "N01_a", "text": "1", "choices": [{"id": "b:c", "text": "t", "next": "N01_a:b"}]},
                {"id": "N01_a:b", "text": "2", "choices": [)" +
                                     secondChoices + R"(]},
                {"id": "N01_end", "text": "3"}]})");
    };
    // Here "c" is second, so its key ends in 1 while that of "b:c" ends in 0.
    auto apart =
        night(R"({"id": "x", "text": "t", "next": "N01_end"}, {"id": "c", "text": "t", "next": "N01_end"})");
    EXPECT_EQ(IssuesOf(NarrativeConfigValidator::Validate(&apart)), Expected{})
        << "positions differ, so the keys do";

    // Swapping the two choices puts "c" at position 0, and both keys become identical.
    auto clash =
        night(R"({"id": "c", "text": "t", "next": "N01_end"}, {"id": "x", "text": "t", "next": "N01_end"})");
    const auto result = NarrativeConfigValidator::Validate(&clash);
    EXPECT_TRUE(result.IsValid());
    EXPECT_EQ(IssuesOf(result),
              (Expected{{W, std::string(NarrativeConfigValidator::ChoiceKeyCollision) +
                                "choice:N01_a:b:c:0（节点 N01_a 的选项 b:c 与节点 N01_a:b 的选项 c）"}}));
    // The issue is attached to the later of the two choices: node index 1, choice index 0.
    EXPECT_EQ(result.Issues()[0].Subject(), IssueSubject::AtChoice(1, 0));
}

// Tools place issues by their subject, not by reading node ids back out of the message.
TEST(NarrativeConfigValidator, EachIssueNamesWhatItIsAbout) {
    auto database = Testing::ReadDatabase(R"({"startNodeId": "s", "nodes": [
                {"id": "s", "text": "", "next": "gone", "choices": [null, {"id": "c", "text": "t", "next": "nowhere"}]},
                null,
                {"id": "s", "text": "again"},
                {"id": "island", "text": "t"}]})");
    const auto result = NarrativeConfigValidator::Validate(&database);
    std::vector<IssueSubject> subjects;
    for (const auto& issue : result.Issues())
        subjects.push_back(issue.Subject());
    // Subjects count from 0, although the messages count from 1. The null node keeps index 1, so
    // the repeated "s" is index 2 and the island index 3.
    EXPECT_EQ(subjects, (std::vector<IssueSubject>{
                            IssueSubject::AtNode(0),      // no text
                            IssueSubject::AtChoice(0, 0), // empty choice
                            IssueSubject::AtNode(1),      // no id
                            IssueSubject::AtNode(2),      // repeated id
                            IssueSubject::AtNode(0),      // next to no node
                            IssueSubject::AtChoice(0, 1), // choice to no node
                            IssueSubject::AtNode(3),      // unreachable
                        }));
    // Only the start id changes, so the earlier problems are still reported; the check below
    // therefore searches the list instead of comparing all of it.
    NarrativeDatabase noStart = database;
    noStart.startNodeId = "missing";
    const auto missing = NarrativeConfigValidator::Validate(&noStart);
    EXPECT_TRUE(std::any_of(missing.Issues().begin(), missing.Issues().end(),
                            [](const auto& issue) { return issue.Subject() == IssueSubject::Start(); }));
}
