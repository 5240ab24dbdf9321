#include "Narrative/CompiledRules.h"
#include "Narrative/NarrativeNodeIndex.h"
#include "Narrative/NarrativeSession.h"
#include "NarrativeTestSupport.h"

#include <gtest/gtest.h>

using namespace Quietwick::Narrative;
using Quietwick::Core::GameState;

namespace {

// Where a fault sits and what it says, for comparing whole lists at once.
std::string Describe(const RuleFault& fault) {
    std::string place = "node " + std::to_string(fault.node);
    if (fault.choice)
        place += " choice " + std::to_string(*fault.choice);
    place += fault.list == RuleFault::List::Requirements ? " requirements " : " effects ";
    return place + std::to_string(fault.index) + ": " + fault.message;
}

std::vector<std::string> Faults(const NarrativeNodeIndex& index) {
    std::vector<std::string> described;
    for (const RuleFault& fault : index.RuleFaults())
        described.push_back(Describe(fault));
    return described;
}

// The records built here are copies, which carry no index of their own.
std::vector<std::string> Faults(const NarrativeDatabase& database) {
    return Faults(NarrativeNodeIndex(database.nodes));
}

} // namespace

// Every requirement and effect that fails whatever the state is found when the night is
// read, all of them in one pass, in file order, with the words the run would show.
TEST(CompiledRules, ReadingANightFindsEveryFaultyRuleWithItsPlace) {
    const auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "t",
         "requirements": [{"target": "sanity", "operation": ">=", "value": "10"},
                          {"target": "mony", "value": "1"}],
         "effects": [{"target": "sanity", "value": "99999999999"}, null,
                     {"target": "flag:ok", "operation": "unlock"}],
         "choices": [
           {"id": "go", "text": "g", "next": "N01_b",
            "requirements": [{"target": "flag:x", "operation": "not exist"}],
            "effects": [{"target": "relation:raincoat", "operation": "Unlock", "value": "5"}]},
           {"id": "fine", "text": "f", "next": "N01_b"}]},
        {"id": "N01_b", "text": "t",
         "requirements": [null, {"target": "sanity", "operation": "greater", "value": "5.0"}],
         "effects": [{"target": "clue"}, {"target": "currentNodeId", "operation": "add"},
                     {"target": "flag:a", "operation": "toggle"}, {"target": "money", "operation": "Remove", "value": "1"}]}
    ]})");
    const std::vector<std::string> expected{
        "node 0 requirements 1: 未知条件目标：mony",
        "node 0 effects 0: 数值效果的值必须是整数：99999999999",
        "node 0 effects 1: 效果不能为空。",
        "node 0 choice 0 requirements 0: 集合条件不支持操作符：notexist",
        "node 0 choice 0 effects 0: 关系效果不支持操作符：Unlock",
        "node 1 requirements 0: 条件不能为空。",
        "node 1 requirements 1: 条件 sanity 的值必须是整数：5.0",
        "node 1 effects 0: 未知效果目标：clue",
        "node 1 effects 1: currentNodeId 只支持 set 操作。",
        "node 1 effects 2: 集合效果不支持操作符：toggle",
        "node 1 effects 3: 数值效果不支持操作符：Remove",
    };
    EXPECT_EQ(Faults(database), expected);

    // The night still reads and validates as before; the faults are what a step meets.
    std::optional<NarrativeDatabase> parsed;
    std::optional<NarrativeValidationResult> validation;
    std::string error;
    const std::string json = R"({"startNodeId": "N01_a", "nodes": [{"id": "N01_a", "text": "t",
        "effects": [{"target": "sanity", "value": "1"}, {"target": "mony", "value": "1"}]}]})";
    ASSERT_TRUE(NarrativeConfigService::TryParse(json, parsed, validation, error)) << error;
    // The reader's own index holds them, so the game has them as soon as the night is read.
    ASSERT_NE(parsed->nodeIndex.Get(), nullptr);
    ASSERT_EQ(Faults(*parsed->nodeIndex.Get()),
              std::vector<std::string>{"node 0 effects 1: 未知效果目标：mony"});
    GameState state;
    state.sanity = 50;
    try {
        NarrativeSession session(&*parsed, &state);
        ADD_FAILURE() << "the faulty effect must stop the entry";
    } catch (const std::exception& thrown) {
        EXPECT_EQ(std::string(thrown.what()).substr(0, std::string("未知效果目标：mony").size()),
                  "未知效果目标：mony");
    }
    EXPECT_EQ(state.sanity, 51) << "the effect before the faulty one stays applied";
}

TEST(CompiledRules, SoundRulesAndSkippedNodesGiveNoFaults) {
    // A repeated id and a node without one are validation errors, never played: not compiled.
    const auto database = Testing::ReadDatabase(R"({"startNodeId": "N01_a", "nodes": [
        {"id": "N01_a", "text": "t", "requirements": [{"target": " Money ", "operation": "NOT_EQUAL", "value": " 3 "},
                                                       {"target": "executed:node:n01_a", "operation": "not_exists"},
                                                       {"target": "clues", "value": "Wet Coins"}],
         "effects": [{"target": "progress.currentNodeId", "operation": "set", "value": ""},
                     {"target": "executed", "operation": "remove", "value": " node:N01_a "},
                     {"target": "night", "value": "+1"}]},
        {"id": "N01_a", "effects": [{"target": "mony"}]},
        {"effects": [{"target": "mony"}]}
    ]})");
    EXPECT_TRUE(Faults(database).empty());
}

// A compiled requirement or effect gives what its words give, also on the edge of the
// integer rule and of the scoped forms; the evaluator and executor tests hold the rest.
TEST(CompiledRules, CompiledFormsKeepTheirOperandsAndIds) {
    struct Case {
        ConditionData condition;
        CompiledCondition::Kind kind;
        std::int32_t operand;
        std::string text;
    };
    const Case cases[] = {
        {{"money", ">=", "-2147483648"}, CompiledCondition::Kind::Number, -2147483647 - 1, ""},
        {{"Relation . Raincoat", "<", "+7"}, CompiledCondition::Kind::Relation, 7, "raincoat"},
        {{"flag:Met_Lin", "exists", "ignored"}, CompiledCondition::Kind::Member, 0, "met_lin"},
        {{"flag", "exists", " Met_Lin"}, CompiledCondition::Kind::Member, 0, " Met_Lin"},
        {{"money", "==", "2147483648"},
         CompiledCondition::Kind::Fault,
         0,
         "条件 money 的值必须是整数：2147483648"},
        {{"flag:", "exists", ""}, CompiledCondition::Kind::Fault, 0, "未知条件目标：flag:"},
        {{"executed", "exists", "node:x"}, CompiledCondition::Kind::Fault, 0, "未知条件目标：executed"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.condition.target + " " + test.condition.operation + " " + test.condition.value);
        std::string arena;
        const CompiledCondition compiled = CompileCondition(&test.condition, arena);
        EXPECT_EQ(compiled.kind, test.kind);
        if (test.kind == CompiledCondition::Kind::Number || test.kind == CompiledCondition::Kind::Relation) {
            EXPECT_EQ(compiled.operand, test.operand);
        }
        EXPECT_EQ(compiled.text.In(arena), test.text);
    }
}
