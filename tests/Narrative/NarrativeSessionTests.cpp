/*
 * Walks a NarrativeSession through small story graphs and checks what a step leaves behind in the
 * GameState. A test reads a NarrativeDatabase, builds the session on pointers to it and to a
 * state, then calls TryAdvance or TrySelectChoice and looks at the error text and the state. The
 * state is shared: tests edit it between steps and the session sees the change at its next call.
 * Keys in executedActions, spelled "node:id" and "choice:node:choice:position" with positions from
 * 0, decide whether effects apply again. Database and state have to outlive the session that walks
 * them.
 */
#include "Base/ArgumentError.h"
#include "Narrative/NarrativeSession.h"
#include "NarrativeTestSupport.h"

#include <gtest/gtest.h>

using namespace Quietwick::Narrative;
using Quietwick::Base::ArgumentError;
using Quietwick::Core::GameState;

namespace {

// Keeps order and duplicates, so comparing the result also checks the order in which choices are
// offered. The pointers are dereferenced unchecked, so the list must hold no null.
std::vector<std::string> Ids(const std::vector<const ChoiceData*>& choices) {
    std::vector<std::string> ids;
    for (const auto* choice : choices)
        ids.push_back(choice->id);
    return ids;
}

// Turns the constructor's ArgumentError into its message, or gives "no error" when construction
// succeeds; an exception of another type passes through to the test. The session is gone on
// return, but what it wrote to the state remains.
std::string ConstructionError(const NarrativeDatabase* database, GameState* state) {
    try {
        NarrativeSession session(database, state);
    } catch (const ArgumentError& error) {
        return error.what();
    }
    return "no error";
}

using Strings = std::vector<std::string>;

} // namespace

TEST(NarrativeSession, WorkedExamplePlaysToItsTerminalNode) {
    auto database = Testing::ReadDatabase(Testing::ReadFixture("narrative/worked_example.json"));
    GameState state;
    // Construction already enters the start node: the current id and the node's key are in the
    // state before the first step is taken.
    NarrativeSession session(&database, &state);
    EXPECT_EQ(session.CurrentNode().id, "N01_open");
    EXPECT_TRUE(session.CurrentNode().HasDoorbell());
    EXPECT_EQ(state.currentNodeId, "N01_open");
    EXPECT_EQ(state.executedActions, Strings{"node:N01_open"});

    std::string error;
    ASSERT_TRUE(session.TryAdvance(error)) << error;
    EXPECT_EQ(state.anomaly, 5);
    EXPECT_EQ(Ids(session.GetAvailableChoices()), (Strings{"help", "ignore"}));
    // A node that offers choices refuses to advance, so the player has to pick one.
    EXPECT_FALSE(session.TryAdvance(error));
    EXPECT_EQ(error, "当前节点需要玩家选择。");

    // Requirements are evaluated against the state at the time of the call: at 49 "ignore" drops
    // out of the list, with no step taken in between.
    state.sanity = 49;
    EXPECT_EQ(Ids(session.GetAvailableChoices()), Strings{"help"});
    // Hiding a choice is not the only guard. Selecting it by id checks the requirements again, and
    // the message differs from the one for an unknown id.
    EXPECT_FALSE(session.TrySelectChoice("ignore", error));
    EXPECT_EQ(error, "选项条件不满足。");

    ASSERT_TRUE(session.TrySelectChoice("help", error)) << error;
    EXPECT_EQ(state.GetRelation("raincoat"), 10);
    EXPECT_EQ(state.unlockedClues, Strings{"one_way_footprints"});
    // The order shows the path of a step: the choice's key is recorded before the key of the node
    // it leads to. The last 0 is the position of "help" in the choice list.
    EXPECT_EQ(state.executedActions,
              (Strings{"node:N01_open", "node:N01_guest", "choice:N01_guest:help:0", "node:N01_end"}));
    EXPECT_EQ(session.CurrentNode().id, "N01_end");
    EXPECT_TRUE(session.GetAvailableChoices().empty());
    EXPECT_FALSE(session.TryAdvance(error));
    EXPECT_EQ(error, "剧情已到达终点。");
    // "help" belonged to the node before; ids are looked up in the current node alone.
    EXPECT_FALSE(session.TrySelectChoice("help", error));
    EXPECT_EQ(error, "找不到选项：help");
}

