/*
 * Checks which nights can be opened for a replay, what preparing one resets, and what finishing
 * one restores. The tests drive the service through a plain GameState, whose flags hold both the
 * progress and the marker of a running replay. Several of them compare whole states, so that an
 * unintended change to some other field fails as well.
 */
#include "Systems/ChapterReplayService.h"

#include <gtest/gtest.h>

namespace Quietwick::Systems {
namespace {

using Core::GameState;

TEST(ChapterReplayServiceTests, ChaptersOpenAfterThePreviousNightOrTheEnd) {
    GameState fresh;
    EXPECT_FALSE(ChapterReplayService::CanOpenChapter(nullptr, 1));
    EXPECT_FALSE(ChapterReplayService::CanOpenChapter(&fresh, 0));
    EXPECT_FALSE(ChapterReplayService::CanOpenChapter(&fresh, 6));
    EXPECT_TRUE(ChapterReplayService::CanOpenChapter(&fresh, 1));
    EXPECT_FALSE(ChapterReplayService::CanOpenChapter(&fresh, 4));

    GameState afterThree;
    // The flag of night 3 opens night 4 but not night 5, so the check looks at the night directly
    // before the wanted one.
    afterThree.flags = {"night3_complete"};
    EXPECT_TRUE(ChapterReplayService::CanOpenChapter(&afterThree, 4));
    EXPECT_FALSE(ChapterReplayService::CanOpenChapter(&afterThree, 5));
    GameState finished;
    finished.flags = {"game_complete"};
    for (int night = 1; night <= 5; ++night)
        EXPECT_TRUE(ChapterReplayService::CanOpenChapter(&finished, night)) << night;
}

TEST(ChapterReplayServiceTests, PrepareClearsOnlyTheNightsKeys) {
    GameState state;
    state.flags = {"game_complete"};
    state.currentNight = 5;
    state.currentNodeId = "N05_end";
    state.money = 300;
    state.sanity = 40;
    state.anomaly = 60;
    state.unlockedClues = {"clue"};
    // Replaying night 2 drops "node:N02_a" and the choice made there. The settlement entry stays
    // although it names night 2, and "node:n02_a" stays because the match is case-sensitive.
    state.relations = {{"lin_qing", 30}};
    state.executedActions = {"node:N01_a", "node:N02_a",         "choice:N02_a:N02_b:1",
                             "node:N03_a", "settlement:night:2", "node:n02_a"};
    GameState expected = state;
    // The old text shows that a success clears the message.
    std::string error = "stale";
    ASSERT_TRUE(ChapterReplayService::Prepare(&state, 2, error));
    EXPECT_EQ(error, "");
    expected.executedActions = {"node:N01_a", "node:N03_a", "settlement:night:2", "node:n02_a"};
    expected.currentNight = 2;
    expected.currentNodeId = "";
    expected.flags = {"game_complete", "chapter_replay_active"};
    EXPECT_EQ(state, expected);

    ASSERT_TRUE(ChapterReplayService::Prepare(&state, 3, error));
    // A second Prepare without a Finish in between must not add the replay marker twice.
    EXPECT_EQ(state.flags, (std::vector<std::string>{"game_complete", "chapter_replay_active"}));
    EXPECT_EQ(state.currentNight, 3);
    EXPECT_EQ(state.executedActions,
              (std::vector<std::string>{"node:N01_a", "settlement:night:2", "node:n02_a"}));
}

TEST(ChapterReplayServiceTests, PrepareRefusesALockedNightAndChangesNothing) {
    GameState state;
    state.flags = {"night1_complete"};
    state.executedActions = {"node:N04_a"};
    state.money = 12000; // not normalised, to show that a refusal does not even normalise
    const GameState before = state;
    // Night 4 exists but lacks the flag of night 3, while 0 and 6 lie outside the range 1 to 5;
    // all three get the same refusal.
    for (int night : {4, 0, 6}) {
        std::string error;
        EXPECT_FALSE(ChapterReplayService::Prepare(&state, night, error));
        EXPECT_EQ(error, "第 " + std::to_string(night) + " 夜尚未解锁。");
        EXPECT_EQ(state, before);
    }
    std::string error;
    EXPECT_FALSE(ChapterReplayService::Prepare(nullptr, 1, error));
    EXPECT_EQ(error, "第 1 夜尚未解锁。");
}

TEST(ChapterReplayServiceTests, FinishReturnsToTheFifthNight) {
    GameState state;
    state.flags = {"game_complete"};
    std::string error;
    ASSERT_TRUE(ChapterReplayService::Prepare(&state, 2, error));
    // Clues found during a replay are kept, unlike the position in the story, which is cleared.
    state.unlockedClues.PushBack("found_in_replay");
    state.currentNodeId = "N02_mid";
    ChapterReplayService::Finish(&state);
    EXPECT_EQ(state.currentNight, 5);
    EXPECT_EQ(state.currentNodeId, "");
    EXPECT_FALSE(state.HasFlag("chapter_replay_active"));
    EXPECT_TRUE(state.HasClue("found_in_replay"));
    // A null state has to be accepted without a crash.
    ChapterReplayService::Finish(nullptr);
}

} // namespace
} // namespace Quietwick::Systems
