/*
 * Checks the exact spelling of the flags and keys that GameStateMarkers builds, first as returned
 * values, then as text written into a buffer the caller owns. A node or choice key has to come out
 * with the same layout whichever way it is made.
 */
#include "Core/GameStateMarkers.h"

#include <gtest/gtest.h>

namespace Quietwick::Core {
namespace {

TEST(GameStateMarkers, SpellTheIdsTheGameWrites) {
    struct Case {
        std::string built;
        std::string_view expected;
    };
    // Flags and settlement keys take the night number unpadded, so 3 gives night3_complete, while
    // NightMarker pads to two digits: 1 gives N01_.
    const Case cases[] = {
        {GameStateMarkers::GameCompleteFlag, "game_complete"},
        {GameStateMarkers::ChapterReplayFlag, "chapter_replay_active"},
        {GameStateMarkers::NightCompleteFlag(3), "night3_complete"},
        {GameStateMarkers::NightCompleteFlag(12), "night12_complete"},
        {GameStateMarkers::NodeKey("N01_a"), "node:N01_a"},
        {GameStateMarkers::ChoiceKey("N03_a", "N03_b", 1), "choice:N03_a:N03_b:1"},
        {GameStateMarkers::ChoiceKey("N01_hub", "again", 12), "choice:N01_hub:again:12"},
        {GameStateMarkers::SettlementKey(3), "settlement:night:3"},
        {GameStateMarkers::SettlementKey(12), "settlement:night:12"},
        {GameStateMarkers::SettlementKey(-1), "settlement:night:-1"},
        {GameStateMarkers::NightMarker(1), "N01_"},
        {GameStateMarkers::NightMarker(12), "N12_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST(GameStateMarkers, BufferedKeysReplaceWhatTheBufferHeld) {
    // Starts out longer than either result, so appended text or a leftover tail would fail the
    // comparison.
    std::string key = "choice:N09_long_previous_node:some_choice:7";
    GameStateMarkers::WriteNodeKey(key, "N01_a");
    EXPECT_EQ(key, "node:N01_a");
    GameStateMarkers::WriteChoiceKey(key, "N01_a", "c", 0);
    EXPECT_EQ(key, "choice:N01_a:c:0");
}

} // namespace
} // namespace Quietwick::Core
