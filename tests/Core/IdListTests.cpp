/*
 * Tests IdList, an ordered list of string ids, mainly by applying the same random operations to it
 * and to ReferenceList, a plain vector that searches linearly, and comparing the two. Further
 * tests follow the revision number and the ids appended as numbers, which a Speller turns into
 * strings when the list is read. CountingSpeller counts those calls, so the tests can tell when
 * and how often an id was spelt. The random generators have fixed seeds, so a failure comes back
 * on the next run.
 */
#include "Base/Text.h"
#include "Core/IdList.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>
#include <unordered_set>

using Quietwick::Core::IdList;

namespace {

// The list rules written the plain way, to check the indexed list against.
struct ReferenceList {
    // May hold blanks and repeats, since the tests push values here directly to match PushBack,
    // which checks nothing.
    std::vector<std::string> values;

    static bool Blank(const std::string& v) { return Quietwick::Base::Text::IsBlank(v); }
    // A blank value is never reported as contained, even when one was pushed into the list.
    bool Contains(const std::string& v) const {
        return !Blank(v) && std::find(values.begin(), values.end(), v) != values.end();
    }
    bool AddUnique(const std::string& v) {
        if (Blank(v) || Contains(v))
            return false;
        values.push_back(v);
        return true;
    }
    // Removes the first occurrence only, so later repeats stay; a blank value is refused even if
    // it is in the list.
    bool RemoveValue(const std::string& v) {
        if (Blank(v))
            return false;
        auto found = std::find(values.begin(), values.end(), v);
        if (found == values.end())
            return false;
        values.erase(found);
        return true;
    }
    // Keeps the last occurrence of each value by walking backwards and inserting at the front.
    // From a, b, a it takes the last a, puts b before it and skips the first a as seen, which
    // leaves b, a.
    void Normalize() {
        std::vector<std::string> kept;
        std::unordered_set<std::string> seen;
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            if (!Blank(*it) && seen.insert(*it).second)
                kept.insert(kept.begin(), *it);
        }
        values = kept;
    }
};

} // namespace

TEST(IdList, MatchesThePlainRulesUnderRandomOperations) {
    const std::string pool[] = {"a", "b", "c", "A", " a", "", "   ", "\u3000", "node:N01_x", "node:N01_y"};
    std::mt19937 random(1234);
    for (int round = 0; round < 200; ++round) {
        IdList list;
        ReferenceList reference;
        for (int step = 0; step < 60; ++step) {
            const std::string& value = pool[random() % std::size(pool)];
            SCOPED_TRACE(testing::Message()
                         << "round " << round << " step " << step << " value '" << value << "'");
            switch (random() % 6) {
            case 0:
                list.PushBack(value);
                reference.values.push_back(value);
                break;
            case 1:
                ASSERT_EQ(list.AddUnique(value), reference.AddUnique(value));
                break;
            case 2:
                ASSERT_EQ(list.RemoveValue(value), reference.RemoveValue(value));
                break;
            case 3:
                list.RemoveEmptyAndDuplicates();
                reference.Normalize();
                break;
            case 4: {
                auto isValue = [&](const std::string& v) { return v == value; };
                // Unlike RemoveValue, this removes every match, and blank values too when the
                // predicate accepts them.
                list.RemoveIf(isValue);
                std::erase_if(reference.values, isValue);
                break;
            }
            default:
                ASSERT_EQ(list.Contains(value), reference.Contains(value));
            }
            // Compared after every step, so that the trace names the operation that made the two
            // lists differ.
            ASSERT_EQ(list, reference.values);
        }
    }
}

TEST(IdList, CopiesAreIndependent) {
    IdList list{"x", "y"};
    list.RemoveEmptyAndDuplicates();
    IdList copy = list;
    EXPECT_TRUE(copy.AddUnique("z"));
    // The id added to the copy must not show up in the original, through its values or through
    // whatever it uses for lookup.
    EXPECT_FALSE(list.Contains("z"));
    EXPECT_TRUE(copy.Contains("x"));
    EXPECT_EQ(copy, (std::vector<std::string>{"x", "y", "z"}));
}

