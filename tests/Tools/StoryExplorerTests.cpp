/*
 * Checks the exhaustive story search: what it reports as reached, unreached, stuck or failing, and
 * that its shortcuts leave the answers alone. Nights are parsed into databases and handed to
 * ExploreStory as pointers in playing order, so the databases have to outlive the search. Some of
 * the paths in the report are then replayed, which shows that a found playthrough really leads to
 * its ending. The later tests compare whole reports, with a reduction switched off, and expect
 * equal answers from more states.
 */
#include "Common/ArchiveIds.h"
#include "Explorer/StoryExplorer.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/EndOfNightService.h"
#include "ToolsTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

using namespace Quietwick;
using namespace Quietwick::Tools;

namespace {

// The id has to be in the list, as the search result is dereferenced directly. Goals that were not
// reached are listed too, with reached false. The reference points into the vector, so the report
// has to outlive it.
const ExploreReport::Goal& Find(const std::vector<ExploreReport::Goal>& goals, const std::string& id) {
    return *std::find_if(goals.begin(), goals.end(), [&](const auto& goal) { return goal.id == id; });
}

class StoryExplorerTests : public ::testing::Test {
protected:
    // Pointers are taken only after both databases are in place: a push_back can move the elements
    // of the vector and leave earlier pointers dangling.
    void SetUp() override {
        _databases.push_back(Testing::ParseStory(Testing::ReadFixture("explore/night1.json")));
        _databases.push_back(Testing::ParseStory(Testing::ReadFixture("explore/night2.json")));
        for (const auto& database : _databases)
            _nights.push_back(&database);
    }

    // Plays the path over the same nights and returns the state at its end, so an ending is
    // checked apart from the report's own claim.
    Core::GameState Replay(const StoryPath& path) const { return Testing::ReplayPath(_nights, path).state; }

    // Owns the nights that _nights points to, so it must not grow once SetUp is done.
    std::vector<Narrative::NarrativeDatabase> _databases;
    std::vector<const Narrative::NarrativeDatabase*> _nights;
};

} // namespace

TEST_F(StoryExplorerTests, ReportsEndingsWithShortestPathsThatARealSessionReplays) {
    const auto report = ExploreStory(_nights);
    ASSERT_TRUE(report.complete);

    const auto& good = Find(report.endings, "good_morning_witness");
    ASSERT_TRUE(good.reached);
    // The witness needs the footprints of night 1; counting is the shortest way on.
    ASSERT_EQ(good.path.size(), 2u);
    EXPECT_EQ(good.path[0].night, 1);
    EXPECT_EQ(good.path[0].choices, (std::vector<std::string>{"look", "count"}));
    ASSERT_TRUE(good.path[0].upgrade);
    EXPECT_EQ(good.path[1].night, 2);
    EXPECT_EQ(good.path[1].choices, std::vector<std::string>{"witness"});
    EXPECT_TRUE(Replay(good.path).HasEnding("good_morning_witness"));

    const auto& bad = Find(report.endings, "bad_next_clerk");
    ASSERT_TRUE(bad.reached);
    EXPECT_EQ(bad.path.back().choices, std::vector<std::string>{"lock"});
    EXPECT_TRUE(Replay(bad.path).HasEnding("bad_next_clerk"));

    EXPECT_FALSE(Find(report.endings, "unknown_off_map").reached);
    EXPECT_FALSE(Find(report.endings, "hidden_true_last_guest").reached);
    EXPECT_TRUE(Find(report.clues, "one_way_footprints").reached);
    EXPECT_FALSE(Find(report.clues, "old_receipt").reached);
    EXPECT_FALSE(report.Passed());

    ASSERT_EQ(report.endingNodes.size(), 2u);
    EXPECT_EQ(report.endingNodes[0].nodeId, "N02_good");
}

TEST_F(StoryExplorerTests, ReportsUnreachedNodesDeadEndsFailuresAndMeters) {
    const auto report = ExploreStory(_nights);

    ASSERT_EQ(report.unreachedNodes.size(), 1u);
    EXPECT_EQ(report.unreachedNodes[0].nodeId, "N01_dream");

    // The door offers a choice that needs a doorbell, and a node with choices never continues.
    ASSERT_EQ(report.deadEnds.size(), 1u);
    EXPECT_EQ(report.deadEnds[0].nodeId, "N01_door");
    EXPECT_EQ(report.deadEnds[0].error, "当前节点需要玩家选择。");
    EXPECT_EQ(FormatPath(report.deadEnds[0].path), "night 1: look door");

    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].nodeId, "N01_shelf");
    EXPECT_EQ(report.failures[0].action, "choose typo");
    EXPECT_EQ(report.failures[0].error, "未知效果目标：monye");
    // The path ends at the node where the failure happened. The choice that failed is given by the
    // action alone, so typo is not in it.
    EXPECT_EQ(FormatPath(report.failures[0].path), "night 1: look");

    // Resting earns 20 and the settlement 50; the footprints cost 10 sanity, night 2 adds anomaly.
    EXPECT_EQ(report.money.lowest, 0);
    EXPECT_EQ(report.money.highest, 70);
    EXPECT_EQ(report.sanity.lowest, 90);
    EXPECT_EQ(report.sanity.highest, 100);
    EXPECT_EQ(report.anomaly.highest, 10);
}

