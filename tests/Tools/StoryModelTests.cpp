/*
 * Checks the model that turns parsed nights into a graph of vertices and edges, with requirements
 * as intervals of a variable's values and effects as changes to it. The first tests put a single
 * requirement or effect on a one-node night and read it back from vertex 0. The later ones build
 * whole nights and check what follows from the graph: how nights join, which vertices lie on a
 * cycle, which values can arrive at a place and whether a night can end at its choices. A model is
 * built from the addresses of its nights, so each test keeps them in locals that outlive it.
 */
#include "Explorer/StoryModel.h"
#include "ToolsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Quietwick;
using namespace Quietwick::Tools;
using Json = nlohmann::json;
using ModelTest = Quietwick::Tools::Test;

namespace {

// One night whose start node holds the requirement or effect under test.
Narrative::NarrativeDatabase NightWith(const Json& requirements, const Json& effects) {
    // The nesting of the braces matters: nlohmann::json reads a list of pairs that start with
    // strings as an object and other lists as arrays, so "nodes" becomes an array with one object.
    // Being the sole node, it is vertex 0 in the tests.
    const Json night = {
        {"startNodeId", "N01_a"},
        {"nodes", {{{"id", "N01_a"}, {"text", "a"}, {"requirements", requirements}, {"effects", effects}}}}};
    return Testing::ParseStory(night.dump());
}

// Both ends of a range belong to it, so {30, 9999} holds at 30 and at 9999.
std::vector<Interval> Holds(std::initializer_list<std::pair<std::int64_t, std::int64_t>> ranges) {
    std::vector<Interval> holds;
    for (auto [lowest, highest] : ranges)
        holds.push_back({lowest, highest});
    return holds;
}

} // namespace

