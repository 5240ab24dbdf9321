#include "Systems/SaveFileFormat.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace Quietwick::Systems {
namespace {

// A save as the game writes it, with every field away from its default, escapes, text
// outside the BMP and both relation bounds: reading and writing it again must give back
// the same bytes, so the format cannot drift while the code around it changes.
TEST(SaveFileFormat, AWrittenSaveRoundTripsByteForByte) {
    const std::string text =
        TestSupport::ReadAll(std::string(QUIETWICK_FIXTURES_DIR) + "/saves/every_field_as_written.json");
    std::optional<Core::GameState> state;
    std::string error;
    ASSERT_TRUE(SaveFileFormat::TryRead(text, state, error)) << error;
    ASSERT_TRUE(state);
    EXPECT_EQ(SaveFileFormat::Write(*state), text);

    // Each key lands in its own field (a swap would still round-trip).
    EXPECT_EQ(state->currentNight, 4);
    EXPECT_EQ(state->currentNodeId, "N04_储物柜_\"7\"");
    EXPECT_EQ(state->money, 9999);
    EXPECT_EQ(state->sanity, 0);
    EXPECT_EQ(state->anomaly, 100);
    EXPECT_EQ(state->flags.back(), "tab\there\\and\nline\x01");
    EXPECT_EQ(state->equipment, (std::vector<std::string>{"camera", "hot_food"}));
    EXPECT_EQ(state->unlockedClues.back(), "🌧 wet receipt");
    EXPECT_TRUE(state->unlockedEndings.empty());
    EXPECT_EQ(state->executedActions.back(), "settlement:night:3");
    EXPECT_EQ(state->relations, (std::vector<Core::RelationState>{{"lin_qing", -100}, {"陈默", 100}}));

    Core::GameState normalized = *state;
    normalized.Normalize();
    EXPECT_EQ(normalized, *state) << "the fixture is a state the game could have written";
}

} // namespace
} // namespace Quietwick::Systems
