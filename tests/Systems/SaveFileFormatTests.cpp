#include "Systems/SaveFileFormat.h"
#include "TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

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

namespace Quietwick::Systems {
namespace {

// The document a JSON library builds of the state and dumps as the save file is laid out:
// the writer, which writes the text straight, must give the same bytes for every state.
std::string ThroughDocument(const Core::GameState& state) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["schemaVersion"] = state.schemaVersion;
    document["currentNight"] = state.currentNight;
    document["currentNodeId"] = state.currentNodeId;
    document["money"] = state.money;
    document["sanity"] = state.sanity;
    document["anomaly"] = state.anomaly;
    document["flags"] = state.flags.Values();
    document["equipment"] = state.equipment.Values();
    document["unlockedClues"] = state.unlockedClues.Values();
    document["unlockedEndings"] = state.unlockedEndings.Values();
    document["executedActions"] = state.executedActions.Values();
    nlohmann::ordered_json relations = nlohmann::ordered_json::array();
    for (const auto& relation : state.relations)
        relations.push_back({{"guestId", relation.guestId}, {"value", relation.value}});
    document["relations"] = relations;
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::strict) + "\n";
}

TEST(SaveFileFormat, TheWrittenTextIsWhatADocumentDumpGives) {
    std::vector<Core::GameState> states(1); // the defaults: empty lists and no relations
    Core::GameState text;
    text.currentNodeId = "\"quoted\" \\ back/slash \b\f\n\r\t \x01\x1f\x7f é 雨 🌧";
    for (int c = 0; c < 0x80; ++c)
        text.flags.PushBack(std::string("c") + static_cast<char>(c));
    text.equipment = {""};
    states.push_back(text);
    Core::GameState numbers;
    numbers.schemaVersion = -7;
    numbers.currentNight = std::numeric_limits<std::int32_t>::max();
    numbers.money = std::numeric_limits<std::int32_t>::min();
    numbers.sanity = 0;
    numbers.relations = {{"lin_qing", -100}, {"", 100}, {"陈默", 0}};
    numbers.unlockedEndings = {"ending_dawn"};
    states.push_back(numbers);
    for (std::size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SaveFileFormat::Write(states[i]), ThroughDocument(states[i]));
    }
}

} // namespace
} // namespace Quietwick::Systems
