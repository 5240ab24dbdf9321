#include "Lint/KnowledgeLint.h"
#include "ToolsTestSupport.h"

#include <gtest/gtest.h>

using namespace Quietwick::Tools;
using Quietwick::Tools::Testing::FixturePath;
using Quietwick::Tools::Testing::ReadFixture;

namespace {

std::vector<std::string> Messages(const std::vector<LintFinding>& findings, FindingSeverity severity) {
    std::vector<std::string> lines;
    for (const auto& finding : findings)
        if (finding.severity == severity)
            lines.push_back(FormatFinding(finding));
    return lines;
}

std::vector<StoryFact> Facts(std::string_view text) {
    std::vector<LintFinding> findings;
    auto facts = ReadStoryFacts("facts.json", text, findings);
    EXPECT_TRUE(findings.empty()) << FormatFinding(findings.front());
    return facts;
}

// One night: the name is told on one branch only; after the branches meet, a line, a
// speaker plate, a label and an ending name it. The gated label and the teller's own line
// are sound.
constexpr std::string_view NameNight = R"({"startNodeId": "N01_door", "nodes": [
{"id": "N01_door", "text": "门开了。", "choices": [
  {"id": "ask", "text": "问他的名字", "next": "N01_told"},
  {"id": "serve", "text": "默默做咖啡", "next": "N01_served"}]},
{"id": "N01_told", "speaker": "男人", "text": "我叫陈默。",
 "effects": [{"target": "flag:heard_name", "operation": "unlock"}], "next": "N01_meet"},
{"id": "N01_served", "text": "他一句话也没说。", "next": "N01_meet"},
{"id": "N01_meet", "speaker": "陈默", "text": "谢谢。", "choices": [
  {"id": "call", "text": "“路上小心，陈默。”", "next": "N01_end",
   "requirements": [{"target": "flag:heard_name", "operation": "exists"}]},
  {"id": "call_any", "text": "“再见，陈默。”", "next": "N01_end"},
  {"id": "nod", "text": "点点头", "next": "N01_end"}]},
{"id": "N01_end", "type": "ending", "speaker": "结局：", "text": "陈默走了。",
 "effects": [{"target": "ending:bad_next_clerk", "operation": "unlock"}]}
]})";

constexpr std::string_view NameFacts = R"({"facts": [
  {"id": "chen_name", "about": "他叫陈默", "taughtBy": ["N01_told"], "words": ["陈默"]}
]})";

} // namespace

// Each kind of mention on the untold branch is found, with the path that skips the
// teller; what only the told branch reads is not.
TEST(KnowledgeLintTests, FindsEveryMentionReachedWithoutTheFactAndOnlyThose) {
    const std::vector<StorySource> sources{{"night1.json", NameNight}};
    const auto findings = LintKnowledge(sources, "facts.json", Facts(NameFacts));
    const std::string taught = " on a path where the player has not learned it (taught by N01_told): ";
    const std::string named = " names \"陈默\" (fact \"chen_name\": 他叫陈默)";
    const std::vector<std::string> expected{
        "night1.json:8:31: error: N01_meet speaker" + named + taught + "night 1: serve",
        "night1.json:11:30: error: N01_meet choice \"call_any\"" + named + taught + "night 1: serve",
        "night1.json:13:63: error: N01_end" + named + taught + "night 1: serve call_any",
    };
    EXPECT_EQ(Messages(findings, FindingSeverity::Error), expected);
    EXPECT_TRUE(Messages(findings, FindingSeverity::Warning).empty());
}

// A fact taught by taking a choice is known from that choice on; a fact the story teaches
// on every path before its mention finds nothing.
TEST(KnowledgeLintTests, ChoicesTeachAndFactsTaughtEverywhereAreClean) {
    const std::vector<StorySource> sources{{"night1.json", NameNight}};
    const auto byChoice = LintKnowledge(sources, "facts.json", Facts(R"({"facts": [
        {"id": "chen_name", "taughtBy": ["N01_door.ask", "N01_door.serve"], "words": ["陈默"]}]})"));
    EXPECT_TRUE(byChoice.empty()) << FormatFinding(byChoice.front());
}

