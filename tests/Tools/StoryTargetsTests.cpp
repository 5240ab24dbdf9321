#include "Explorer/StoryTargets.h"
#include "ToolsTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Quietwick;
using namespace Quietwick::Tools;
using Json = nlohmann::json;

namespace {

// Night 1: helping the courier (+10) sets "helped" and opens "calm"; a chat on top
// brings the relation to 20. Night 2: trust needs 20, the vault 30 (never); the secret
// needs "calm" and then either no "helped" or sanity below 50, which no path has.
class StoryTargetsTests : public ::testing::Test {
protected:
    void SetUp() override {
        _databases.push_back(Testing::ParseStory(Testing::ReadFixture("targets/night1.json")));
        _databases.push_back(Testing::ParseStory(Testing::ReadFixture("targets/night2.json")));
        for (const auto& database : _databases)
            _nights.push_back(&database);
    }

    static const TargetAnswer& Find(const TargetReport& report, const std::string& name) {
        auto found = std::find_if(report.targets.begin(), report.targets.end(),
                                  [&](const auto& answer) { return answer.target.Name() == name; });
        if (found == report.targets.end())
            throw std::runtime_error("no target " + name);
        return *found;
    }

    std::vector<Narrative::NarrativeDatabase> _databases;
    std::vector<const Narrative::NarrativeDatabase*> _nights;
};

} // namespace

TEST(StoryTargetNames, ParseAndNameRoundTrip) {
    for (const char* name : {"ending:bad_next_clerk", "clue:old_receipt", "flag:met_lin", "node:3:N03_a:b"}) {
        const auto target = ParseTarget(name);
        ASSERT_TRUE(target) << name;
        EXPECT_EQ(target->Name(), name);
    }
    EXPECT_EQ(ParseTarget("node:3:N03_a")->night, 3);
    EXPECT_EQ(ParseTarget("node:3:N03_a")->id, "N03_a");
    for (const char* bad : {"ending", "ending:", "node:0:N01_a", "node:x:N01_a", "node:2", "room:a"})
        EXPECT_FALSE(ParseTarget(bad)) << bad;
}

// Every answer, by the searched-in-full first nights and by the goal-directed search
// alone; what is reached replays through the game's own session.
TEST_F(StoryTargetsTests, AnswersEveryTargetWithAPathOrAReason) {
    for (std::size_t exhaustive : {2, 0}) {
        SCOPED_TRACE("nights searched in full: " + std::to_string(exhaustive));
        TargetOptions options;
        options.exhaustiveNights = exhaustive;
        const auto report = AnswerTargets(_nights, options);
        EXPECT_EQ(report.ExhaustiveComplete(), exhaustive > 0);

        const auto& good = Find(report, "ending:good_morning_witness");
        ASSERT_EQ(good.answer, Answer::Reached);
        EXPECT_EQ(FormatPath(good.path), "night 1: help chat -> camera | night 2: trust");
        EXPECT_TRUE(Testing::ReplayPath(_nights, good.path).state.HasEnding("good_morning_witness"));
        const auto& bad = Find(report, "ending:bad_next_clerk");
        ASSERT_EQ(bad.answer, Answer::Reached);
        EXPECT_TRUE(Testing::ReplayPath(_nights, bad.path).state.HasEnding("bad_next_clerk"));
        const auto& twist = Find(report, "node:2:N02_twist");
        ASSERT_EQ(twist.answer, Answer::Reached);
        const auto visited = Testing::ReplayPath(_nights, twist.path).nodes;
        EXPECT_NE(std::find(visited.begin(), visited.end(), "N02_twist"), visited.end());

        const auto& vault = Find(report, "ending:unknown_off_map");
        EXPECT_EQ(vault.answer, Answer::Refuted);
        EXPECT_EQ(vault.reason, "every step that unlocks it is closed: N02_open choice vault needs "
                                "relation:courier >= 30, but relation:courier can only be -5..20 there");
        EXPECT_EQ(Find(report, "clue:old_receipt").answer, Answer::Refuted);
        EXPECT_EQ(Find(report, "clue:dry_raincoat").reason, "no effect unlocks it");
        EXPECT_EQ(Find(report, "ending:hidden_true_last_guest").answer, Answer::Exhausted);
        EXPECT_EQ(Find(report, "node:2:N02_secret").answer, Answer::Exhausted);
        // Not even a replayed night gets there.
        EXPECT_EQ(Find(report, "node:2:N02_vault").answer, Answer::Refuted);
        EXPECT_EQ(Find(report, "node:2:N02_vault").by, "static bounds (chapter replays included)");
        EXPECT_TRUE(report.deadEnds.empty());
        EXPECT_TRUE(report.failures.empty());
        EXPECT_FALSE(report.Passed()) << "nothing was expected unreachable";
    }
}

