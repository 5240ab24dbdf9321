/*
 * Pins down how story conditions are read and judged against a game state. A condition names a
 * target, an operation and a value; targets and operations are normalized first, then the target
 * selects either a number comparison or a membership test. Tables of cases run through a shared
 * helper that compares three results: whether the condition could be evaluated, whether it holds,
 * and the error text. A condition that evaluates but does not hold leaves the error empty, which
 * sets it apart from a broken one.
 */
#include "Narrative/ConditionEvaluator.h"

#include <gtest/gtest.h>

using namespace Quietwick::Narrative;
using Quietwick::Core::GameState;

namespace {

struct Case {
    std::string target;
    std::string operation;
    std::string value;
    // Evaluated means the condition was understood; holds is its answer, and is false whenever it
    // was not understood.
    bool evaluated;
    bool holds;
    std::string error;
};

GameState SampleState() {
    GameState state;
    state.money = 50;
    state.sanity = 40;
    state.anomaly = 7;
    state.currentNight = 3;
    state.flags = {"a", "met_lin"};
    state.equipment = {"camera"};
    state.unlockedClues = {"wet_coins"};
    state.unlockedEndings = {"good_morning_witness"};
    // The first entry keeps its capital letters, so a lower-cased id from a target cannot match
    // it, while the second can be found.
    state.executedActions = {"node:N01_open", "x"};
    state.SetRelation("raincoat", 20);
    return state;
}

void Check(const std::vector<Case>& cases) {
    const GameState state = SampleState();
    for (const auto& c : cases) {
        SCOPED_TRACE("target '" + c.target + "' op '" + c.operation + "' value '" + c.value + "'");
        ConditionData condition{c.target, c.operation, c.value};
        // Both outputs start with wrong contents, so a call that forgets to write one of them
        // fails the check.
        bool holds = !c.holds;
        std::string error = "stale";
        EXPECT_EQ(ConditionEvaluator::TryEvaluate(&condition, &state, holds, error), c.evaluated);
        EXPECT_EQ(holds, c.holds);
        EXPECT_EQ(error, c.error);
    }
}

} // namespace