TEST(NarrativeSession, ResumeReentersWithoutReapplying) {
    auto database = Testing::ReadDatabase(Testing::ReadFixture("narrative/worked_example.json"));
    GameState state;
    {
        NarrativeSession session(&database, &state);
        std::string error;
        ASSERT_TRUE(session.TryAdvance(error));
    }
    // The copy carries both currentNodeId and the executed keys. The first puts the new session on
    // N01_guest, the second holds "node:N01_guest" and so keeps that node's effects from running
    // again.
    GameState saved = state;
    NarrativeSession resumed(&database, &saved);
    EXPECT_EQ(resumed.CurrentNode().id, "N01_guest");
    EXPECT_EQ(saved.anomaly, 5) << "effects of the resumed node are not applied again";
}

TEST(NarrativeSession, ConstructionFailures) {
    // The start node demands sanity below 10, which a fresh state with 100 doesn't meet; N01_b has
    // no requirement and can be resumed at.
    auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "requirements": [{"target": "sanity", "operation": "<", "value": "10"}]},
        {"id": "N01_b", "text": "b"}]})");
    GameState state;
    EXPECT_EQ(ConstructionError(nullptr, &state), "值不能为空。\nParameter name: database");
    EXPECT_EQ(ConstructionError(&database, nullptr), "值不能为空。\nParameter name: state");
    // The start node's requirements are checked like those of a node reached by a step, and a
    // failure is reported against the database argument.
    EXPECT_EQ(ConstructionError(&database, &state), "节点进入条件不满足：N01_a\nParameter name: database");

    // A current id in the state takes precedence over startNodeId, so an unknown one is an error
    // and not a reason to begin at the start.
    state.currentNodeId = "N02_x";
    EXPECT_EQ(ConstructionError(&database, &state), "找不到事件节点：N02_x\nParameter name: database");

    // Resuming at N01_b leaves N01_a's unmet requirement out of play, so the same database now
    // gives a session.
    state.currentNodeId = "N01_b";
    state.money = -3;
    NarrativeSession resumed(&database, &state);
    EXPECT_EQ(resumed.CurrentNode().id, "N01_b");
    EXPECT_EQ(state.money, 0) << "the state is normalised on construction";

    NarrativeDatabase duplicated;
    duplicated.startNodeId = "x";
    EventNode node;
    node.id = "x";
    // Filled in by hand and not by the reader, so the repeated id has to be found while the
    // session is built.
    duplicated.nodes = {node, node};
    GameState fresh;
    EXPECT_EQ(ConstructionError(&duplicated, &fresh), "事件 ID 重复：x\nParameter name: database");
}

TEST(NarrativeSession, HiddenChoicesNeverFallThroughToNext) {
    // N01_a has both a next node and choices, and neither choice can be taken: "rich" needs money
    // above 100, and "broken" compares with an operator that conditions don't know.
    auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "next": "N01_b", "choices": [
            {"id": "rich", "text": "t", "next": "N01_b", "requirements": [{"target": "money", "operation": ">", "value": "100"}]},
            {"id": "broken", "text": "t", "next": "N01_b", "requirements": [{"target": "money", "operation": "?", "value": "1"}]}]},
        {"id": "N01_b", "text": "b"}]})");
    GameState state;
    NarrativeSession session(&database, &state);
    EXPECT_TRUE(session.GetAvailableChoices().empty()) << "an unevaluable choice is left out silently";
    std::string error;
    // What blocks next is that the node has choices, not that one is available. Falling through
    // here would skip a decision the story asks for.
    EXPECT_FALSE(session.TryAdvance(error));
    EXPECT_EQ(error, "当前节点需要玩家选择。");
    // Listing drops the broken condition without a word, while selecting it hands back the
    // evaluation error itself.
    EXPECT_FALSE(session.TrySelectChoice("broken", error));
    EXPECT_EQ(error, "数值条件不支持操作符：?");
    // Choice ids are matched with case: "Rich" is not "rich".
    EXPECT_FALSE(session.TrySelectChoice("Rich", error));
    EXPECT_EQ(error, "找不到选项：Rich");
}

