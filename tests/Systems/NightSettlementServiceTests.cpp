/*
 * Pins the amounts, the report text and the once-per-night rule of NightSettlementService::Settle.
 * Settle changes the GameState it is given and leaves a settlement key for the night in
 * executedActions. A repeated call on the same night changes nothing in the state but still
 * returns the full report, so a screen can be shown again without paying twice.
 */
#include "Systems/NightSettlementService.h"

#include <gtest/gtest.h>

namespace Quietwick::Systems {
namespace {

using Core::GameState;

TEST(NightSettlementServiceTests, SettlesTheWorkedExample) {
    GameState state;
    state.currentNight = 2;
    state.money = 120;
    state.sanity = 80;
    state.anomaly = 10;
    state.unlockedClues = {"a", "b", "c"};
    auto result = NightSettlementService::Settle(state);
    EXPECT_TRUE(result.Applied());
    // Income is 50 without hot_food, so money goes 120 + 50 = 170 and sanity 80 + 5 = 85. The
    // three clues are counted in the report and do not change the income.
    EXPECT_EQ(result.BaseIncome(), 50);
    EXPECT_EQ(result.ClueCount(), 3);
    EXPECT_EQ(result.Summary(),
              "第 2 夜结束\n\n基础营业额  +50\n当前营业额  170\n精神值      85\n异常值      10\n"
              "本周目线索  3\n\n选择一项设备升级。");
    EXPECT_EQ(state.money, 170);
    EXPECT_EQ(state.sanity, 85);
    EXPECT_EQ(state.anomaly, 10);
    EXPECT_EQ(state.currentNight, 2);
    EXPECT_EQ(state.executedActions, std::vector<std::string>{"settlement:night:2"});
}

TEST(NightSettlementServiceTests, PaysEachNightOnceAndReportsAgain) {
    GameState state;
    state.currentNight = 4;
    state.money = 9980;
    state.sanity = 98;
    state.equipment = {"hot_food"};
    auto first = NightSettlementService::Settle(state);
    EXPECT_TRUE(first.Applied());
    // Owning hot_food lifts the income from 50 to 70. 9980 + 70 = 10050 is cut to 9999 and 98 + 5
    // = 103 is cut to 100, while BaseIncome keeps the uncut 70.
    EXPECT_EQ(first.BaseIncome(), 70);
    EXPECT_EQ(state.money, 9999);
    EXPECT_EQ(state.sanity, 100);

    auto second = NightSettlementService::Settle(state);
    EXPECT_FALSE(second.Applied());
    EXPECT_EQ(second.BaseIncome(), 70);
    EXPECT_EQ(state.money, 9999);
    EXPECT_EQ(state.sanity, 100);
    EXPECT_EQ(second.Summary(), first.Summary());
    EXPECT_EQ(state.executedActions.size(), 1u);

    // Another night number is a new settlement; hot food bought later counts from then on.
    state.currentNight = 5;
    state.equipment.Clear();
    state.money = 0;
    auto third = NightSettlementService::Settle(state);
    EXPECT_TRUE(third.Applied());
    EXPECT_EQ(third.BaseIncome(), 50);
    EXPECT_EQ(state.money, 50);
}

} // namespace
} // namespace Quietwick::Systems