TEST(ConditionEvaluator, NormalizeForgivesCaseAndSpaces) {
    // White space is trimmed at both ends, including the wide and the no-break space. Inside the
    // text plain spaces are removed but a tab stays, and letters outside ASCII are lowered too.
    const std::pair<std::string, std::string> cases[] = {
        {" Greater Or Equal ", "greaterorequal"},
        {"Relation : Raincoat", "relation:raincoat"},
        {"\u3000Money\u00a0", "money"},
        {"a\tb", "a\tb"},
        {"   ", ""},
        {"", ""},
        {"FLAG:Ünïcode", "flag:ünïcode"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ConditionEvaluator::Normalize(input), expected) << input;
}

TEST(ConditionEvaluator, ScopedIds) {
    // The prefix must be followed by a colon or a dot and then by an id that is not blank. A blank
    // id fails but is still written out, as the wide-space case shows; where the prefix itself
    // does not match, the output is emptied.
    const std::tuple<std::string, std::string, bool, std::string> cases[] = {
        {"flag:x", "flag", true, "x"},
        {"flag.x", "flag", true, "x"},
        {"flag:", "flag", false, ""},
        {"flag", "flag", false, ""},
        {"flags:x", "flag", false, ""},
        {"flag-x", "flag", false, ""},
        {"flag:\u3000", "flag", false, "\u3000"},
        {"relation:raincoat", "relation", true, "raincoat"},
        {"", "flag", false, ""},
        {"flag:x", "", false, ""},
    };
    for (const auto& [target, prefix, ok, id] : cases) {
        SCOPED_TRACE(target + " / " + prefix);
        std::string scoped = "stale";
        EXPECT_EQ(ConditionEvaluator::TryGetScopedId(target, prefix, scoped), ok);
        EXPECT_EQ(scoped, id);
    }
}

TEST(ConditionEvaluator, NumericTargets) {
    // Values are whole numbers with an optional sign and may have a space after them; separators,
    // hex and decimals are refused. An unknown relation counts as 0, so it is not below 0 but is
    // at most 0. The value is checked before the operation: with both wrong, the error is about
    // the value. That error quotes the target as written, leading space included, while an
    // operation error shows the normalized form, so "not equal" appears as "notequal".
    Check({
        {"money", "greater_or_equal", "50", true, true, ""},
        {"money", "greater", "50", true, false, ""},
        {"money", ">=", "50 ", true, true, ""},
        {"Money ", "NOT_EQUAL", "49", true, true, ""},
        {"money", "equals", "+50", true, true, ""},
        {"sanity", "<", "41", true, true, ""},
        {"sanity", "less_or_equal", "39", true, false, ""},
        {"anomaly", "==", "7", true, true, ""},
        {"night", "lessorequal", "3", true, true, ""},
        {"CurrentNight", "greaterorequal", "4", true, false, ""},
        {"relation:raincoat", "greater", "19", true, true, ""},
        {"relation.Raincoat", "!=", "20", true, false, ""},
        {"relation:stranger", "<", "0", true, false, ""},
        {"relation:stranger", "<=", "0", true, true, ""},
        {"money", "not equal", "1", false, false, "数值条件不支持操作符：notequal"},
        {"money", "notequal", "1", false, false, "数值条件不支持操作符：notequal"},
        {"money", "contains", "1", false, false, "数值条件不支持操作符：contains"},
        {"money", "", "1", false, false, "数值条件不支持操作符："},
        {" Money", "bogus", "5.0", false, false, "条件  Money 的值必须是整数：5.0"},
        {"money", ">", "1,000", false, false, "条件 money 的值必须是整数：1,000"},
        {"money", ">", "0x10", false, false, "条件 money 的值必须是整数：0x10"},
        {"money", ">", "", false, false, "条件 money 的值必须是整数："},
        {"money", ">", "-5", true, true, ""},
    });
}

TEST(ConditionEvaluator, MembershipTargets) {
    // An id inside the target wins over the value: "flag:a" holds whatever the value says. Such an
    // id is normalized and so ignores case, but a plain value is compared exactly, so "A" and " a"
    // do not match "a". A blank id is in no set, which makes "exists" false and "not_exists" true
    // without an error. Flags, equipment, clues and endings may be named without an id; "executed"
    // may not, and is then reported as an unknown target.
    Check({
        {"flag", "equals", "a", true, true, ""},
        {"flag", "equals", "A", true, false, ""},
        {"flag", "equals", " a", true, false, ""},
        {"flags", "exists", "met_lin", true, true, ""},
        {"flag:A", "equals", "", true, true, ""},
        {"flag:a", "equals", "something_else", true, true, ""},
        {"flag:zzz", "not_exists", "a", true, true, ""},
        {"Equipment:Camera", "contains", "", true, true, ""},
        {"equipment", "notcontains", "radio", true, true, ""},
        {"clue:wet_coins", "==", "", true, true, ""},
        {"clues", "!=", "wet_coins", true, false, ""},
        {"ending.good_morning_witness", "exists", "", true, true, ""},
        {"endings", "notequals", "bad_next_clerk", true, true, ""},
        {"executed:x", "exists", "", true, true, ""},
        {"executed:node:N01_open", "exists", "", true, false, ""},
        {"flag", "exists", "", true, false, ""},
        {"flag", "not_exists", "  ", true, true, ""},
        {"flag", "", "a", false, false, "集合条件不支持操作符："},
        {"flag", ">", "a", false, false, "集合条件不支持操作符：>"},
        {"flag", "notequal", "a", false, false, "集合条件不支持操作符：notequal"},
        {"executed", "exists", "x", false, false, "未知条件目标：executed"},
        {"flag:", "exists", "x", false, false, "未知条件目标：flag:"},
        {"Relation:", "==", "1", false, false, "未知条件目标：Relation:"},
        {"", "equals", "", false, false, "未知条件目标："},
        {"guests", "equals", "x", false, false, "未知条件目标：guests"},
    });
}

TEST(ConditionEvaluator, DefaultOperationIsEquality) {
    const GameState state = SampleState();
    // The operation is left unset here and below, to show that the same default works for a set
    // and for a number.
    ConditionData presence;
    presence.target = "flag";
    presence.value = "a";
    ConditionData number;
    number.target = "money";
    number.value = "50";
    bool holds = false;
    std::string error;
    ASSERT_TRUE(ConditionEvaluator::TryEvaluate(&presence, &state, holds, error));
    EXPECT_TRUE(holds);
    ASSERT_TRUE(ConditionEvaluator::TryEvaluate(&number, &state, holds, error));
    EXPECT_TRUE(holds);
}

TEST(ConditionEvaluator, EvaluateAllStopsAtTheFirstFailure) {
    const GameState state = SampleState();
    std::string error = "stale";
    ConditionList empty;
    // Having no conditions, as an empty list or a null one, counts as all of them holding, and
    // clears an old error. A null state fails even then.
    EXPECT_TRUE(ConditionEvaluator::EvaluateAll(&empty, &state, error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(ConditionEvaluator::EvaluateAll(nullptr, &state, error));
    EXPECT_FALSE(ConditionEvaluator::EvaluateAll(&empty, nullptr, error));
    EXPECT_EQ(error, "游戏状态不能为空。");

    // An empty entry in the list is an error, not a condition to skip.
    ConditionList onlyMissing{std::nullopt};
    EXPECT_FALSE(ConditionEvaluator::EvaluateAll(onlyMissing, state, error));
    EXPECT_EQ(error, "条件不能为空。");

    // Money is 50, so the first condition is understood but false. The broken second one would
    // have left an error text had it been reached.
    ConditionList failsThenBroken{ConditionData{"money", ">", "100"}, ConditionData{"money", "bogus", "1"}};
    EXPECT_FALSE(ConditionEvaluator::EvaluateAll(failsThenBroken, state, error));
    EXPECT_EQ(error, "") << "requirements after one that does not hold are not evaluated";

    ConditionList holdsThenBroken{ConditionData{"money", ">", "1"}, ConditionData{"money", "bogus", "1"}};
    EXPECT_FALSE(ConditionEvaluator::EvaluateAll(holdsThenBroken, state, error));
    EXPECT_EQ(error, "数值条件不支持操作符：bogus");

    ConditionList allHold{ConditionData{"money", ">", "1"}, ConditionData{"flag", "exists", "a"}};
    EXPECT_TRUE(ConditionEvaluator::EvaluateAll(allHold, state, error));
}

TEST(ConditionEvaluator, MissingInputs) {
    const GameState state;
    ConditionData condition{"money", "equals", "0"};
    // Starts as true so that the check below proves a failed call resets it.
    bool holds = true;
    std::string error;
    EXPECT_FALSE(ConditionEvaluator::TryEvaluate(nullptr, &state, holds, error));
    EXPECT_EQ(error, "条件不能为空。");
    EXPECT_FALSE(holds);
    EXPECT_FALSE(ConditionEvaluator::TryEvaluate(&condition, nullptr, holds, error));
    EXPECT_EQ(error, "游戏状态不能为空。");
}

TEST(ConditionEvaluator, NormalizeFindsAnOddByteAtAnyPosition) {
    // Words are checked eight bytes at a time; an odd byte must be found wherever it sits.
    const std::pair<char, std::string> odd[] = {{'Q', "q"}, {' ', ""},  {'\t', "\t"}, {'\x7f', "\x7f"},
                                                {'@', "@"}, {'[', "["}, {'A', "a"},   {'Z', "z"},
                                                {'!', "!"}, {'~', "~"}};
    // Lengths up to 20 give two full groups of eight and a rest of four, so the odd byte visits
    // each place in a group and in the shorter tail.
    for (std::size_t length = 1; length <= 20; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const auto& [byte, normal] : odd) {
                std::string word(length, 'x');
                word[at] = byte;
                std::string expected(length, 'x');
                // Replacing one byte with an empty string removes it: a space at index 1 of three
                // characters leaves "xx".
                expected.replace(at, 1, normal);
                if (byte == ' ' || byte == '\t') {
                    // White space at either end is trimmed; inside, a space goes and a tab stays.
                    expected = std::string(at, 'x') + (at > 0 && at + 1 < length ? normal : "") +
                               std::string(length - at - 1, 'x');
                }
                SCOPED_TRACE(testing::Message()
                             << "length " << length << " at " << at << " byte " << int(byte));
                EXPECT_EQ(ConditionEvaluator::Normalize(word), expected);
            }
        }
    }
    // The bytes are the UTF-8 form of the two expected characters, which must come through
    // unchanged although each spans three bytes.
    EXPECT_EQ(ConditionEvaluator::Normalize("relation:\xe9\x9b\xa8\xe8\xa1\xa3"), "relation:\u96e8\u8863");
}