TEST(NarrativeSession, LoopsSkipEffectsAndGuardChoices) {
    // The hub starts its list with a missing entry and repeats an id, so the two "again" choices
    // sit at positions 1 and 2 and have different keys.
    auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_hub", "nodes": [
        {"id": "N01_hub", "text": "hub",
         "requirements": [{"target": "anomaly", "operation": "<", "value": "50"}],
         "effects": [{"target": "money", "operation": "add", "value": "10"}],
         "choices": [null, {"id": "again", "text": "t", "next": "N01_side"},
                     {"id": "again", "text": "t", "next": "N01_side"}]},
        {"id": "N01_side", "text": "side", "next": "N01_hub"}]})");
    GameState state;
    NarrativeSession session(&database, &state);
    std::string error;
    ASSERT_TRUE(session.TrySelectChoice("again", error)) << error;
    EXPECT_TRUE(state.HasExecuted("choice:N01_hub:again:1")) << "positions count the missing entry";
    // This comes back to the hub. Its key is already in the list, so money stays at 10 and doesn't
    // become 20.
    ASSERT_TRUE(session.TryAdvance(error)) << error;
    EXPECT_EQ(state.money, 10) << "re-entry applies nothing";

    // A choice already taken is still listed; availability covers requirements, and the executed
    // key is looked at on selection.
    EXPECT_EQ(Ids(session.GetAvailableChoices()), (Strings{"again", "again"}));
    // The lookup stops at position 1, whose key is recorded. The twin at position 2 is not tried,
    // though its own key is still free.
    EXPECT_FALSE(session.TrySelectChoice("again", error));
    EXPECT_EQ(error, "该选项结果已经执行，已阻止重复提交。")
        << "the first entry with the id is the one taken";

    // Re-entering the hub from the side node checks its requirements again.
    GameState other = state;
    other.currentNodeId = "N01_side";
    other.anomaly = 10;
    NarrativeSession side(&database, &other);
    // Raised after construction, so it is the step that meets the failing check: 60 is not below
    // 50.
    other.anomaly = 60;
    EXPECT_FALSE(side.TryAdvance(error));
    EXPECT_EQ(error, "节点进入条件不满足：N01_hub");
    // A refused entry leaves the session on the node it came from.
    EXPECT_EQ(side.CurrentNode().id, "N01_side");
}

TEST(NarrativeSession, FailingChoiceEffectsStayAppliedWithoutAKey) {
    // Choice "c" adds 5 money and then fails on its second effect, while "locked" has no effects
    // but leads to a node whose entry requirement isn't met.
    auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "choices": [
            {"id": "c", "text": "t", "next": "N01_b",
             "effects": [{"target": "money", "operation": "add", "value": "5"}, {"target": "flag:x", "operation": "toggle"}]},
            {"id": "locked", "text": "t", "next": "N01_gate"}]},
        {"id": "N01_b", "text": "b"},
        {"id": "N01_gate", "text": "g", "requirements": [{"target": "flag:key", "operation": "exists"}]}]})");
    GameState state;
    NarrativeSession session(&database, &state);
    std::string error;
    // Effects run in order and are not rolled back, so the 5 from the first one stays when the
    // second fails.
    EXPECT_FALSE(session.TrySelectChoice("c", error));
    EXPECT_EQ(error, "集合效果不支持操作符：toggle");
    EXPECT_EQ(state.money, 5);
    // The choice's key is written after its effects succeed. Here it wasn't, so the retry isn't
    // blocked and money goes from 5 to 10.
    EXPECT_FALSE(session.TrySelectChoice("c", error));
    EXPECT_EQ(state.money, 10) << "no key was recorded, so the first effect applies again";
    EXPECT_EQ(session.CurrentNode().id, "N01_a");

    EXPECT_FALSE(session.TrySelectChoice("locked", error));
    EXPECT_EQ(error, "节点进入条件不满足：N01_gate");
    // Here the choice itself succeeded and its key was written before N01_gate refused entry. That
    // is why the second try reports a repeated choice and not the gate's requirement.
    EXPECT_TRUE(state.HasExecuted("choice:N01_a:locked:1"));
    EXPECT_FALSE(session.TrySelectChoice("locked", error));
    EXPECT_EQ(error, "该选项结果已经执行，已阻止重复提交。");
}

