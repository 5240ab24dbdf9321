/*
 * Runs EffectExecutor against small game states and checks both the returned error text and what
 * the state holds afterwards. RunCases carries the table rows for numbers, the current node,
 * relations and collections, giving each row its own default state. The tests at the end call
 * Execute or ExecuteAll directly, because they need a list of effects, a null argument or a look
 * at normalisation. Messages are compared as whole strings, so changing the wording in the
 * executor means changing it here as well.
 */
#include "Narrative/EffectExecutor.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Quietwick::Narrative;
using Quietwick::Core::GameState;

namespace {

// One table row. arrange and verify may both be null, in which case RunCases skips them and the
// row checks only the result.
struct Case {
    std::string name;
    std::function<void(GameState&)> arrange;
    // Rows spell this out as target, operation, value, in that order.
    EffectData effect;
    std::string error; // empty: success expected
    std::function<void(const GameState&)> verify;
};

// Each row starts from a new GameState, so rows can be added, removed or reordered without
// affecting one another.
void RunCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState state;
        if (c.arrange)
            c.arrange(state);
        auto result = EffectExecutor::Execute(&c.effect, &state);
        // Success and message are compared separately, so a success that still carries an error
        // text fails the row, as does a failure with no text.
        EXPECT_EQ(result.Success(), c.error.empty());
        EXPECT_EQ(result.Error(), c.error);
        // verify runs after failures too, which lets a row prove that a rejected effect changed
        // nothing.
        if (c.verify)
            c.verify(state);
    }
}

} // namespace

// Money stays within 0 to 9999: 9990 + 50 = 10040 is stored as 9999, and 10 - 50 = -40 as 0. The
// sum has to be formed in more than 32 bits, since 9999 + 2147483647 would overflow before the
// clamp could see it. Sanity stops at 100, anomaly at 0, and the night at 1 from below; from above
// the night is held at 2147483647.
TEST(EffectExecutor, NumbersAreClampedAfterWideSums) {
    // Spaces and letter case in the target, and case in the operation, do not matter, and the
    // value may have spaces around it. Messages still quote the text as written. The value is
    // parsed before the operation is looked at, so an effect with both wrong reports the value.
    RunCases({
        {"money add saturates",
         [](GameState& s) { s.money = 9990; },
         {"money", "add", "50"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.money, 9999); }},
        {"money add below zero",
         [](GameState& s) { s.money = 10; },
         {"money", "add", "-50"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.money, 0); }},
        {"huge operand",
         [](GameState& s) { s.money = 9999; },
         {"money", "add", "2147483647"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.money, 9999); }},
        {"sanity set",
         nullptr,
         {"sanity", "set", "150"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.sanity, 100); }},
        {"anomaly add",
         [](GameState& s) { s.anomaly = 3; },
         {" Anomaly ", "ADD", "-5"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.anomaly, 0); }},
        {"night set",
         nullptr,
         {"night", "set", "0"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.currentNight, 1); }},
        {"night add",
         [](GameState& s) { s.currentNight = 5; },
         {"currentNight", "add", "1"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.currentNight, 6); }},
        {"night add overflows 32 bits",
         [](GameState& s) { s.currentNight = 2147483647; },
         {"night", "add", "5"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.currentNight, 2147483647); }},
        {"value with spaces",
         nullptr,
         {"money", "add", "  7 "},
         "",
         [](const GameState& s) { EXPECT_EQ(s.money, 7); }},
        {"unsupported op keeps case",
         nullptr,
         {"money", "Remove", "1"},
         "数值效果不支持操作符：Remove",
         nullptr},
        {"bad value", nullptr, {"money", "add", "ten"}, "数值效果的值必须是整数：ten", nullptr},
        {"value before operation",
         nullptr,
         {"sanity", "bogus", " x "},
         "数值效果的值必须是整数： x ",
         nullptr},
    });
}

// Unlike numeric values, a node id is stored exactly as written, surrounding spaces included, and
// an empty one is accepted. Target and operation still ignore case.
TEST(EffectExecutor, CurrentNode) {
    RunCases({
        {"set keeps value as written",
         nullptr,
         {"progress.currentNodeId", "set", " N01_x "},
         "",
         [](const GameState& s) { EXPECT_EQ(s.currentNodeId, " N01_x "); }},
        {"short form", nullptr, {"CurrentNodeId", "Set", ""}, "", nullptr},
        {"only set", nullptr, {"currentNodeId", "add", "x"}, "currentNodeId 只支持 set 操作。", nullptr},
    });
}

// A relation that does not exist yet counts as 0, so adding 30 gives 30. Results stay within -100
// to 100: 100 - 250 = -150 becomes -100. The id may follow a colon or a dot and loses its spaces
// and capitals, so "Rain Coat" and "raincoat" are one entry. A refused operation must not leave an
// empty entry behind, which is why that row looks at the map itself.
TEST(EffectExecutor, Relations) {
    RunCases({
        {"creates entry",
         nullptr,
         {"relation:raincoat", "add", "30"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.GetRelation("raincoat"), 30); }},
        {"set clamps",
         nullptr,
         {"relation:raincoat", "set", "500"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.GetRelation("raincoat"), 100); }},
        {"add clamps",
         [](GameState& s) { s.SetRelation("raincoat", 100); },
         {"relation.raincoat", "add", "-250"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.GetRelation("raincoat"), -100); }},
        {"huge add",
         [](GameState& s) { s.SetRelation("raincoat", 50); },
         {"relation:raincoat", "add", "2147483647"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.GetRelation("raincoat"), 100); }},
        {"id is normalised",
         nullptr,
         {"Relation : Rain Coat", "add", "5"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.GetRelation("raincoat"), 5); }},
        {"bad operation",
         nullptr,
         {"relation:raincoat", "unlock", "1"},
         "关系效果不支持操作符：unlock",
         [](const GameState& s) { EXPECT_TRUE(s.relations.empty()); }},
        {"bad value first",
         nullptr,
         {"relation:raincoat", "unlock", "1.5"},
         "关系效果的值必须是整数：1.5",
         nullptr},
    });
}