// The model asks the game's evaluator, so every spelling the game accepts is read alike.
TEST(StoryModelTests, RequirementsBecomeTheValuesForWhichTheyHold) {
    struct Case {
        Json requirement;
        ModelTest::Kind kind;
        std::string variable;
        std::vector<Interval> holds;
    };
    // Each range is cut to what the variable can hold: money >= 30 becomes 30 to 9999, and a
    // relation below 0 becomes -100 to -1. An inequality leaves two pieces, so sanity != 50 gives
    // 0 to 49 and 51 to 100. Clues, flags and equipment count as 0 or 1, and a missing operation
    // on equipment means that it must be present. The name of a relation is lowered to "courier",
    // while the flag "Met" keeps its capital.
    const Case cases[] = {
        {{{"target", "money"}, {"operation", ">="}, {"value", "30"}},
         ModelTest::Kind::Compare,
         "money",
         Holds({{30, 9999}})},
        {{{"target", "Relation : Courier"}, {"operation", "less"}, {"value", "0"}},
         ModelTest::Kind::Compare,
         "relation:courier",
         Holds({{-100, -1}})},
        {{{"target", "sanity"}, {"operation", "!="}, {"value", "50"}},
         ModelTest::Kind::Compare,
         "sanity",
         Holds({{0, 49}, {51, 100}})},
        {{{"target", "night"}, {"operation", "<="}, {"value", "2"}},
         ModelTest::Kind::Compare,
         "night",
         Holds({{1, 2}})},
        {{{"target", "clue:old_receipt"}, {"operation", "exists"}},
         ModelTest::Kind::Compare,
         "clue:old_receipt",
         Holds({{1, 1}})},
        {{{"target", "flags"}, {"operation", "not_exists"}, {"value", "Met"}},
         ModelTest::Kind::Compare,
         "flag:Met",
         Holds({{0, 0}})},
        {{{"target", "equipment:camera"}}, ModelTest::Kind::Compare, "equipment:camera", Holds({{1, 1}})},
        {{{"target", "money"}, {"operation", ">"}, {"value", "99999"}}, ModelTest::Kind::Never, "", {}},
        {{{"target", "anomaly"}, {"operation", ">="}, {"value", "-5"}}, ModelTest::Kind::Always, "", {}},
        {{{"target", "mony"}, {"operation", "=="}, {"value", "1"}}, ModelTest::Kind::Failing, "", {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.requirement.dump());
        const auto night = NightWith(Json::array({test.requirement}), Json::array());
        const StoryModel model({&night});
        // at(0) throws if the model has dropped the requirement, where an index would read past
        // the end of an empty list.
        const auto& modelled = model.Vertices()[0].entry.tests.at(0);
        EXPECT_EQ(modelled.kind, test.kind);
        // The other kinds are tied to no variable: "money > 99999" lies wholly above the range and
        // "anomaly >= -5" wholly covers it, so there is neither a name nor an interval to compare.
        if (test.kind == ModelTest::Kind::Compare) {
            EXPECT_EQ(model.Variables()[modelled.variable].Name(), test.variable);
            EXPECT_EQ(modelled.holds, test.holds);
        }
        // A vertex is closed when its requirement can never pass. One that fails to evaluate
        // counts the same way, while one that always holds leaves the vertex open.
        EXPECT_EQ(model.Vertices()[0].entry.closed,
                  test.kind == ModelTest::Kind::Never || test.kind == ModelTest::Kind::Failing);
    }
    const auto failing = NightWith(Json::array({{{"target", "mony"}, {"value", "1"}}}), Json::array());
    EXPECT_EQ(StoryModel({&failing}).Vertices()[0].entry.tests[0].error, "未知条件目标：mony");
}

TEST(StoryModelTests, EffectsBecomeAmountsAndValues) {
    struct Case {
        Json effect;
        Change::Kind kind;
        std::string variable;
        std::int64_t low, high;
    };
    // An effect without an operation adds its value; "set", "unlock" and "remove" fix the
    // variable, the last two at 1 and 0. Low and high are equal in these rows because each effect
    // has a single amount. For night the change is Any, and its two zeros are placeholders that
    // are not compared.
    const Case cases[] = {
        {{{"target", "sanity"}, {"value", "-10"}}, Change::Kind::Add, "sanity", -10, -10},
        {{{"target", "money"}, {"operation", "set"}, {"value", "7"}}, Change::Kind::Set, "money", 7, 7},
        {{{"target", "relation.raincoat"}, {"value", "5"}}, Change::Kind::Add, "relation:raincoat", 5, 5},
        // A sum past the end is clamped there, whatever the value was.
        {{{"target", "money"}, {"value", "2147483647"}}, Change::Kind::Set, "money", 9999, 9999},
        {{{"target", "clue:old_receipt"}, {"operation", "unlock"}},
         Change::Kind::Set,
         "clue:old_receipt",
         1,
         1},
        {{{"target", "flag"}, {"operation", "remove"}, {"value", " met "}},
         Change::Kind::Set,
         "flag:met",
         0,
         0},
        {{{"target", "night"}, {"value", "1"}}, Change::Kind::Any, "night", 0, 0},
        {{{"target", "monye"}, {"value", "1"}}, Change::Kind::Failing, "", 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.effect.dump());
        const auto night = NightWith(Json::array(), Json::array({test.effect}));
        const StoryModel model({&night});
        const auto& changes = model.Vertices()[0].entry.changes;
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].kind, test.kind);
        if (test.kind == Change::Kind::Failing) {
            EXPECT_EQ(changes[0].error, "未知效果目标：monye");
            // A failing change names no variable, so the lookup below must not be reached with it.
            continue;
        }
        EXPECT_EQ(model.Variables()[changes[0].variable].Name(), test.variable);
        if (test.kind != Change::Kind::Any) {
            EXPECT_EQ(changes[0].low, test.low);
            EXPECT_EQ(changes[0].high, test.high);
        }
        // Of these rows just the one that targets night may set this, so an effect on money or a
        // flag must leave it false.
        EXPECT_EQ(model.NightsMove(), test.variable == "night");
    }
}

// Nights are joined by their settlements; the last night leads to its own start only
// when it can end without an ending, since only then is it played again.
TEST(StoryModelTests, SettlementsJoinTheNightsAndOnlyASettledLastNightCycles) {
    // Builds a night of two nodes, the start leading to the end. With a false second argument the
    // end node has no type, so the night is settled there instead of finishing the game.
    auto night = [](const std::string& marker, bool endsInAnEnding) {
        Json last = {{"id", marker + "end"}, {"text", "e"}};
        if (endsInAnEnding)
            last["type"] = "ending";
        return Testing::ParseStory(
            Json{{"startNodeId", marker + "a"},
                 {"nodes", {{{"id", marker + "a"}, {"text", "a"}, {"next", marker + "end"}}, last}}}
                .dump());
    };
    for (bool endsInAnEnding : {true, false}) {
        SCOPED_TRACE(endsInAnEnding ? "the last night ends in an ending" : "the last night is settled");
        const auto first = night("N01_", false);
        const auto second = night("N02_", endsInAnEnding);
        const StoryModel model({&first, &second});
        std::vector<std::pair<std::size_t, std::size_t>> settlements;
        for (const auto& edge : model.Edges())
            if (edge.kind == Edge::Kind::Settlement)
                settlements.emplace_back(edge.from, edge.to);
        // Vertices are numbered through the nights in turn: 0 and 1 are the first night, 2 and 3
        // the second. The first night's end (1) always settles into the second's start (2); a
        // settled second night adds the edge from 3 back to 2.
        std::vector<std::pair<std::size_t, std::size_t>> expected{{1, 2}};
        if (!endsInAnEnding)
            expected.emplace_back(3, 2);
        EXPECT_EQ(settlements, expected);
        // The edge from 3 to 2 closes a loop with the edge from 2 to 3, so that component becomes
        // cyclic. Nothing leads back to vertex 0, so the first night stays outside any cycle in
        // both rounds.
        EXPECT_EQ(model.IsCyclic(model.Vertices()[2].component), !endsInAnEnding);
        EXPECT_EQ(model.IsCyclic(model.Vertices()[0].component), false);
    }
}