TEST(NarrativeSession, NodeEffectFailureLeavesTheStoryWhereItWas) {
    // N01_b first sets the current id and then fails on a value that isn't an integer, so a partly
    // applied entry can be told from one that did nothing.
    auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "next": "N01_b"},
        {"id": "N01_b", "text": "b", "effects": [
            {"target": "currentNodeId", "operation": "set", "value": "N01_elsewhere"},
            {"target": "sanity", "operation": "add", "value": "x"}]},
        {"id": "N01_c", "text": "c", "effects": [{"target": "currentNodeId", "operation": "set", "value": "N01_a"}]}]})");
    GameState state;
    NarrativeSession session(&database, &state);
    std::string error;
    EXPECT_FALSE(session.TryAdvance(error));
    EXPECT_EQ(error, "数值效果的值必须是整数：x");
    // The session keeps its own current node apart from the id in the state. After this failure
    // the two differ: the session stands on N01_a while the state names N01_elsewhere.
    EXPECT_EQ(session.CurrentNode().id, "N01_a");
    EXPECT_EQ(state.currentNodeId, "N01_elsewhere") << "an id set by a failing entry lasts";
    // Without the key, a later entry into N01_b would run its effects from the first one again.
    EXPECT_FALSE(state.HasExecuted("node:N01_b"));
}

TEST(NarrativeSession, MissingChoiceListAndEmptyOne) {
    // A null list and an empty one are told apart: null means the node has no choices, while an
    // empty list is searched and simply doesn't hold the id.
    auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "choices": null, "next": "N01_b"},
        {"id": "N01_b", "text": "b", "choices": []}]})");
    GameState state;
    NarrativeSession session(&database, &state);
    std::string error;
    EXPECT_FALSE(session.TrySelectChoice("x", error));
    EXPECT_EQ(error, "当前节点没有选项。");
    ASSERT_TRUE(session.TryAdvance(error)) << "a missing list does not block next";
    EXPECT_FALSE(session.TrySelectChoice("x", error));
    EXPECT_EQ(error, "找不到选项：x");
}

TEST(NarrativeSession, CopyOverAnotherStateSharesTheGraph) {
    auto database = Testing::ReadDatabase(Testing::ReadFixture("narrative/worked_example.json"));
    GameState state;
    NarrativeSession session(&database, &state);
    std::string error;
    ASSERT_TRUE(session.TryAdvance(error));

    GameState branchState = state;
    // The second argument is the state the copy works on. Passing &state here would make both
    // sessions write to one state.
    NarrativeSession branch(session, &branchState);
    ASSERT_TRUE(branch.TrySelectChoice("ignore", error)) << error;
    // "ignore" takes 10 sanity, from 100 to 90, on the branch's state alone.
    EXPECT_EQ(branchState.sanity, 90);
    EXPECT_EQ(state.sanity, 100) << "the original state is untouched";
    EXPECT_EQ(session.CurrentNode().id, "N01_guest");
    EXPECT_EQ(branch.CurrentNode().id, "N01_end");
}

