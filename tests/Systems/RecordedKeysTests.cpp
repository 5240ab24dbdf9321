#include "Core/GameStateMarkers.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeSession.h"
#include "Systems/ChapterReplayService.h"
#include "Systems/SaveFileFormat.h"

#include <gtest/gtest.h>

// A story session records its keys in the state by number; whoever reads the state between
// steps (the save writer, chapter replay) must see the keys as if they had been strings.
namespace Quietwick::Systems {
namespace {

using Strings = std::vector<std::string>;

TEST(RecordedKeys, SavesAndReplayMidSessionSeeTheKeysSpelt) {
    std::optional<Narrative::NarrativeDatabase> database;
    std::string error;
    ASSERT_TRUE(Narrative::NarrativeConfigService::TryRead(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "choices": [{"id": "x", "text": "x", "next": "N01_b"}]},
        {"id": "N01_b", "text": "b", "next": "N01_c"},
        {"id": "N01_c", "text": "c", "next": "N01_a"}
    ]})",
                                                           database, error))
        << error;
    Core::GameState state;
    state.executedActions.AddUnique(Core::GameStateMarkers::SettlementKey(1));
    Narrative::NarrativeSession session(&*database, &state);
    ASSERT_TRUE(session.TrySelectChoice("x", error)) << error;

    Core::GameState spelt = state;
    spelt.executedActions.Assign({"settlement:night:1", "node:N01_a", "choice:N01_a:x:0", "node:N01_b"});
    EXPECT_EQ(SaveFileFormat::Write(state), SaveFileFormat::Write(spelt));
    std::optional<Core::GameState> read;
    ASSERT_TRUE(SaveFileFormat::TryRead(SaveFileFormat::Write(state), read, error)) << error;
    EXPECT_EQ(read->executedActions, spelt.executedActions);

    // One more key, still held by number, when the replay clears the night's keys.
    ASSERT_TRUE(session.TryAdvance(error)) << error;
    ASSERT_TRUE(ChapterReplayService::Prepare(&state, 1, error)) << error;
    EXPECT_EQ(state.executedActions, (Strings{"settlement:night:1"}));
}

} // namespace
} // namespace Quietwick::Systems
