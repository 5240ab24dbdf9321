/*
 * Checks how a saved game state becomes a running story session. The saved night number picks one
 * parsed database from a list, the entry conditions of the first node are tested against the
 * state, and the node's effects are then applied to it. A refusal comes back as an empty result
 * with its reason in the error string.
 */
#include "Base/ArgumentError.h"
#include "Narrative/NarrativeConfigService.h"
#include "Systems/NightStartService.h"

#include <gtest/gtest.h>

using namespace Quietwick;
using Quietwick::Systems::NightStartService;

namespace {

// A failed parse is recorded without stopping the test, and value_or then hands back an empty
// database instead of reading an empty optional.
Narrative::NarrativeDatabase Read(const std::string& json) {
    std::optional<Narrative::NarrativeDatabase> database;
    std::optional<Narrative::NarrativeValidationResult> validation;
    std::string error;
    EXPECT_TRUE(Narrative::NarrativeConfigService::TryParse(json, database, validation, error)) << error;
    return database.value_or(Narrative::NarrativeDatabase{});
}

// Entering N02_gate needs sanity of at least 50 and adds 5 to anomaly, so a state shows from
// outside whether the node was refused or entered.
const char* GuardedNight = R"({"startNodeId": "N02_gate", "nodes": [
    {"id": "N02_gate", "text": "t", "next": "N02_in",
     "requirements": [{"target": "sanity", "operation": ">=", "value": "50"}],
     "effects": [{"target": "anomaly", "value": "5"}]},
    {"id": "N02_in", "text": "u"}]})";

} // namespace

TEST(NightStartService, FindsOnlyBoundNights) {
    Core::GameState state;
    std::string error;
    // Nights count from 1 and indexes from 0, so with five nights the two ends map to 0 and 4.
    for (int night : {1, 5}) {
        state.currentNight = night;
        EXPECT_EQ(NightStartService::TryFindNight(state, 5, error), static_cast<std::size_t>(night - 1));
        EXPECT_EQ(error, "");
    }
    // Just below, just above and negative: -3 has to be refused before it can turn into a huge
    // unsigned index.
    for (int night : {0, 6, -3}) {
        state.currentNight = night;
        EXPECT_EQ(NightStartService::TryFindNight(state, 5, error), std::nullopt);
        EXPECT_EQ(error, "存档夜晚 " + std::to_string(night) + " 超出已配置范围。");
    }
}

// Every state started from one indexed night gets its own session; a refused first node
// is the player's "剧情会话启动失败：" line and applies nothing.
TEST(NightStartService, StartsManyStatesOverOneIndexedNight) {
    const auto database = Read(GuardedNight);
    const std::vector nights{&database, &database};

    Core::GameState calm;
    calm.currentNight = 2;
    Core::GameState shaken = calm;
    shaken.sanity = 20;
    Core::GameState resumed = calm;
    // A state that already names a node continues there, so the gate's effect is not applied and
    // anomaly stays 0.
    resumed.currentNodeId = "N02_in";
    std::string error;

    auto first = NightStartService::TryStartNight(nights, calm, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->CurrentNode().id, "N02_gate");
    EXPECT_EQ(calm.anomaly, 5);

    auto second = NightStartService::TryStartNight(nights, resumed, error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->CurrentNode().id, "N02_in");
    EXPECT_EQ(resumed.anomaly, 0);

    EXPECT_FALSE(NightStartService::TryStartNight(nights, shaken, error));
    EXPECT_EQ(error, "剧情会话启动失败：节点进入条件不满足：N02_gate");
    EXPECT_EQ(shaken.anomaly, 0);

    // TryStart takes the database directly, without a night lookup, and must refuse with the same
    // message.
    Core::GameState again = shaken;
    EXPECT_FALSE(NightStartService::TryStart(database, again, error));
    EXPECT_EQ(error, "剧情会话启动失败：节点进入条件不满足：N02_gate");
    // Two databases make night 3 the first one out of range.
    shaken.currentNight = 3;
    EXPECT_FALSE(NightStartService::TryStartNight(nights, shaken, error));
    EXPECT_EQ(error, "存档夜晚 3 超出已配置范围。");
}

TEST(NightStartService, ARepeatedNodeIdIsAStartFailure) {
    Narrative::NarrativeDatabase database;
    database.startNodeId = "N01_a";
    Narrative::EventNode node;
    node.id = "N01_a";
    // Built by hand, the duplicate never passes the parser, so the start itself has to catch it.
    database.nodes.emplace_back(node);
    database.nodes.emplace_back(node);
    Core::GameState state;
    std::string error;
    EXPECT_FALSE(NightStartService::TryStart(database, state, error));
    EXPECT_EQ(error, "剧情会话启动失败：事件 ID 重复：N01_a");
}