TEST(NarrativeSession, SessionsOverAReadDatabaseShareItsNodes) {
    std::optional<NarrativeDatabase> database;
    std::string error;
    ASSERT_TRUE(NarrativeConfigService::TryRead(Testing::ReadFixture("narrative/worked_example.json"),
                                                database, error))
        << error;
    ASSERT_NE(database->nodeIndex.Get(), nullptr) << "the reader indexes the nodes once";
    GameState first;
    GameState second;
    NarrativeSession one(&*database, &first);
    NarrativeSession two(&*database, &second);
    // Addresses are compared, not ids: equal ids would also pass if a session had copied the node.
    EXPECT_EQ(&one.CurrentNode(), &*database->nodes[0]) << "no copy of the node";
    EXPECT_EQ(&two.CurrentNode(), &one.CurrentNode());

    // A copy has nodes of its own; its sessions index and walk those.
    NarrativeDatabase copy = *database;
    // An index carried over would point at the nodes of the original, so the copy starts without
    // one.
    EXPECT_EQ(copy.nodeIndex.Get(), nullptr);
    GameState third;
    NarrativeSession three(&copy, &third);
    EXPECT_EQ(&three.CurrentNode(), &*copy.nodes[0]);
    ASSERT_TRUE(three.TryAdvance(error)) << error;
    // Advancing goes by way of an index as well; the address shows that it found the copy's node
    // and not the original's.
    EXPECT_EQ(&three.CurrentNode(), &*copy.nodes[1]);

    // A moved database keeps its index, which still points at the same nodes.
    const EventNode* start = &*database->nodes[0];
    NarrativeDatabase moved = std::move(*database);
    EXPECT_NE(moved.nodeIndex.Get(), nullptr);
    GameState fourth;
    NarrativeSession four(&moved, &fourth);
    EXPECT_EQ(&four.CurrentNode(), start);
}

TEST(NarrativeSession, ARepeatedIdInAReadDatabaseStillRefusesTheSession) {
    std::optional<NarrativeDatabase> database;
    std::string error;
    // The reader accepts repeated ids; refusing them is left to the session's constructor.
    ASSERT_TRUE(NarrativeConfigService::TryRead(
        R"({"startNodeId": "a", "nodes": [{"id": "a"}, {"id": "b"}, {"id": "b"}, {"id": "a"}]})", database,
        error));
    GameState state;
    // Going through a, b, b, a in order, the third node is the first to repeat an earlier id, so b
    // is reported although a appears first in the list.
    EXPECT_EQ(ConstructionError(&*database, &state), "事件 ID 重复：b\nParameter name: database")
        << "the first id a later node repeats, as before";
}

namespace {

// Two nodes in a loop: N01_a offers x and y, both to N01_b, which leads back.
constexpr std::string_view LoopNight = R"({"startNodeId": "N01_a", "nodes": [
    {"id": "N01_a", "text": "a", "effects": [{"target": "money", "value": "1"}],
     "choices": [{"id": "x", "text": "x", "next": "N01_b", "effects": [{"target": "sanity", "value": "-1"}]},
                 {"id": "y", "text": "y", "next": "N01_b"}]},
    {"id": "N01_b", "text": "b", "effects": [{"target": "anomaly", "value": "1"}], "next": "N01_a"}
]})";

} // namespace