// The item comes from one of two places. A scoped target such as flag:Met_Lin supplies it after
// the colon, lower-cased, and the value is ignored; a bare target such as flag takes it from the
// value, trimmed but with its case kept. The ideographic space U+3000 is trimmed like an ordinary
// one.
TEST(EffectExecutor, Collections) {
    using List = std::vector<std::string>;
    // A bare target without a value and a scoped one without an id are both reported as unknown
    // targets, so an empty item is never stored. Adding what is present and removing what is
    // absent both succeed without a change.
    RunCases({
        {"scoped id lower-cased",
         nullptr,
         {"flag:Met_Lin", "unlock", "ignored"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.flags, List{"met_lin"}); }},
        {"bare value trimmed, case kept",
         nullptr,
         {"flag", "add", "  Met_Lin\u3000"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.flags, List{"Met_Lin"}); }},
        {"equipment set",
         nullptr,
         {"equipment", "set", "radio"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.equipment, List{"radio"}); }},
        {"clues alias",
         nullptr,
         {"clues", "unlock", "wet_coins"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.unlockedClues, List{"wet_coins"}); }},
        {"ending scoped",
         nullptr,
         {"ending:good_morning_witness", "unlock", ""},
         "",
         [](const GameState& s) { EXPECT_EQ(s.unlockedEndings, List{"good_morning_witness"}); }},
        {"bare executed removes exact key",
         [](GameState& s) {
             // The two keys differ only in case, so this shows that removal compares exactly. The
             // next row is the counterpart: the scoped form looks for node:n01_a and leaves
             // node:N01_a in place.
             s.executedActions = {"node:N01_a", "node:n01_a"};
         },
         {"executed", "remove", "node:N01_a"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.executedActions, List{"node:n01_a"}); }},
        {"scoped executed lower-cases and misses",
         [](GameState& s) { s.executedActions = {"node:N01_a"}; },
         {"executed:node:N01_a", "remove", ""},
         "",
         [](const GameState& s) { EXPECT_EQ(s.executedActions, List{"node:N01_a"}); }},
        {"add present succeeds",
         [](GameState& s) { s.flags = {"a"}; },
         {"flag", "add", "a"},
         "",
         [](const GameState& s) { EXPECT_EQ(s.flags, List{"a"}); }},
        {"remove absent succeeds", nullptr, {"flag:x", "remove", ""}, "", nullptr},
        {"bare with empty value", nullptr, {"clue", "unlock", ""}, "未知效果目标：clue", nullptr},
        {"unknown target as written", nullptr, {" Guests:x", "add", "1"}, "未知效果目标： Guests:x", nullptr},
        {"scoped without id", nullptr, {"flag:", "add", "x"}, "未知效果目标：flag:", nullptr},
        {"unsupported op", nullptr, {"flag:x", "Toggle", ""}, "集合效果不支持操作符：Toggle", nullptr},
    });
}

TEST(EffectExecutor, ExecuteNormalisesFirst) {
    GameState state;
    state.money = -40;
    state.flags = {"a", "a", ""};
    // Adding 0 to sanity changes nothing by itself, so the corrected money and the cleaned flag
    // list can only come from normalisation.
    EffectData effect{"sanity", "add", "0"};
    ASSERT_TRUE(EffectExecutor::Execute(&effect, &state).Success());
    EXPECT_EQ(state.money, 0);
    EXPECT_EQ(state.flags, std::vector<std::string>{"a"});
}

// Effects run in list order and the first failure ends the run. The 10 already added stays, and
// the anomaly effect behind the failure is not reached.
TEST(EffectExecutor, ListStopsAtFirstFailureWithoutRollback) {
    GameState state;
    EffectList effects{EffectData{"money", "add", "10"}, EffectData{"sanity", "add", "x"},
                       EffectData{"anomaly", "add", "5"}};
    auto result = EffectExecutor::ExecuteAll(effects, state);
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.Error(), "数值效果的值必须是整数：x");
    EXPECT_EQ(state.money, 10);
    EXPECT_EQ(state.anomaly, 0);

    // A missing entry is noticed only when its turn comes, so the effect before it still counts:
    // 10 + 1 = 11.
    EffectList withMissing{EffectData{"money", "add", "1"}, std::nullopt};
    EXPECT_EQ(EffectExecutor::ExecuteAll(withMissing, state).Error(), "效果不能为空。");
    EXPECT_EQ(state.money, 11);
}

TEST(EffectExecutor, EmptyOrMissingListLeavesStateUntouched) {
    GameState state;
    // Deliberately out of range, because a normalising call would turn it into 0 and give itself
    // away.
    state.money = -5;
    EffectList empty;
    EXPECT_TRUE(EffectExecutor::ExecuteAll(&empty, &state).Success());
    EXPECT_TRUE(EffectExecutor::ExecuteAll(nullptr, &state).Success());
    EXPECT_EQ(state.money, -5) << "not even normalised";
    // The state is checked even when there is nothing to apply, so an empty list does not excuse a
    // null state.
    EXPECT_EQ(EffectExecutor::ExecuteAll(&empty, nullptr).Error(), "游戏状态不能为空。");
    EffectData effect;
    EXPECT_EQ(EffectExecutor::Execute(nullptr, &state).Error(), "效果不能为空。");
    EXPECT_EQ(EffectExecutor::Execute(&effect, nullptr).Error(), "游戏状态不能为空。");
}
