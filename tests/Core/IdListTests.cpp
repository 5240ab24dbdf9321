#include "Base/Text.h"
#include "Core/IdList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <unordered_set>

using Quietwick::Core::IdList;

namespace {

// The list rules written the plain way, to check the indexed list against.
struct ReferenceList {
    std::vector<std::string> values;

    static bool Blank(const std::string& v) { return Quietwick::Core::Text::IsBlank(v); }
    bool Contains(const std::string& v) const {
        return !Blank(v) && std::find(values.begin(), values.end(), v) != values.end();
    }
    bool AddUnique(const std::string& v) {
        if (Blank(v) || Contains(v))
            return false;
        values.push_back(v);
        return true;
    }
    bool RemoveValue(const std::string& v) {
        if (Blank(v))
            return false;
        auto found = std::find(values.begin(), values.end(), v);
        if (found == values.end())
            return false;
        values.erase(found);
        return true;
    }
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
                list.RemoveIf(isValue);
                std::erase_if(reference.values, isValue);
                break;
            }
            default:
                ASSERT_EQ(list.Contains(value), reference.Contains(value));
            }
            ASSERT_EQ(list, reference.values);
        }
    }
}

TEST(IdList, CopiesAreIndependent) {
    IdList list{"x", "y"};
    list.RemoveEmptyAndDuplicates();
    IdList copy = list;
    EXPECT_TRUE(copy.AddUnique("z"));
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
            auto endsInSeven = [](const std::string& v) { return !v.empty() && v.back() == '7'; };
            list.RemoveIf(endsInSeven);
            std::erase_if(reference.values, endsInSeven);
        } else if (operation == 17) {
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
    auto changed = [&] {
        const bool rose = list.Revision() > seen;
        seen = list.Revision();
        return rose;
    };
    list.AddUnique("a");
    EXPECT_TRUE(changed());
    list.AddUnique("a");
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