// The session remembers the keys it recorded by number, but executedActions stays the
// truth: whatever changes it between steps, or replaces the state, counts at once.
TEST(NarrativeSession, KeysChangedOutsideTheSessionCountAtTheNextStep) {
    const auto database = Testing::ReadDatabase(LoopNight);
    GameState state;
    NarrativeSession session(&database, &state);
    std::string error;
    // HasTakenChoice asks about the choices of the current node, so the test walks back to N01_a
    // before asking again.
    EXPECT_FALSE(session.HasTakenChoice("x"));
    ASSERT_TRUE(session.TrySelectChoice("x", error)) << error;
    ASSERT_TRUE(session.TryAdvance(error)) << error;
    EXPECT_TRUE(session.HasTakenChoice("x"));
    EXPECT_FALSE(session.HasTakenChoice("y"));
    // An id the node doesn't have counts as not taken and isn't an error.
    EXPECT_FALSE(session.HasTakenChoice("nope"));
    // N01_a was entered twice but has one key: entering again records nothing new.
    EXPECT_EQ(state.executedActions, (Strings{"node:N01_a", "choice:N01_a:x:0", "node:N01_b"}));

    // A key removed lets its effects apply again; a key added blocks them.
    state.executedActions.RemoveValue("choice:N01_a:x:0");
    state.executedActions.RemoveValue("node:N01_b");
    EXPECT_FALSE(session.HasTakenChoice("x"));
    // With both keys gone, x takes another point of sanity (100, 99, 98) and N01_b adds a second
    // anomaly (1, 2).
    ASSERT_TRUE(session.TrySelectChoice("x", error)) << error;
    EXPECT_EQ(state.sanity, 98);
    EXPECT_EQ(state.anomaly, 2);
    ASSERT_TRUE(session.TryAdvance(error)) << error;
    // Position 1 has to match y's place in the list, or the key would block nothing.
    state.executedActions.AddUnique("choice:N01_a:y:1");
    EXPECT_FALSE(session.TrySelectChoice("y", error));
    EXPECT_EQ(error, "该选项结果已经执行，已阻止重复提交。");

    // A whole state assigned over the session's, from a list with fewer changes behind it.
    GameState other;
    other.executedActions = {"choice:N01_a:y:1"};
    // The assignment replaces the list under a session that has already recorded keys, so
    // remembered numbers must not answer for x any more.
    state = other;
    EXPECT_FALSE(session.HasTakenChoice("x"));
    EXPECT_TRUE(session.HasTakenChoice("y"));
    state = GameState{};
    EXPECT_FALSE(session.HasTakenChoice("y"));
    // The blank state has no current id, yet the session still stands on N01_a and can take y.
    // N01_a isn't entered anew, so its key is absent from the list below.
    ASSERT_TRUE(session.TrySelectChoice("y", error)) << error;
    EXPECT_EQ(state.executedActions, (Strings{"choice:N01_a:y:1", "node:N01_b"}));
    EXPECT_EQ(state.anomaly, 1);

    // A session copied over another state answers for that state.
    GameState elsewhere;
    elsewhere.executedActions = {"node:N01_a", "choice:N01_a:x:0"};
    // Leads from N01_b back to N01_a, where x and y are offered, before the session is copied.
    ASSERT_TRUE(session.TryAdvance(error)) << error;
    const NarrativeSession copied(session, &elsewhere);
    EXPECT_TRUE(copied.HasTakenChoice("x"));
    EXPECT_TRUE(session.HasTakenChoice("y"));
    EXPECT_FALSE(session.HasTakenChoice("x"));
}

// Effects on the executed list run in the middle of a step; the key recorded after them
// must neither be doubled nor missed.
TEST(NarrativeSession, EffectsOnExecutedKeysCountWithinTheStep) {
    // N01_a's effects record its own key and N01_b's. Choice x removes N01_b's key, and choice y
    // records its own key before the session does.
    const auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "effects": [{"target": "executed", "value": "node:N01_a"},
                                                 {"target": "executed", "value": "node:N01_b"}],
         "choices": [{"id": "x", "text": "x", "next": "N01_b",
                      "effects": [{"target": "executed", "operation": "remove", "value": "node:N01_b"}]},
                     {"id": "y", "text": "y", "next": "N01_b",
                      "effects": [{"target": "executed", "value": "choice:N01_a:y:1"}]}]},
        {"id": "N01_b", "text": "b", "effects": [{"target": "money", "value": "5"}], "next": "N01_a"}
    ]})");
    GameState state;
    NarrativeSession session(&database, &state);
    // The effect had already written "node:N01_a" when the session came to record it, and the list
    // still holds it once.
    EXPECT_EQ(state.executedActions, (Strings{"node:N01_a", "node:N01_b"}));
    std::string error;
    ASSERT_TRUE(session.TrySelectChoice("y", error)) << error;
    EXPECT_EQ(state.money, 0) << "N01_b's key was recorded by N01_a's effect";
    EXPECT_EQ(state.executedActions, (Strings{"node:N01_a", "node:N01_b", "choice:N01_a:y:1"}));
    ASSERT_TRUE(session.TryAdvance(error)) << error;
    EXPECT_TRUE(session.HasTakenChoice("y"));
    // The effect runs before N01_b is entered, so the entry finds no key, applies the 5 money and
    // appends the key at the end.
    ASSERT_TRUE(session.TrySelectChoice("x", error)) << error;
    EXPECT_EQ(state.money, 5) << "the choice removed N01_b's key";
    EXPECT_EQ(state.executedActions,
              (Strings{"node:N01_a", "choice:N01_a:y:1", "choice:N01_a:x:0", "node:N01_b"}));
}