// The author names what is meant to stay closed; only then does the run pass, and a
// target meant to be closed that opens fails it.
TEST_F(StoryTargetsTests, ExpectedUnreachableTargetsPassAndAnOpenOneFails) {
    TargetOptions options;
    options.goals = {*ParseTarget("ending:good_morning_witness"), *ParseTarget("ending:unknown_off_map"),
                     *ParseTarget("node:2:N02_secret")};
    options.expectUnreachable = {*ParseTarget("ending:unknown_off_map"), *ParseTarget("node:2:N02_secret")};
    auto report = AnswerTargets(_nights, options);
    ASSERT_EQ(report.targets.size(), 3u);
    EXPECT_TRUE(report.Passed());

    options.expectUnreachable.push_back(*ParseTarget("ending:good_morning_witness"));
    report = AnswerTargets(_nights, options);
    EXPECT_FALSE(Find(report, "ending:good_morning_witness").expected);
    EXPECT_FALSE(report.Passed());

    // A target expected unreachable is answered even when not asked for.
    options.goals = {*ParseTarget("ending:good_morning_witness")};
    options.expectUnreachable = {*ParseTarget("flag:never_set")};
    report = AnswerTargets(_nights, options);
    ASSERT_EQ(report.targets.size(), 2u);
    EXPECT_EQ(report.targets[1].answer, Answer::Refuted);
    EXPECT_TRUE(report.Passed());

    options.goals = {*ParseTarget("node:2:N02_nowhere"), *ParseTarget("flag:never_set")};
    options.expectUnreachable = {};
    report = AnswerTargets(_nights, options);
    EXPECT_EQ(report.targets[0].answer, Answer::Refuted);
    EXPECT_EQ(report.targets[0].reason, "night 2 has no node N02_nowhere");
    EXPECT_EQ(report.targets[1].reason, "no effect sets it");
}

// A budget too small to find anything leaves the target unknown, and an unknown target
// never passes; the first nights searched in full answer their own nodes anyway.
TEST_F(StoryTargetsTests, ABudgetTooSmallLeavesTargetsUnknown) {
    TargetOptions options;
    options.exhaustiveNights = 0;
    options.maxStates = 1;
    options.goals = {*ParseTarget("ending:good_morning_witness")};
    const auto report = AnswerTargets(_nights, options);
    EXPECT_EQ(report.targets[0].answer, Answer::Unknown);
    EXPECT_EQ(
        report.targets[0].reason,
        "not found within the budget (1 states, 30.000000 s): 1 states searched (chapter replays included)");
    EXPECT_FALSE(report.targets[0].expected);
    EXPECT_FALSE(report.Passed());

    options.exhaustiveNights = 1;
    options.goals = {*ParseTarget("node:1:N01_end")};
    EXPECT_EQ(AnswerTargets(_nights, options).targets[0].answer, Answer::Reached);
}

// Two +15 gains for the courier exclude each other (the second needs the clue the first
// unlocks), so the relation never reaches 30; each variable bounded on its own says it
// can. Eight money choices make the search too wide for a tiny budget, and the game
// reduced to the relation and the clue refutes the vault.
TEST(StoryTargetsReducedTests, TheReducedGameRefutesWhatTheBoundsAlone) {
    Json nodes = Json::array();
    for (int k = 0; k < 8; ++k)
        nodes.push_back(
            {{"id", "N01_m" + std::to_string(k)},
             {"text", "m"},
             {"choices",
              {{{"id", "a"},
                {"text", "a"},
                {"next", k < 7 ? "N01_m" + std::to_string(k + 1) : "N01_p"},
                {"effects", {{{"target", "money"}, {"value", std::to_string(1 << k)}}}}},
               {{"id", "b"}, {"text", "b"}, {"next", k < 7 ? "N01_m" + std::to_string(k + 1) : "N01_p"}}}}});
    nodes.push_back({{"id", "N01_p"},
                     {"text", "p"},
                     {"choices",
                      {{{"id", "first"},
                        {"text", "f"},
                        {"next", "N01_q"},
                        {"effects",
                         {{{"target", "relation:courier"}, {"value", "15"}},
                          {{"target", "clue:one_way_footprints"}, {"operation", "unlock"}}}}},
                       {{"id", "skip"}, {"text", "s"}, {"next", "N01_q"}}}}});
    nodes.push_back(
        {{"id", "N01_q"},
         {"text", "q"},
         {"choices",
          {{{"id", "second"},
            {"text", "s"},
            {"next", "N01_end"},
            {"requirements", {{{"target", "clue:one_way_footprints"}, {"operation", "not_exists"}}}},
            {"effects", {{{"target", "relation:courier"}, {"value", "15"}}}}},
           {{"id", "skip"}, {"text", "s"}, {"next", "N01_end"}}}}});
    nodes.push_back({{"id", "N01_end"}, {"text", "e"}});
    const auto first = Testing::ParseStory(Json{{"startNodeId", "N01_m0"}, {"nodes", nodes}}.dump());
    const auto second = Testing::ParseStory(R"({"startNodeId": "N02_open", "nodes": [
        {"id": "N02_open", "text": "o", "choices": [
            {"id": "vault", "text": "v", "next": "N02_vault",
             "requirements": [{"target": "relation:courier", "operation": ">=", "value": "30"}]},
            {"id": "wait", "text": "w", "next": "N02_bad"}]},
        {"id": "N02_vault", "type": "ending", "text": "v"},
        {"id": "N02_bad", "type": "ending", "text": "b"}]})");

    TargetOptions options;
    options.exhaustiveNights = 0;
    options.goals = {*ParseTarget("node:2:N02_vault")};
    options.maxStates = 50;
    auto report = AnswerTargets({&first, &second}, options);
    EXPECT_EQ(report.targets[0].answer, Answer::Refuted);
    EXPECT_EQ(
        report.targets[0].reason,
        "no path of the game reduced to relation:courier, clue:one_way_footprints gets there (62 states): "
        "relation:courier at most 15 at N02_open");
    // With room enough the search itself runs out of states that could still get there.
    options.maxStates = 200'000;
    report = AnswerTargets({&first, &second}, options);
    EXPECT_EQ(report.targets[0].answer, Answer::Exhausted);
}