// What can hold at each place along some path, each variable on its own, with the
// requirements on the way applied: exclusive branches do not add up, a choice whose
// requirement cannot hold leads nowhere.
TEST(StoryModelTests, ForwardBoundsFollowPathsAndRequirements) {
    const auto night = Testing::ParseStory(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "choices": [
            {"id": "help", "text": "h", "next": "N01_b", "effects": [{"target": "relation:courier", "value": "10"}]},
            {"id": "snub", "text": "s", "next": "N01_b", "effects": [{"target": "relation:courier", "value": "-5"}]}]},
        {"id": "N01_b", "text": "b", "choices": [
            {"id": "chat", "text": "c", "next": "N01_c", "effects": [{"target": "relation:courier", "value": "10"}],
             "requirements": [{"target": "relation:courier", "operation": ">=", "value": "10"}]},
            {"id": "go", "text": "g", "next": "N01_c"},
            {"id": "vault", "text": "v", "next": "N01_vault",
             "requirements": [{"target": "relation:courier", "operation": ">=", "value": "30"}]}]},
        {"id": "N01_c", "text": "c", "type": "ending"},
        {"id": "N01_vault", "text": "v", "type": "ending"}]})");
    const StoryModel model({&night});
    const std::size_t courier = *model.FindVariable(VariableKind::Relation, "courier");
    // The relation starts at 0; "help" makes it 10 and "snub" makes it -5, and the two meet as the
    // interval -5 to 10. Adding both up would give 5, which no path produces.
    EXPECT_EQ(model.Forward()[*model.VertexOf(0, "N01_b")].values[courier], (Interval{-5, 10}));
    // "chat" lets through only the value 10 and raises it to 20, while "go" passes -5 to 10
    // unchanged. Joined, they span -5 to 20.
    EXPECT_EQ(model.Forward()[*model.VertexOf(0, "N01_c")].values[courier], (Interval{-5, 20}));
    // At N01_b the relation is at most 10, so the 30 that "vault" asks for cannot be met and no
    // path enters its target.
    EXPECT_FALSE(model.Forward()[*model.VertexOf(0, "N01_vault")].reachable);
    // Money has no id to look up, so its kind serves directly as the index into the values. This
    // holds only while the model's variables for such kinds keep the order of the enum.
    const std::size_t money = static_cast<std::size_t>(VariableKind::Money);
    EXPECT_EQ(model.Forward()[*model.VertexOf(0, "N01_c")].values[money], Interval::Point(0));
}

// A node with choices and a blank next ends the night only when some values leave every
// choice out: complementary requirements never do.
TEST(StoryModelTests, ANightEndsAtChoicesOnlyWhenAllCanBeWithheld) {
    // N01_a is vertex 0 and has no next, so only its choices decide the result. N01_b is there as
    // the target they all name.
    auto mayEnd = [](const std::string& choices) {
        const auto night = Testing::ParseStory(R"({"startNodeId": "N01_a", "nodes": [
            {"id": "N01_a", "text": "a", "choices": [)" +
                                               choices + R"(]}, {"id": "N01_b", "text": "b"}]})");
        return StoryModel({&night}).Vertices()[0].mayEnd;
    };
    const std::string calm = R"({"id": "c", "text": "c", "next": "N01_b",
        "requirements": [{"target": "sanity", "operation": ">=", "value": "30"}]})";
    const std::string shaken = R"({"id": "s", "text": "s", "next": "N01_b",
        "requirements": [{"target": "sanity", "operation": "<", "value": "30"}]})";
    const std::string flagged = R"({"id": "f", "text": "f", "next": "N01_b",
        "requirements": [{"target": "flag:x", "operation": "exists"}]})";
    const std::string open = R"({"id": "o", "text": "o", "next": "N01_b"})";
    // "calm" covers sanity from 30 up and "shaken" everything below, so one of them is open at any
    // value.
    EXPECT_FALSE(mayEnd(calm + "," + shaken));
    // The two requirements are about different variables: with sanity at 10 and flag x not set,
    // both choices are withheld and the night ends there.
    EXPECT_TRUE(mayEnd(calm + "," + flagged));
    // "open" has no requirement, so it is offered even when "calm" is withheld.
    EXPECT_FALSE(mayEnd(calm + "," + open));
}