// A node id holding ':' can make two choices' keys one string; the session then answers from
// the strings, so taking one blocks the other as it always has.
TEST(NarrativeSession, KeysThatSpellAlikeShareTheirRecord) {
    // Choice "x:y" on node "N01_a" and choice "y" on node "N01_a:x" both spell
    // "choice:N01_a:x:y:0".
    const auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "choices": [{"id": "x:y", "text": "t", "next": "N01_a:x"}]},
        {"id": "N01_a:x", "text": "b", "choices": [{"id": "y", "text": "t", "next": "N01_a"}]}
    ]})");
    GameState state;
    NarrativeSession session(&database, &state);
    std::string error;
    ASSERT_TRUE(session.TrySelectChoice("x:y", error)) << error;
    EXPECT_TRUE(session.HasTakenChoice("y"));
    EXPECT_FALSE(session.TrySelectChoice("y", error));
    EXPECT_EQ(error, "该选项结果已经执行，已阻止重复提交。");

    // A ':' in a choice id alone spells no key twice: such a key, loaded with a save, is read back.
    const auto plain = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "a", "choices": [{"id": "x", "text": "t", "next": "N01_a"},
                                                 {"id": "x:y", "text": "t", "next": "N01_a"}]}]})");
    GameState loaded;
    // The first key is exactly that of "x:y" at position 1. The second has "01" where x's own key
    // has "0", and keys are compared as text.
    loaded.executedActions = {"choice:N01_a:x:y:1", "choice:N01_a:x:01"};
    NarrativeSession resumed(&plain, &loaded);
    EXPECT_TRUE(resumed.HasTakenChoice("x:y"));
    EXPECT_FALSE(resumed.HasTakenChoice("x")) << "a position written otherwise is another key";
}

TEST(NarrativeSession, AvailableChoicesFillsTheCallersList) {
    const auto database = Testing::ReadDatabase(Testing::ReadFixture("narrative/worked_example.json"));
    GameState state;
    NarrativeSession session(&database, &state);
    std::string error;
    ASSERT_TRUE(session.TryAdvance(error)) << error;
    // Filled with nulls beforehand to show that old contents are overwritten and the list is cut
    // to the two choices found.
    std::vector<const ChoiceData*> choices{nullptr, nullptr, nullptr};
    EXPECT_EQ(session.AvailableChoices(choices), 2u);
    EXPECT_EQ(choices, session.GetAvailableChoices());
    state.sanity = 10;
    EXPECT_EQ(session.AvailableChoices(choices), 1u);
    // Ids would reach a stale entry if the list had kept its former length, so this checks the
    // size as well as the returned count.
    EXPECT_EQ(Ids(choices), Strings{"help"});
}

