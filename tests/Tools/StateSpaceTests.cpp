#include "Core/GameStateSchema.h"
#include "Explorer/StateSpace.h"
#include "Explorer/StoryModel.h"
#include "ToolsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Quietwick;
using namespace Quietwick::Tools;
using Explore::Reductions;
using Explore::StateSpace;
using Json = nlohmann::json;
namespace Schema = Core::GameStateSchema;

namespace {

// One night: at its start the choices ahead test the flag "kept", money from 30, the
// courier's relation from 10 and a choice's own one-time key; the flag "dropped" and the
// clue "unread" are written there, and they and the flag "noted" are never tested. Every
// choice leads to an ending and one is always offered, so no settlement (which reads the
// meters and the equipment) lies ahead.
Narrative::NarrativeDatabase TestedNight() {
    const Json once = {{"target", "executed"}, {"operation", "not_exists"}, {"value", "choice:N01_a:ask:0"}};
    const Json night = {{"startNodeId", "N01_a"},
                        {"nodes",
                         {{{"id", "N01_a"},
                           {"text", "a"},
                           {"effects",
                            {{{"target", "flag:dropped"}, {"operation", "set"}},
                             {{"target", "clue:unread"}, {"operation", "unlock"}}}},
                           {"choices",
                            {{{"id", "ask"},
                              {"text", "ask"},
                              {"requirements", {{{"target", "flag:kept"}, {"operation", "exists"}}, once}},
                              {"next", "N01_end"}},
                             {{"id", "pay"},
                              {"text", "pay"},
                              {"requirements",
                               {{{"target", "money"}, {"operation", ">="}, {"value", "30"}},
                                {{"target", "relation:courier"}, {"operation", ">="}, {"value", "10"}}}},
                              {"next", "N01_end"}},
                             {{"id", "leave"}, {"text", "leave"}, {"next", "N01_end"}}}}},
                          {{"id", "N01_end"}, {"type", "ending"}, {"text", "end"}}}}};
    return Testing::ParseStory(night.dump());
}

// A state holding something in every field of the schema's tables, each value its own.
Core::GameState EveryField() {
    Core::GameState state;
    std::int32_t value = 2;
    for (const auto& number : Schema::Numbers)
        state.*number.member = value++;
    state.*Schema::CurrentNodeId.member = "N01_a";
    for (const auto& list : Schema::IdLists) {
        (state.*list.member).AddUnique(std::string(list.key) + "_one");
        (state.*list.member).AddUnique(std::string(list.key) + "_two");
    }
    state.relations = {{"courier", -7}, {"raincoat", 100}};
    return state;
}

} // namespace

// Pack and Unpack walk the schema's tables, so a field added there round-trips or fails here.
TEST(StateSpaceTests, PackingRoundTripsEveryFieldOfTheSchema) {
    const auto night = TestedNight();
    const StoryModel model({&night});
    const StateSpace space({&night}, model, 0);

    Core::GameState empty;
    empty.currentNodeId = "";
    const Core::GameState full = EveryField();
    for (const auto& [name, state] : {std::pair{"a new state", Core::GameState{}}, std::pair{"no ids", empty},
                                      std::pair{"every field", full}}) {
        SCOPED_TRACE(name);
        for (std::size_t vertex : {std::size_t{0}, model.Vertices().size() - 1}) {
            const auto packed = space.Pack(state, vertex);
            EXPECT_EQ(StateSpace::VertexOf(packed), vertex);
            EXPECT_EQ(space.Unpack(packed), state);
            EXPECT_GE(StateSpace::BytesOf(packed), packed.size() * sizeof(std::uint32_t));
        }
    }
    // Unpacking over a state that held another gives what unpacking anew does.
    for (const auto& [over, state] :
         {std::pair{full, Core::GameState{}}, std::pair{Core::GameState{}, full}, std::pair{full, empty}}) {
        Core::GameState reused = over;
        reused.storyVersion = 3;
        space.Unpack(space.Pack(state, 1), reused);
        EXPECT_EQ(reused, state);
        EXPECT_EQ(reused.flags.Contains("flags_one"), state.flags.Contains("flags_one"));
    }
    // Ids are interned per space: a second space unpacks its own packing alike.
    const StateSpace other({&night}, model, 0);
    EXPECT_EQ(other.Unpack(other.Pack(full, 1)), full);
}