TEST(IdList, LongListsKeepThePlainRules) {
    // Hundreds of ids, as a long night records: membership goes through the hash table.
    std::vector<std::string> pool{"", " "};
    for (int i = 0; i < 300; ++i)
        pool.push_back("node:N01_" + std::to_string(i));
    std::mt19937 random(99);
    IdList list;
    ReferenceList reference;
    for (int step = 0; step < 3000; ++step) {
        const std::string& value = pool[random() % pool.size()];
        SCOPED_TRACE(testing::Message() << "step " << step << " value '" << value << "'");
        // Twelve of the twenty outcomes add and two remove one value, so the list grows long in
        // spite of the occasional clean-up. 18 and 19 fall through to the lookup.
        const auto operation = random() % 20;
        if (operation < 12) {
            ASSERT_EQ(list.AddUnique(value), reference.AddUnique(value));
        } else if (operation < 14) {
            ASSERT_EQ(list.RemoveValue(value), reference.RemoveValue(value));
        } else if (operation == 14) {
            list.PushBack(value);
            reference.values.push_back(value);
        } else if (operation == 15) {
            list.RemoveEmptyAndDuplicates();
            reference.Normalize();
        } else if (operation == 16) {
            // The test for empty comes first because PushBack may have stored "", and back() on an
            // empty string is undefined.
            auto endsInSeven = [](const std::string& v) { return !v.empty() && v.back() == '7'; };
            list.RemoveIf(endsInSeven);
            std::erase_if(reference.values, endsInSeven);
        } else if (operation == 17) {
            // A round trip through a copy has to leave the contents as they were, so the reference
            // is not touched.
            IdList copy = list;
            list = copy;
        } else {
            ASSERT_EQ(list.Contains(value), reference.Contains(value));
        }
        ASSERT_EQ(list, reference.values);
    }
    EXPECT_GT(list.size(), 100u) << "the list grew past the scanned size";
}

// Whoever keeps something derived from a list tells by its revision whether it still holds:
// every change raises it, a call that changes nothing leaves it, and an assignment raises
// it past both lists' revisions, so a list assigned one with fewer changes behind it still
// reads as changed.
TEST(IdListTests, RevisionRisesWithEveryChangeOnly) {
    IdList list;
    std::uint64_t seen = list.Revision();
    // Each call also moves seen up to the current revision, so a check covers just the operations
    // since the one before it.
    auto changed = [&] {
        const bool rose = list.Revision() > seen;
        seen = list.Revision();
        return rose;
    };
    list.AddUnique("a");
    EXPECT_TRUE(changed());
    list.AddUnique("a");
    // These calls find nothing to do: "b" is not in the list, the predicate matches nothing, and
    // the list holds a single "a". One check after them covers them together.
    list.RemoveValue("b");
    list.RemoveIf([](const std::string&) { return false; });
    list.RemoveEmptyAndDuplicates();
    EXPECT_FALSE(changed());
    list.AddAbsent("b");
    EXPECT_TRUE(changed());
    list.RemoveValue("a");
    EXPECT_TRUE(changed());
    list.RemoveIf([](const std::string& value) { return value == "b"; });
    EXPECT_TRUE(changed());
    list.PushBack("c");
    EXPECT_TRUE(changed());
    list.PushBack("c");
    list.RemoveEmptyAndDuplicates();
    EXPECT_TRUE(changed());
    list.Assign({"d"});
    EXPECT_TRUE(changed());

    const IdList fresh{"e"};
    list = fresh;
    EXPECT_TRUE(changed());
    EXPECT_EQ(list, fresh);
    list = IdList{"f"};
    EXPECT_TRUE(changed());
    EXPECT_TRUE(list.Contains("f"));
}

namespace {

// Spells number n as prefix + n, counting how often it was asked.
struct CountingSpeller : IdList::Speller {
    explicit CountingSpeller(std::string prefix) : prefix(std::move(prefix)) {}
    void Spell(std::uint32_t number, std::string& out) const override {
        ++spelt;
        // Replaces whatever out held instead of appending to it.
        out = prefix + std::to_string(number);
    }
    std::string prefix;
    // Mutable because Spell is const and still has to count its calls.
    mutable int spelt = 0;
};

} // namespace

// Ids appended by number cost no string until the list is read; then every way of reading
// finds them spelt, in the order they were appended among the others, and once only.
TEST(IdList, NumberedIdsAreSpeltOnlyWhenRead) {
    using Strings = std::vector<std::string>;
    // The numbers 3 and 1 are appended between a and b, and 7 at the end. They keep that order and
    // are not sorted.
    const Strings expected{"a", "k3", "k1", "b", "k7"};
    struct Read {
        const char* name;
        std::function<void(const IdList&)> check;
    };
    const Read reads[] = {
        {"Values", [&](const IdList& l) { EXPECT_EQ(l.Values(), expected); }},
        {"iteration", [&](const IdList& l) { EXPECT_EQ(Strings(l.begin(), l.end()), expected); }},
        {"index", [&](const IdList& l) { EXPECT_EQ(l[2], "k1"); }},
        {"front and back", [&](const IdList& l) { EXPECT_EQ(l.front() + l.back(), "ak7"); }},
        {"Contains", [&](const IdList& l) { EXPECT_TRUE(l.Contains("k3")); }},
        {"equality", [&](const IdList& l) { EXPECT_EQ(l, IdList(expected)); }},
        {"PrintTo",
         [&](const IdList& l) {
             std::ostringstream out;
             PrintTo(l, &out);
             EXPECT_EQ(out.str(), R"({ "a", "k3", "k1", "b", "k7" })");
         }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.name);
        // A new speller and list for each way of reading, so that each one is the first to meet an
        // unspelt number and the count starts at 0.
        auto speller = std::make_shared<CountingSpeller>("k");
        IdList list;
        list.AddUnique("a");
        list.AddAbsentNumbered(speller, 3);
        list.AddAbsentNumbered(speller, 1);
        // A write spells what came before it, so the order holds.
        list.AddUnique("b");
        // Adding "b" had to spell 3 and 1; the 7 appended next stays a number until a read.
        EXPECT_EQ(speller->spelt, 2);
        const std::uint64_t revision = list.Revision();
        list.AddAbsentNumbered(speller, 7);
        // Appending a number counts as a change at once, before the id has been spelt.
        EXPECT_GT(list.Revision(), revision);
        EXPECT_EQ(list.size(), 5u);
        EXPECT_FALSE(list.empty());
        EXPECT_EQ(speller->spelt, 2) << "size and empty spell nothing";
        // A copy holds the numbers as well, and spells them for itself.
        const IdList copy = list;
        read.check(list);
        // Reading the list spells the 7 and takes the count from 2 to 3. The copy was made while
        // that id was still a number, so comparing the copy later spells it again and gives 4.
        EXPECT_EQ(speller->spelt, 3);
        read.check(list);
        EXPECT_EQ(speller->spelt, 3) << "spelt once";
        EXPECT_EQ(copy, IdList(expected));
        EXPECT_EQ(speller->spelt, 4);
    }
}