// The session records keys by number and the state spells them when read: a state, and any
// copy of it taken mid-session, reads the same keys once the session and the night are gone.
// Positions count a missing entry of the choice list.
TEST(NarrativeSession, RecordedKeysOutliveTheSessionAndTheNight) {
    // Held by pointer so that the test can destroy the database while the states live on.
    auto database = std::make_unique<NarrativeDatabase>(Testing::ReadDatabase(R"({"startNodeId": "N01_a",
        "nodes": [
        {"id": "N01_a", "text": "a", "choices": [null, {"id": "x", "text": "x", "next": "N01_b"},
                                                 {"id": "y", "text": "y", "next": "N01_b"}]},
        {"id": "N01_b", "text": "b", "next": "N01_a"}
    ]})"));
    GameState state;
    GameState copied;
    GameState assigned;
    {
        NarrativeSession session(database.get(), &state);
        std::string error;
        ASSERT_TRUE(session.TrySelectChoice("x", error)) << error;
        // Taken after the first choice, so it has to stay at three keys while the session goes on
        // to write a fourth.
        copied = state;
        ASSERT_TRUE(session.TryAdvance(error)) << error;
        ASSERT_TRUE(session.TrySelectChoice("y", error)) << error;
        assigned = state;
        EXPECT_EQ(assigned.executedActions.size(), 4u);
        // Moves the state out and back, so that recorded keys are also shown to survive a move.
        GameState moved = std::move(assigned);
        assigned = std::move(moved);
    }
    // The session has ended with the block above; from here the keys must be readable without the
    // database's ids.
    database.reset();
    EXPECT_EQ(state.executedActions,
              (Strings{"node:N01_a", "choice:N01_a:x:1", "node:N01_b", "choice:N01_a:y:2"}));
    EXPECT_EQ(copied.executedActions, (Strings{"node:N01_a", "choice:N01_a:x:1", "node:N01_b"}));
    // Compares whole states, so the round trip through the move must have lost nothing else
    // either.
    EXPECT_EQ(assigned, state);
    EXPECT_EQ(state.currentNodeId, "N01_b");
}

// A borrowing branch walks like a copy, and what it writes needs neither session nor night.
TEST(NarrativeSession, ABorrowingBranchWalksLikeACopyAndWritesPlainKeys) {
    auto database = std::make_unique<NarrativeDatabase>(Testing::ReadDatabase(LoopNight));
    GameState state;
    GameState branchState;
    GameState copyState;
    {
        NarrativeSession session(database.get(), &state);
        std::string error;
        ASSERT_TRUE(session.TrySelectChoice("x", error)) << error;
        branchState = state;
        copyState = state;
        // The Borrowing tag picks the constructor. The branch is declared after the session and so
        // is destroyed before it, which keeps what it borrows alive.
        NarrativeSession branch(NarrativeSession::Borrowing{}, session, &branchState);
        NarrativeSession copy(session, &copyState);
        EXPECT_TRUE(branch.HasTakenChoice("x") == copy.HasTakenChoice("x"));
        // Both walkers take the same steps: back to N01_a, x refused because its key came with the
        // copied state, then y to N01_b.
        for (NarrativeSession* walker : {&branch, &copy}) {
            ASSERT_TRUE(walker->TryAdvance(error)) << error;
            EXPECT_FALSE(walker->TrySelectChoice("x", error));
            ASSERT_TRUE(walker->TrySelectChoice("y", error)) << error;
            EXPECT_EQ(walker->CurrentNode().id, "N01_b");
        }
        // Neither walker has written to the state of the session they were made from.
        EXPECT_EQ(state.executedActions, (Strings{"node:N01_a", "choice:N01_a:x:0", "node:N01_b"}));
    }
    database.reset();
    EXPECT_EQ(branchState, copyState);
    EXPECT_EQ(branchState.executedActions,
              (Strings{"node:N01_a", "choice:N01_a:x:0", "node:N01_b", "choice:N01_a:y:1"}));
    // N01_a was entered twice, but its key held back the second payment.
    EXPECT_EQ(branchState.money, 1);
    EXPECT_EQ(branchState.anomaly, 1) << "N01_b's effects applied once";
}