TEST_F(StoryExplorerTests, CoverageOrderFindsTheSameAndALimitMakesTheRunIncomplete) {
    ExploreOptions coverage;
    coverage.order = ExploreOrder::Coverage;
    const auto covered = ExploreStory(_nights, coverage);
    const auto breadth = ExploreStory(_nights);
    // A complete search visits the same set of states in whichever order it goes, so the counts
    // have to match.
    EXPECT_EQ(covered.states, breadth.states);
    for (std::size_t i = 0; i < breadth.endings.size(); ++i)
        EXPECT_EQ(covered.endings[i].reached, breadth.endings[i].reached);
    // Replaying accepts any valid path, so this order is not held to the shortest one.
    EXPECT_TRUE(Replay(Find(covered.endings, "good_morning_witness").path).HasEnding("good_morning_witness"));

    ExploreOptions limited;
    limited.maxStates = 3;
    const auto cut = ExploreStory(_nights, limited);
    EXPECT_FALSE(cut.complete);
    EXPECT_EQ(cut.states, 3u);
    // What was not reached is unknown, so only failures found would fail the run.
    EXPECT_TRUE(cut.Passed());
}

TEST(StoryExplorerMergeTests, StatesThatDifferOnlyInWhatNothingReadsAreExploredOnce) {
    // Night 1 sets flag x or unlocks a clue; night 2 tests the flag named by testedFlag.
    auto states = [](const std::string& testedFlag) {
        // A braced list becomes a JSON object when every element is a pair that starts with a
        // string, and an array otherwise; the depth of the braces therefore decides the shape.
        nlohmann::json first = {
            {"startNodeId", "N01_a"},
            {"nodes",
             {{{"id", "N01_a"},
               {"text", "a"},
               {"choices",
                {{{"id", "x"}, {"text", "x"}, {"next", "N01_b"}, {"effects", {{{"target", "flag:x"}}}}},
                 {{"id", "y"},
                  {"text", "y"},
                  {"next", "N01_b"},
                  {"effects", {{{"target", "clue:old_receipt"}}}}}}}},
              {{"id", "N01_b"}, {"text", "b"}}}}};
        // The choice on has no requirement, so night 2 can be finished whether or not the flag is
        // set.
        nlohmann::json second = {
            {"startNodeId", "N02_a"},
            {"nodes",
             {{{"id", "N02_a"},
               {"text", "a"},
               {"choices",
                {{{"id", "seen"},
                  {"text", "seen"},
                  {"next", "N02_b"},
                  {"requirements", {{{"target", "flag:" + testedFlag}, {"operation", "exists"}}}}},
                 {{"id", "on"}, {"text", "on"}, {"next", "N02_b"}}}}},
              {{"id", "N02_b"}, {"type", "ending"}, {"text", "b"}}}}};
        auto night1 = Testing::ParseStory(first.dump());
        auto night2 = Testing::ParseStory(second.dump());
        const auto report = ExploreStory({&night1, &night2});
        // The clue is recorded as reached even though no requirement reads it: merging states must
        // not lose a goal.
        EXPECT_TRUE(Find(report.clues, "old_receipt").reached);
        return report.states;
    };
    // With never_set nothing reads flag x or the clue, so the two branches of night 1 count as one
    // state from N01_b on. With x the requirement can tell them apart, so they stay separate and
    // the count is higher.
    EXPECT_LT(states("never_set"), states("x"));
}