TEST(IdList, NumberedIdsOfTwoSpellersAndAnUncleanList) {
    auto first = std::make_shared<CountingSpeller>("first:");
    auto second = std::make_shared<CountingSpeller>("second:");
    IdList list;
    list.AddAbsentNumbered(first, 1);
    // The same number under another speller is a different id, so the list has to keep track of
    // which speller each number belongs to, even when they alternate.
    list.AddAbsentNumbered(second, 1);
    list.AddAbsentNumbered(first, 2);
    // The list keeps its speller alive.
    first.reset();
    EXPECT_EQ(list, (std::vector<std::string>{"first:1", "second:1", "first:2"}));

    // A list not yet free of blanks and repeats takes the id spelt at once.
    IdList raw;
    raw.PushBack("x");
    raw.PushBack("x");
    raw.AddAbsentNumbered(second, 5);
    // One call came from "second:1" when list was compared above, the other from "second:5", spelt
    // as soon as it was appended to raw.
    EXPECT_EQ(second->spelt, 2);
    raw.RemoveEmptyAndDuplicates();
    EXPECT_EQ(raw, (std::vector<std::string>{"x", "second:5"}));

    // Assigning replaces the numbered ids as well.
    list.AddAbsentNumbered(second, 9);
    list.Assign({"y"});
    EXPECT_EQ(list, (std::vector<std::string>{"y"}));
    // Still 2: Assign dropped the 9 without spelling it.
    EXPECT_EQ(second->spelt, 2);
}

// Numbered appends mixed with every other operation, reading only now and then, so that
// numbers pile up across writes and copies.
TEST(IdList, NumberedIdsKeepThePlainRulesUnderRandomOperations) {
    // "n:1" to "n:3" are also ids the speller can produce, so adding, removing and looking up by
    // string must find ids that were appended as numbers.
    const std::string pool[] = {"a", "b", "", " ", "n:1", "n:2", "n:3"};
    auto speller = std::make_shared<CountingSpeller>("n:");
    std::mt19937 random(4321);
    for (int round = 0; round < 200; ++round) {
        IdList list;
        ReferenceList reference;
        for (int step = 0; step < 60; ++step) {
            const std::string& value = pool[random() % std::size(pool)];
            const auto number = static_cast<std::uint32_t>(1 + random() % 40);
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step);
            switch (random() % 9) {
            case 0:
            case 1:
            case 2:
                // AddAbsentNumbered is called only for an id the list does not hold yet, so the
                // reference is asked first. The id may be there already, from an earlier number or
                // as a string from the pool.
                if (!reference.Contains("n:" + std::to_string(number))) {
                    list.AddAbsentNumbered(speller, number);
                    reference.values.push_back("n:" + std::to_string(number));
                }
                break;
            case 3:
                ASSERT_EQ(list.AddUnique(value), reference.AddUnique(value));
                break;
            case 4:
                ASSERT_EQ(list.RemoveValue(value), reference.RemoveValue(value));
                break;
            case 5:
                list.PushBack(value);
                reference.values.push_back(value);
                break;
            case 6:
                list.RemoveEmptyAndDuplicates();
                reference.Normalize();
                break;
            case 7: {
                // Copies the list and moves the copy back, which must carry over the numbers not
                // yet spelt as well as the strings.
                IdList copy = list;
                list = std::move(copy);
                break;
            }
            default:
                ASSERT_EQ(list.Contains(value), reference.Contains(value));
            }
            // The size can be checked at every step because asking for it spells nothing. The full
            // comparison reads the list, so it runs on about one step in four and lets numbers
            // gather in between.
            ASSERT_EQ(list.size(), reference.values.size());
            if (random() % 4 == 0) {
                ASSERT_EQ(list, reference.values);
            }
        }
        // Catches what the last steps of the round did if none of them ended in a full comparison.
        ASSERT_EQ(list, reference.values);
    }
}
