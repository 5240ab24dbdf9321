/*
 * Checks which ids FindReferences reports for a single story condition or effect, sorted by the
 * list they belong to. Its overloads take a ConditionData or an EffectData and need no story or
 * game state. The two tables compare the lists named in their cases, so an id filed under the
 * wrong one of them fails as well; equipment has a test of its own at the end.
 */
#include "Common/StateReferences.h"

#include <gtest/gtest.h>

using namespace Quietwick;
using namespace Quietwick::Tools;
using Strings = std::vector<std::string>;

TEST(StateReferencesTests, RequirementsReadTheIdsTheEvaluatorLooksAt) {
    struct Case {
        Narrative::ConditionData condition;
        Strings flags, clues, endings, relations, executed;
    };
    // An id written in the target comes back trimmed and in lower case: "Clue : Dry_Raincoat"
    // gives "dry_raincoat", and the value is not used. An id given as the value keeps its case, as
    // "Old_Receipt" does. A dot separates as well as a colon, and only the first colon splits, so
    // "executed:node:n01_a" yields "node:n01_a". A plain number such as sanity belongs to none of
    // the lists.
    const Case cases[] = {
        {{"Clue : Dry_Raincoat", "not_exists", "ignored"}, {}, {"dry_raincoat"}, {}, {}, {}},
        {{"clues", "contains", "Old_Receipt"}, {}, {"Old_Receipt"}, {}, {}, {}},
        {{"ending.bad_next_clerk", "exists", ""}, {}, {}, {"bad_next_clerk"}, {}, {}},
        {{"flag:met_lin", "equals", ""}, {"met_lin"}, {}, {}, {}, {}},
        {{"relation:courier", "greater_or_equal", "40"}, {}, {}, {}, {"courier"}, {}},
        {{"relation:raincoat", "less", "0"}, {}, {}, {}, {"raincoat"}, {}},
        {{"executed:node:n01_a", "exists", ""}, {}, {}, {}, {}, {"node:n01_a"}},
        {{"sanity", ">=", "50"}, {}, {}, {}, {}, {}},
        // Cannot be evaluated, so it reads nothing.
        {{"clue:x", "greater", ""}, {}, {}, {}, {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.condition.target + " " + test.condition.operation + " " + test.condition.value);
        const auto references = FindReferences(test.condition);
        EXPECT_EQ(references.flags, test.flags);
        EXPECT_EQ(references.clues, test.clues);
        EXPECT_EQ(references.endings, test.endings);
        EXPECT_EQ(references.relations, test.relations);
        EXPECT_EQ(references.executed, test.executed);
    }
}

TEST(StateReferencesTests, EffectsWriteWhatTheyAddOrRemoveAndMayMoveTheNight) {
    struct Case {
        Narrative::EffectData effect;
        Strings clues, endings, relations, executed;
        bool changesNight;
    };
    // Adding and removing count alike as writing the id. Spaces around a value are trimmed but its
    // case stays, so " Old_Receipt " gives "Old_Receipt". Only the effect on "night" sets
    // changesNight; money names no id, and the unknown target "mony" is passed over without a
    // reference.
    const Case cases[] = {
        {{"clue:lost_bus_ticket", "unlock", ""}, {"lost_bus_ticket"}, {}, {}, {}, false},
        {{"clue", "remove", " Old_Receipt "}, {"Old_Receipt"}, {}, {}, {}, false},
        {{"ending:unknown_off_map", "add", ""}, {}, {"unknown_off_map"}, {}, {}, false},
        {{"relation:cashier", "set", "0"}, {}, {}, {"cashier"}, {}, false},
        {{"executed", "remove", "node:N01_a"}, {}, {}, {}, {"node:N01_a"}, false},
        {{"night", "set", "1"}, {}, {}, {}, {}, true},
        {{"money", "add", "5"}, {}, {}, {}, {}, false},
        {{"mony", "add", "5"}, {}, {}, {}, {}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.effect.target + " " + test.effect.operation + " " + test.effect.value);
        const auto references = FindReferences(test.effect);
        EXPECT_EQ(references.clues, test.clues);
        EXPECT_EQ(references.endings, test.endings);
        EXPECT_EQ(references.relations, test.relations);
        EXPECT_EQ(references.executed, test.executed);
        EXPECT_EQ(references.changesNight, test.changesNight);
    }
}

// Equipment follows the same rules for case and spaces: "Equipment:Camera" gives "camera", while
// the value "Mirror" keeps its capital.
TEST(StateReferencesTests, EquipmentIsReadAndWrittenLikeTheOtherLists) {
    EXPECT_EQ(FindReferences(Narrative::ConditionData{"Equipment:Camera", "exists", ""}).equipment,
              Strings{"camera"});
    EXPECT_EQ(FindReferences(Narrative::ConditionData{"equipment", "not_exists", "Mirror"}).equipment,
              Strings{"Mirror"});
    EXPECT_EQ(FindReferences(Narrative::EffectData{"equipment", "add", " radio "}).equipment,
              Strings{"radio"});
    EXPECT_EQ(FindReferences(Narrative::EffectData{"equipment:locker", "remove", ""}).equipment,
              Strings{"locker"});
    // The target's kind decides, not the id: a flag called "camera" is not the piece of equipment
    // with that name.
    EXPECT_TRUE(FindReferences(Narrative::EffectData{"flag:camera", "add", ""}).equipment.empty());
}