// The explorer prunes a state, then fingerprints it: states that differ only in what no
// later step can read must meet, and any other difference must keep them apart.
TEST(StateSpaceTests, FingerprintsKeepWhatIsReadAheadAndMergeTheRest) {
    const auto night = TestedNight();
    const StoryModel model({&night});
    const std::size_t start = model.StartOf(0);

    Core::GameState base;
    base.currentNodeId = "N01_a";
    base.money = 40;
    base.sanity = 60;
    base.SetRelation("courier", 20);
    base.flags.AddUnique("kept");
    base.flags.AddUnique("noted");
    struct Case {
        const char* change;
        std::function<void(Core::GameState&)> apply;
        bool kept;
    };
    const Case cases[] = {
        {"the tested flag gone", [](auto& s) { s.flags.RemoveValue("kept"); }, true},
        {"money under the threshold", [](auto& s) { s.money = 29; }, true},
        {"the relation under the threshold", [](auto& s) { s.SetRelation("courier", 9); }, true},
        {"the tested one-time key", [](auto& s) { s.executedActions.AddUnique("choice:N01_a:ask:0"); }, true},
        {"another night", [](auto& s) { s.currentNight = 2; }, true},
        {"a flag nothing tests", [](auto& s) { s.flags.AddUnique("dropped"); }, false},
        {"a clue nothing tests", [](auto& s) { s.unlockedClues.AddUnique("unread"); }, false},
        {"an ending nothing tests", [](auto& s) { s.unlockedEndings.AddUnique("elsewhere"); }, false},
        {"equipment nothing tests", [](auto& s) { s.equipment.AddUnique("camera"); }, false},
        {"a flag the story never names", [](auto& s) { s.flags.AddUnique("stray"); }, false},
        {"a key the story never names", [](auto& s) { s.executedActions.AddUnique("outside:key"); }, true},
        {"a relation nothing tests", [](auto& s) { s.SetRelation("raincoat", 30); }, false},
        {"the key of the node already entered", [](auto& s) { s.executedActions.AddUnique("node:N01_a"); },
         false},
        {"an untested meter", [](auto& s) { s.sanity = 5; }, false},
        {"money beyond the threshold", [](auto& s) { s.money = 900; }, false},
        {"the relation beyond the threshold", [](auto& s) { s.SetRelation("courier", 80); }, false},
        {"ids in another order",
         [](auto& s) {
             s.flags = Core::IdList{};
             s.flags.AddUnique("noted");
             s.flags.AddUnique("kept");
         },
         false},
    };
    for (const bool reduced : {true, false}) {
        for (const bool byNumber : {false, true}) {
            const StateSpace space({&night}, model, 0, Reductions{reduced, reduced});
            // Both kinds of fingerprint: of the pruned state, and the one packing makes by
            // the ids' numbers, whose packing must be the pruned state's.
            auto print = [&](Core::GameState state, std::size_t vertex) {
                if (!byNumber) {
                    space.Prune(state, vertex);
                    return space.FingerprintOf(state, vertex);
                }
                Core::GameState pruned = state;
                space.Prune(pruned, vertex);
                Explore::Fingerprint made;
                EXPECT_EQ(space.PackPruned(state, vertex, made), space.Pack(pruned, vertex));
                return made;
            };
            const auto expected = print(base, start);
            EXPECT_EQ(print(base, start), expected) << "a fingerprint is a function of the state";
            EXPECT_NE(print(base, model.Vertices().size() - 1), expected) << "the place is part of it";
            for (const auto& test : cases) {
                SCOPED_TRACE(std::string(test.change) + (reduced ? "" : ", reductions off") +
                             (byNumber ? ", by number" : ""));
                Core::GameState changed = base;
                test.apply(changed);
                ASSERT_NE(changed, base);
                // Without the reductions only the order of ids may merge states: the game
                // asks only whether an id is in a list.
                const bool apart =
                    test.kept || (!reduced && std::string(test.change) != "ids in another order");
                EXPECT_EQ(print(changed, start) != expected, apart);
            }
        }
    }
}
