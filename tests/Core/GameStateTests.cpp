/*
 * Exercises GameState as open data whose fields are written directly, and the rules that bring it
 * back into order. Direct writes can leave out-of-range numbers, blanks and duplicates in place
 * until Normalize repairs them, whereas SetRelation and AddUnique apply their rules as they store.
 * Lookups compare ids exactly, so case and spaces count.
 */
#include "Core/GameState.h"

#include <gtest/gtest.h>

using Quietwick::Core::GameState;
using Quietwick::Core::RelationState;

TEST(GameState, NewStateHasDefaults) {
    GameState state;
    EXPECT_EQ(state.schemaVersion, 1);
    EXPECT_EQ(state.currentNight, 1);
    EXPECT_EQ(state.currentNodeId, "");
    EXPECT_EQ(state.money, 0);
    EXPECT_EQ(state.sanity, 100);
    EXPECT_EQ(state.anomaly, 0);
    EXPECT_TRUE(state.flags.empty() && state.equipment.empty() && state.unlockedClues.empty() &&
                state.unlockedEndings.empty() && state.executedActions.empty() && state.relations.empty());
    EXPECT_EQ(GameState::CurrentSchemaVersion, 1);
}

TEST(GameState, NormalizeClampsNumbers) {
    struct Case {
        int schemaVersion, night, money, sanity, anomaly;
        int wantSchema, wantNight, wantMoney, wantSanity, wantAnomaly;
    };
    // In the first row schema -3 and night 0 rise to 1, money -5 to 0, sanity 150 drops to 100 and
    // anomaly -1 becomes 0. Night has no upper limit here, as the largest int passes unchanged,
    // while money stops at 9999. The last row writes the smallest int as -2147483647 - 1, because
    // 2147483648 does not fit an int literal.
    const Case cases[] = {
        {-3, 0, -5, 150, -1, 1, 1, 0, 100, 0},
        {2, 9, 10000, -7, 101, 2, 9, 9999, 0, 100},
        {1, 2147483647, 2147483647, 50, 50, 1, 2147483647, 9999, 50, 50},
        {-2147483647 - 1, -2147483647 - 1, -2147483647 - 1, 0, 100, 1, 1, 0, 0, 100},
    };
    for (const auto& c : cases) {
        // Money differs from row to row, which is enough to identify the failing one.
        SCOPED_TRACE(testing::Message() << "money " << c.money);
        GameState state;
        state.schemaVersion = c.schemaVersion;
        state.currentNight = c.night;
        state.money = c.money;
        state.sanity = c.sanity;
        state.anomaly = c.anomaly;
        state.Normalize();
        EXPECT_EQ(state.schemaVersion, c.wantSchema);
        EXPECT_EQ(state.currentNight, c.wantNight);
        EXPECT_EQ(state.money, c.wantMoney);
        EXPECT_EQ(state.sanity, c.wantSanity);
        EXPECT_EQ(state.anomaly, c.wantAnomaly);
    }
}