TEST(StoryExplorerPassTests, AGameThatReachesEveryEndingAndClueFromTheArchivePasses) {
    nlohmann::json effects = nlohmann::json::array();
    for (auto clue : ArchiveIds::Clues())
        effects.push_back({{"target", "clue:" + std::string(clue)}, {"operation", "unlock"}});
    nlohmann::json choices = nlohmann::json::array();
    // The opening node unlocks every clue on entry, so each path holds them all before the first
    // choice.
    nlohmann::json nodes = {{{"id", "N01_open"}, {"text", "open"}, {"effects", effects}}};
    for (auto ending : ArchiveIds::Endings()) {
        const std::string id = "N01_" + std::string(ending);
        choices.push_back({{"id", std::string(ending)}, {"text", "go"}, {"next", id}});
        nodes.push_back(
            {{"id", id},
             {"type", "ending"},
             {"speaker", "结局：" + std::string(ending)},
             {"effects", {{{"target", "ending:" + std::string(ending)}, {"operation", "unlock"}}}}});
    }
    // Added after the loop, because the assignment copies the list and later entries would not
    // reach the node.
    nodes[0]["choices"] = choices;
    auto database = Testing::ParseStory(nlohmann::json{{"startNodeId", "N01_open"}, {"nodes", nodes}}.dump());
    const auto report = ExploreStory({&database});
    EXPECT_TRUE(report.complete);
    EXPECT_TRUE(report.Passed());
    EXPECT_EQ(report.states, 1 + ArchiveIds::Endings().size()); // the start, then each ending
}

TEST(StoryExplorerStartTests, ANightThatCannotStartIsAFailureWithThePathToIt) {
    auto first = Testing::ParseStory(R"({"startNodeId": "N01_a", "nodes": [{"id": "N01_a", "text": "a"}]})");
    // Night 1 has no effect that lowers sanity, so the entry requirement of below 10 is not met
    // and night 2 cannot open.
    auto second = Testing::ParseStory(R"({"startNodeId": "N02_a", "nodes": [{"id": "N02_a", "text": "a",
        "requirements": [{"target": "sanity", "operation": "<", "value": "10"}]}]})");
    const auto report = ExploreStory({&first, &second});
    ASSERT_FALSE(report.failures.empty());
    const auto& failure = report.failures.front();
    EXPECT_EQ(failure.night, 2);
    EXPECT_EQ(failure.action, "start");
    EXPECT_EQ(failure.error, "剧情会话启动失败：节点进入条件不满足：N02_a");
    // The path has an entry for night 2 although it never started, so the failure shows where it
    // happened.
    ASSERT_EQ(failure.path.size(), 2u);
    EXPECT_TRUE(failure.path[0].upgrade.has_value());
    EXPECT_EQ(failure.path[1].night, 2);
    EXPECT_FALSE(report.Passed());
}

namespace {

// Everything a run answers, to compare runs with and without a reduction.
struct Answers {
    // Sets drop order and repeats. State counts, paths and meters are left out, so two runs are
    // equal when they reach and report the same things.
    std::set<std::string> reached, unreached, endings, clues, problems;
    friend bool operator==(const Answers&, const Answers&) = default;
};

Answers AnswersOf(const ExploreReport& report) {
    Answers answers;
    for (const auto& place : report.reachedNodes)
        answers.reached.insert(std::to_string(place.night) + ":" + place.nodeId);
    for (const auto& place : report.unreachedNodes)
        answers.unreached.insert(std::to_string(place.night) + ":" + place.nodeId);
    for (const auto& goal : report.endings)
        if (goal.reached)
            answers.endings.insert(goal.id);
    for (const auto& goal : report.clues)
        if (goal.reached)
            answers.clues.insert(goal.id);
    for (const auto* list : {&report.deadEnds, &report.failures})
        for (const auto& problem : *list)
            answers.problems.insert(problem.nodeId + " " + problem.action + " " + problem.error);
    return answers;
}

std::vector<Narrative::NarrativeDatabase> Fixture(const std::string& folder, int nights) {
    std::vector<Narrative::NarrativeDatabase> databases;
    for (int night = 1; night <= nights; ++night)
        databases.push_back(
            Testing::ParseStory(Testing::ReadFile(folder + "/night" + std::to_string(night) + ".json")));
    return databases;
}

} // namespace