TEST(KnowledgeLintTests, ReportsFaultsOfTheFactsFileWhereTheyAre) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[1, 2", "facts.json:1:6: error: the facts file is not valid JSON"},
        {"{\"facts\": {}}", "facts.json:1:1: error: the facts file needs a \"facts\" array"},
        {"{\"facts\": [{\"about\": \"x\"}]}", "facts.json:1:12: error: a fact needs a non-empty \"id\""},
        {"{\"facts\": [{\"id\": \"a\", \"taughtBy\": [], \"words\": [\"x\"]}]}",
         "facts.json:1:12: error: fact \"a\" needs \"taughtBy\" and \"words\": lists of non-empty strings"},
        {"{\"facts\": [{\"id\": \"a\", \"taughtBy\": [\"N01_told\"], \"words\": [\"\"]}]}",
         "facts.json:1:12: error: fact \"a\" needs \"taughtBy\" and \"words\": lists of non-empty strings"},
        {"{\"facts\": [{\"id\": \"a\", \"taughtBy\": [\"N01_told\"], \"words\": [\"x\"]},\n"
         "{\"id\": \"a\", \"taughtBy\": [\"N01_told\"], \"words\": [\"y\"]}]}",
         "facts.json:2:1: error: fact \"a\" is declared twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<LintFinding> findings;
        ReadStoryFacts("facts.json", c.text, findings);
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(FormatFinding(findings.front()), c.message);
    }
    // A teacher no night has is a fault of the facts, and nothing is searched.
    const std::vector<StorySource> sources{{"night1.json", NameNight}};
    for (const char* ref : {"N01_nowhere", "N01_door.fly"}) {
        SCOPED_TRACE(ref);
        const std::string text =
            std::string(R"({"facts": [{"id": "a", "taughtBy": [")") + ref + R"("], "words": ["陈默"]}]})";
        const auto findings = LintKnowledge(sources, "facts.json", Facts(text));
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(FormatFinding(findings.front()),
                  std::string("facts.json:1:12: error: fact \"a\" is taught by \"") + ref +
                      "\", which no night has");
    }
}

// The second draft's two name faults: 陈默 named on the sell route of night 2, and 罗振华
// in the witness line, gated only on knowing that the dispatcher drove.
TEST(KnowledgeLintTests, FindsTheSecondDraftsNameFaults) {
    std::vector<std::string> texts;
    std::vector<StorySource> sources;
    for (int night = 1; night <= 5; ++night)
        texts.push_back(ReadFixture("second-draft/night" + std::to_string(night) + ".json"));
    for (int night = 1; night <= 5; ++night)
        sources.push_back(
            {"night" + std::to_string(night) + ".json", texts[static_cast<std::size_t>(night - 1)]});
    std::vector<LintFinding> read;
    const auto facts = ReadStoryFacts("facts.json", ReadFixture("second-draft/facts.json"), read);
    ASSERT_TRUE(read.empty());
    const auto errors = Messages(LintKnowledge(sources, "facts.json", facts), FindingSeverity::Error);
    auto found = [&](const std::string& place, const std::string& onPath) {
        return std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
            return line.find(place) != std::string::npos && line.find(onPath) != std::string::npos;
        });
    };
    for (const char* node : {"N02_decide names \"陈默\"", "N02_after names \"陈默\""})
        EXPECT_TRUE(found(node, " sell ")) << node;
    EXPECT_TRUE(found("night5.json", "N05_witness_call choice \"driver\" names \"罗振华\""));
    for (const auto& line : errors)
        EXPECT_TRUE(line.find("陈默") != std::string::npos || line.find("罗振华") != std::string::npos)
            << line;
}