TEST(GameState, NormalizeKeepsLastOccurrenceAndDropsBlanks) {
    GameState state;
    // The later a survives, so b moves to the front; the empty and the whitespace entries go.
    state.flags = {"a", "", "b", "a", "   "};
    // The ideographic space and the no-break space count as blank too, so an ASCII-only whitespace
    // test would not be enough.
    state.unlockedClues = {"\u3000", "x", "\u00a0", "y", "x"};
    state.executedActions = {"k", "K"};
    state.currentNodeId = "  ";
    state.Normalize();
    EXPECT_EQ(state.flags, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(state.unlockedClues, (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(state.executedActions, (std::vector<std::string>{"k", "K"})) << "comparison is case-sensitive";
    EXPECT_EQ(state.currentNodeId, "  ") << "a blank node id is left untouched";
}

TEST(GameState, NormalizeOnLongListsUsesTheSameRule) {
    GameState state;
    // Each id from f0 to f99 goes in twice, at i and at i + 100. Keeping the second hundred leaves
    // them in numeric order, with f0 first and f99 last.
    for (int i = 0; i < 200; ++i)
        state.flags.PushBack("f" + std::to_string(i % 100));
    state.flags.PushBack("");
    state.Normalize();
    ASSERT_EQ(state.flags.size(), 100u);
    EXPECT_EQ(state.flags.front(), "f0");
    EXPECT_EQ(state.flags.back(), "f99");
    auto copy = state;
    state.Normalize();
    EXPECT_EQ(state, copy) << "Normalize is idempotent";
}

TEST(GameState, NormalizeRelations) {
    GameState state;
    // Entries with blank ids drop out, 250 is clamped to 100 and -300 to -100, and the order of
    // the rest is kept.
    state.relations = {{"", 5}, {"g", 250}, {"h", -300}, {"\u3000", 1}};
    state.Normalize();
    EXPECT_EQ(state.relations, (std::vector<RelationState>{{"g", 100}, {"h", -100}}));

    // With a repeated id the first entry answers for it: GetRelation reads 1, and SetRelation
    // overwrites that entry and leaves the 2 behind it alone.
    state.relations = {{"g", 1}, {"g", 2}};
    state.Normalize();
    ASSERT_EQ(state.relations.size(), 2u) << "shared guest ids are neither merged nor removed";
    EXPECT_EQ(state.GetRelation("g"), 1);
    state.SetRelation("g", 7);
    EXPECT_EQ(state.relations[0].value, 7);
    EXPECT_EQ(state.relations[1].value, 2);
}

TEST(GameState, Relations) {
    GameState state;
    // An unknown id reads as 0, the same as a stored 0, so the value alone cannot tell the two
    // apart.
    EXPECT_EQ(state.GetRelation("unknown"), 0);
    EXPECT_EQ(state.GetRelation(""), 0);
    state.SetRelation("g", 300);
    EXPECT_EQ(state.relations, (std::vector<RelationState>{{"g", 100}}));
    // Blank ids are ignored without an error, so the list keeps its single entry.
    state.SetRelation("", 5);
    state.SetRelation("  ", 5);
    EXPECT_EQ(state.relations.size(), 1u);
    state.SetRelation(" h", -500);
    EXPECT_EQ(state.relations.back(), (RelationState{" h", -100})) << "the id is stored exactly as passed";
    EXPECT_EQ(state.GetRelation("h"), 0);
}

TEST(GameState, ListOperations) {
    Quietwick::Core::IdList list;
    // The result tells whether the list changed, so a duplicate or a blank gives false.
    EXPECT_TRUE(GameState::AddUnique(list, "a"));
    EXPECT_FALSE(GameState::AddUnique(list, "a"));
    EXPECT_FALSE(GameState::AddUnique(list, "   "));
    EXPECT_FALSE(GameState::AddUnique(list, ""));
    EXPECT_TRUE(GameState::AddUnique(list, " a"));
    EXPECT_EQ(list, (std::vector<std::string>{"a", " a"}));

    EXPECT_FALSE(GameState::RemoveValue(list, "b"));
    EXPECT_FALSE(GameState::RemoveValue(list, ""));
    EXPECT_EQ(list.size(), 2u);

    // Assignment lets the duplicate x in, which AddUnique would have refused.
    list = {"x", "y", "x"};
    EXPECT_TRUE(GameState::RemoveValue(list, "x"));
    EXPECT_EQ(list, (std::vector<std::string>{"y", "x"})) << "only the first equal element goes";
}

TEST(GameState, QueriesAreOrdinal) {
    GameState state;
    state.flags = {"a"};
    state.equipment = {"camera"};
    state.unlockedClues = {"c"};
    state.unlockedEndings = {"e"};
    state.executedActions = {"node:N01_a"};
    EXPECT_TRUE(state.HasFlag("a"));
    EXPECT_FALSE(state.HasFlag("A"));
    EXPECT_FALSE(state.HasFlag(""));
    EXPECT_FALSE(state.HasFlag(" a"));
    EXPECT_TRUE(state.HasEquipment("camera"));
    EXPECT_TRUE(state.HasClue("c"));
    EXPECT_TRUE(state.HasEnding("e"));
    EXPECT_TRUE(state.HasExecuted("node:N01_a"));
    EXPECT_FALSE(state.HasExecuted("node:n01_a"));
}