// Merging states that no later step can tell apart, and sharing one node index per night,
// change what a complete run finds in no way, only how many states it takes.
TEST(StoryExplorerReductionTests, EachReductionChangesNoAnswer) {
    struct Game {
        std::string name;
        std::vector<Narrative::NarrativeDatabase> databases;
        // How many of the databases the search is to play, which can be fewer than are loaded: the
        // shipped game loads five and plays one.
        std::size_t nights;
    };
    std::vector<Game> games;
    games.push_back({"explore fixture", Fixture(Testing::FixturePath("explore"), 2), 2});
    games.push_back({"targets fixture", Fixture(Testing::FixturePath("targets"), 2), 2});
    games.push_back(
        {"shipped night 1", Fixture(std::string(QUIETWICK_FIXTURES_DIR) + "/../../assets/narrative", 5), 1});
    std::size_t reduced = 0, unsaturated = 0, undropped = 0;
    for (const auto& game : games) {
        SCOPED_TRACE(game.name);
        std::vector<const Narrative::NarrativeDatabase*> nights;
        for (const auto& database : game.databases)
            nights.push_back(&database);
        ExploreOptions options;
        options.order = ExploreOrder::BreadthFirst;
        options.nights = game.nights;
        options.threads = 4;
        const auto all = ExploreStory(nights, options);
        // Equal answers are expected only of complete runs; one cut short could differ by what it
        // happened to visit.
        ASSERT_TRUE(all.complete);
        reduced += all.states;
        // Round 0 turns off dropUnread and leaves saturate as it was, round 1 the reverse. Each
        // run starts from a fresh copy of the options, so one reduction is off at a time.
        for (int off = 0; off < 2; ++off) {
            SCOPED_TRACE(off);
            ExploreOptions without = options;
            (off == 0 ? without.dropUnread : without.saturate) = false;
            const auto report = ExploreStory(nights, without);
            EXPECT_EQ(AnswersOf(report), AnswersOf(all));
            (off == 0 ? undropped : unsaturated) += report.states;
        }
    }
    // The totals are compared, not the games one by one, so a game in which one reduction saves
    // nothing does not fail the test.
    EXPECT_LT(reduced, undropped);
    EXPECT_LT(reduced, unsaturated);
}

// The last night is played again after its settlement, so its executed keys must stay
// (the replay finds the door knocked on); when it can only end in an ending they are
// dropped as it goes, and fewer states answer the same.
TEST(StoryExplorerReductionTests, TheLastNightKeepsItsKeysOnlyWhenItIsPlayedAgain) {
    const auto first =
        Testing::ParseStory(R"({"startNodeId": "N01_a", "nodes": [{"id": "N01_a", "text": "a"}]})");
    auto last = [](bool settled) {
        nlohmann::json end = {{"id", "N02_end"}, {"text", "e"}};
        if (!settled)
            end["type"] = "ending";
        // On a first visit the flag is unset, so knock is the only open choice. It sets the flag
        // and leads through the hall to the end. When the night is played again only the choice
        // again is open, and that leads to the ending.
        return Testing::ParseStory(nlohmann::json{
            {"startNodeId", "N02_open"},
            {"nodes",
             {{{"id", "N02_open"},
               {"text", "o"},
               {"choices",
                {{{"id", "knock"},
                  {"text", "k"},
                  {"next", "N02_hall"},
                  {"requirements", {{{"target", "flag:knocked"}, {"operation", "not_exists"}}}},
                  {"effects", {{{"target", "flag:knocked"}, {"operation", "unlock"}}}}},
                 {{"id", "again"},
                  {"text", "a"},
                  {"next", "N02_back"},
                  {"requirements", {{{"target", "flag:knocked"}, {"operation", "exists"}}}}}}}},
              {{"id", "N02_hall"},
               {"text", "h"},
               {"choices",
                {{{"id", "left"}, {"text", "l"}, {"next", "N02_end"}},
                 {{"id", "right"}, {"text", "r"}, {"next", "N02_end"}}}}},
              end,
              {{"id", "N02_back"},
               {"type", "ending"},
               {"text", "b"},
               {"effects", {{{"target", "ending:bad_next_clerk"}, {"operation", "unlock"}}}}}}}}
                                       .dump());
    };
    for (bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "the last night is played again" : "the last night ends in an ending");
        const auto second = last(settled);
        ExploreOptions options;
        options.order = ExploreOrder::BreadthFirst;
        const auto report = ExploreStory({&first, &second}, options);
        ExploreOptions keeping = options;
        keeping.dropUnread = false;
        const auto kept = ExploreStory({&first, &second}, keeping);
        EXPECT_EQ(AnswersOf(report), AnswersOf(kept));
        const auto& back = Find(report.endings, "bad_next_clerk");
        // The ending needs the flag from an earlier visit, so it is reached just when the night is
        // replayed.
        EXPECT_EQ(back.reached, settled);
        if (settled) {
            // Night 1, night 2 and night 2 again make three entries, and the last one takes the
            // choice that was closed the time before.
            ASSERT_EQ(back.path.size(), 3u);
            EXPECT_EQ(back.path[1].night, 2);
            EXPECT_EQ(back.path[2].night, 2);
            EXPECT_EQ(back.path[2].choices, std::vector<std::string>{"again"});
        } else {
            // Left and right lead to the same node and differ only in the key they leave behind.
            // Once keys are dropped the two states become one.
            EXPECT_LT(report.states, kept.states);
        }
    }
}
