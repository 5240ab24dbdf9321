/*
 * Checks how a night closes: which nodes end it, how an upgrade moves the state on, and what an
 * ending leaves behind. Each test builds its own GameState. Steps within a test share it, so their
 * order matters.
 */
#include "EndOfNight.h"
#include "Systems/ChapterReplayService.h"

#include <gtest/gtest.h>

using namespace Quietwick;
using namespace Quietwick::Tools;

TEST(EndOfNightTests, TerminalNodesAreClassifiedAsTheGameScreenDoes) {
    Narrative::EventNode ordinary;
    Narrative::EventNode ending;
    ending.type = "Ending";
    Core::GameState state;
    EXPECT_EQ(EndOfNight::Classify(state, ordinary), EndOfNight::Kind::Settlement);
    EXPECT_EQ(EndOfNight::Classify(state, ending), EndOfNight::Kind::Ending);
    // The flag changes the result for the ordinary node only; the "Ending" type outranks it.
    state.flags.AddUnique(Systems::ChapterReplayService::ReplayFlag);
    EXPECT_EQ(EndOfNight::Classify(state, ordinary), EndOfNight::Kind::ReplayComplete);
    EXPECT_EQ(EndOfNight::Classify(state, ending), EndOfNight::Kind::Ending);

    Narrative::EventNode withNext;
    withNext.next = "N01_b";
    // A node is terminal only when it has no next and the count passed is 0.
    EXPECT_TRUE(EndOfNight::IsTerminal(ordinary, 0));
    EXPECT_FALSE(EndOfNight::IsTerminal(ordinary, 1));
    EXPECT_FALSE(EndOfNight::IsTerminal(withNext, 0));
}

TEST(EndOfNightTests, AnUpgradeCompletesTheNightAndTheLastNightStaysTheLast) {
    Core::GameState state;
    state.currentNodeId = "N01_end";
    state.money = 50;
    const auto offer = EndOfNight::Offer(state);
    ASSERT_EQ(offer.size(), 3u);
    EXPECT_EQ(offer[0].Id(), "camera");

    std::string error;
    ASSERT_TRUE(EndOfNight::TrySelectUpgrade(state, "camera", 5, error)) << error;
    EXPECT_TRUE(state.HasEquipment("camera"));
    EXPECT_TRUE(state.HasFlag("night1_complete"));
    EXPECT_EQ(state.currentNight, 2);
    EXPECT_EQ(state.currentNodeId, "");

    // A refused purchase must not advance the night, so it stays at 2.
    EXPECT_FALSE(EndOfNight::TrySelectUpgrade(state, "camera", 5, error));
    EXPECT_EQ(error, "设备已经拥有：监控摄像头");
    EXPECT_EQ(state.currentNight, 2);

    // Night 5 equals the limit passed in, so its flag is set but the number does not become 6;
    // earlier, night 1 became 2.
    state.currentNight = 5;
    EndOfNight::CompleteWithoutUpgrade(state, 5);
    EXPECT_TRUE(state.HasFlag("night5_complete"));
    EXPECT_EQ(state.currentNight, 5);
}

TEST(EndOfNightTests, AnEndingFinishesAReplayFirst) {
    Core::GameState state;
    state.currentNight = 2;
    state.currentNodeId = "N02_end";
    state.flags.AddUnique(Systems::ChapterReplayService::ReplayFlag);
    // The night goes from 2 straight to 5, and the replay flag is cleared.
    EndOfNight::FinishEnding(state);
    EXPECT_FALSE(state.HasFlag(Systems::ChapterReplayService::ReplayFlag));
    EXPECT_TRUE(state.HasFlag("game_complete"));
    EXPECT_EQ(state.currentNight, 5);
    EXPECT_EQ(state.currentNodeId, "");
}
