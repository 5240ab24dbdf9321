/*
 * Checks how a night closes: which nodes end it, which kind of end it is, and how the game state
 * moves on afterwards. The tests work on states in memory and call the service's static functions
 * directly. The night moves on with an upgrade or without one, while an ending completes the whole
 * game.
 */
#include "Core/GameStateMarkers.h"
#include "Systems/EndOfNightService.h"

#include <gtest/gtest.h>

using namespace Quietwick;
using Quietwick::Systems::EndOfNightService;

TEST(EndOfNightService, TerminalNodesAreClassifiedAsTheGameScreenDoes) {
    Narrative::EventNode ordinary;
    Narrative::EventNode ending;
    ending.type = "Ending";
    Core::GameState state;
    EXPECT_EQ(EndOfNightService::Classify(state, ordinary), EndOfNightService::Kind::Settlement);
    EXPECT_EQ(EndOfNightService::Classify(state, ending), EndOfNightService::Kind::Ending);
    // The same two nodes are classified again with the replay flag set: only the ordinary one
    // changes its kind, so an ending takes precedence over a replay.
    state.flags.AddUnique(Core::GameStateMarkers::ChapterReplayFlag);
    EXPECT_EQ(EndOfNightService::Classify(state, ordinary), EndOfNightService::Kind::ReplayComplete);
    EXPECT_EQ(EndOfNightService::Classify(state, ending), EndOfNightService::Kind::Ending);

    // A node is terminal only when it has no next node and no choice is offered; either one keeps
    // the night going.
    Narrative::EventNode withNext;
    withNext.next = "N01_b";
    EXPECT_TRUE(EndOfNightService::IsTerminal(ordinary, 0));
    EXPECT_FALSE(EndOfNightService::IsTerminal(ordinary, 1));
    EXPECT_FALSE(EndOfNightService::IsTerminal(withNext, 0));
}

// One state runs through all the steps, so their order matters: pick, repeated pick, change,
// refused changes, then the last night.
TEST(EndOfNightService, AnUpgradeCompletesTheNightAndTheLastNightStaysTheLast) {
    Core::GameState state;
    state.currentNodeId = "N01_end";
    state.money = 50;
    const auto offer = EndOfNightService::Offer(state);
    ASSERT_EQ(offer.size(), 3u);
    EXPECT_EQ(offer[0].Id(), "camera");

    std::string error;
    // The 5 is the number of nights. Night 1 moves on to 2 here, while night 5 further down has
    // nowhere to go and stays 5.
    ASSERT_TRUE(EndOfNightService::TrySelectUpgrade(state, "camera", 5, error)) << error;
    EXPECT_TRUE(state.HasEquipment("camera"));
    EXPECT_TRUE(state.HasFlag("night1_complete"));
    EXPECT_EQ(state.currentNight, 2);
    EXPECT_EQ(state.currentNodeId, "");

    // A refused pick must not complete another night, so the night is still 2.
    EXPECT_FALSE(EndOfNightService::TrySelectUpgrade(state, "camera", 5, error));
    EXPECT_EQ(error, "设备已经拥有：监控摄像头");
    EXPECT_EQ(state.currentNight, 2);

    // Changed before the next night opens: the first pick goes back, the night stays done.
    const auto changeable = offer[1].Id();
    // The replacement comes from the offer drawn before the purchase, when the camera was not yet
    // owned.
    ASSERT_TRUE(EndOfNightService::TryChangeUpgrade(state, "camera", changeable, error)) << error;
    EXPECT_FALSE(state.HasEquipment("camera"));
    EXPECT_TRUE(state.HasEquipment(changeable));
    EXPECT_EQ(state.currentNight, 2);
    EXPECT_FALSE(EndOfNightService::TryChangeUpgrade(state, changeable, "no_such_piece", error));
    EXPECT_TRUE(state.HasEquipment(changeable)) << "a refused change keeps the pick";
    EXPECT_FALSE(EndOfNightService::TryChangeUpgrade(state, "camera", changeable, error)) << "not owned";

    state.currentNight = 5;
    EndOfNightService::CompleteWithoutUpgrade(state, 5);
    EXPECT_TRUE(state.HasFlag("night5_complete"));
    EXPECT_EQ(state.currentNight, 5);
}

// The replay was of night 2, yet finishing the ending leaves the state at night 5 with the game
// complete, the replay flag cleared and no current node.
TEST(EndOfNightService, AnEndingFinishesAReplayFirst) {
    Core::GameState state;
    state.currentNight = 2;
    state.currentNodeId = "N02_end";
    state.flags.AddUnique(Core::GameStateMarkers::ChapterReplayFlag);
    EndOfNightService::FinishEnding(state);
    EXPECT_FALSE(state.HasFlag(Core::GameStateMarkers::ChapterReplayFlag));
    EXPECT_TRUE(state.HasFlag("game_complete"));
    EXPECT_EQ(state.currentNight, 5);
    EXPECT_EQ(state.currentNodeId, "");
}