// A node only a replayed night gets to: its door opens to the replay flag. From a new
// game it is out of reach; after the ending, the chapter selection replays night 1 and
// the path says so, and the game's own replay plays it.
TEST(StoryTargetsReplayTests, ANodeOnlyAReplayGetsToIsReachedThroughTheChapterSelection) {
    const auto night = Testing::ParseStory(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "choices": [
            {"id": "again", "text": "g", "next": "N01_again",
             "requirements": [{"target": "flag:chapter_replay_active", "operation": "exists"}]},
            {"id": "on", "text": "o", "next": "N01_end"}]},
        {"id": "N01_again", "text": "g", "next": "N01_end"},
        {"id": "N01_end", "type": "ending", "text": "e",
         "effects": [{"target": "ending:bad_next_clerk", "operation": "unlock"}]}]})");
    TargetOptions options;
    options.goals = {*ParseTarget("node:1:N01_again"), *ParseTarget("node:1:N01_end")};
    auto report = AnswerTargets({&night}, options);
    ASSERT_EQ(report.targets[0].answer, Answer::Reached);
    EXPECT_EQ(FormatPath(report.targets[0].path), "night 1: on | night 1 (replay): again");
    // The answer says a first run does not get there; the end, which it does, says so too.
    EXPECT_EQ(report.targets[0].firstRun, Answer::Exhausted);
    EXPECT_EQ(report.targets[1].firstRun, Answer::Reached);
    EXPECT_TRUE(report.targets[0].expected);
    options.requireFirstRun = true;
    report = AnswerTargets({&night}, options);
    EXPECT_FALSE(report.targets[0].expected);
    EXPECT_TRUE(report.targets[1].expected);
    EXPECT_FALSE(report.Passed());
    options.requireFirstRun = false;
    const auto visited = Testing::ReplayPath({&night}, report.targets[0].path).nodes;
    EXPECT_NE(std::find(visited.begin(), visited.end(), "N01_again"), visited.end());

    options.replays = false;
    report = AnswerTargets({&night}, options);
    EXPECT_NE(report.targets[0].answer, Answer::Reached);
}

// The last night is played again after its settlement, and a continue on the way to it
// must not close the settlement in the reduced game (both have no executed key of their
// own): the door opened on the second pass is not refuted.
TEST(StoryTargetsReducedTests, SettlementsInACycleStayOpenInTheReducedGame) {
    const auto first =
        Testing::ParseStory(R"({"startNodeId": "N01_a", "nodes": [{"id": "N01_a", "text": "a"}]})");
    const auto last = Testing::ParseStory(R"({"startNodeId": "N02_open", "nodes": [
        {"id": "N02_open", "text": "o", "choices": [
            {"id": "knock", "text": "k", "next": "N02_walk",
             "requirements": [{"target": "flag:knocked", "operation": "not_exists"}],
             "effects": [{"target": "flag:knocked", "operation": "unlock"}]},
            {"id": "again", "text": "a", "next": "N02_back",
             "requirements": [{"target": "flag:knocked", "operation": "exists"},
                              {"target": "sanity", "operation": ">=", "value": "50"}]}]},
        {"id": "N02_walk", "text": "w", "next": "N02_end"},
        {"id": "N02_end", "text": "e"},
        {"id": "N02_back", "type": "ending", "text": "b"}]})");
    TargetOptions options;
    options.exhaustiveNights = 0;
    options.replays = false;
    options.maxStates = 1; // leaves it to the reduced game, which must not refute it
    options.goals = {*ParseTarget("node:2:N02_back")};
    auto report = AnswerTargets({&first, &last}, options);
    EXPECT_EQ(report.targets[0].answer, Answer::Unknown) << report.targets[0].reason;
    options.maxStates = 200'000;
    report = AnswerTargets({&first, &last}, options);
    EXPECT_EQ(report.targets[0].answer, Answer::Reached);
}
