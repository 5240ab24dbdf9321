#include "Systems/SubtractiveRandom.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace Quietwick::Systems {
namespace {

TEST(SubtractiveRandomTests, MatchesTheCheckValues) {
    SubtractiveRandom random(0);
    EXPECT_EQ(random.Next(), 1559595546);
    EXPECT_EQ(random.Next(), 1755192844);
    EXPECT_EQ(random.Next(), 1649316166);
}

TEST(SubtractiveRandomTests, ExtremeSeedsAreDefinedAndDrawsStayInRange) {
    // Seeds whose absolute value is near the top make the seeding arithmetic wrap.
    for (std::int32_t seed :
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -1, 1, 9469}) {
        SCOPED_TRACE(seed);
        SubtractiveRandom random(seed);
        SubtractiveRandom again(seed);
        for (int i = 0; i < 2000; ++i) {
            const std::int32_t raw = random.Next();
            EXPECT_EQ(raw, again.Next());
            ASSERT_GE(raw, 0);
            ASSERT_LT(raw, std::numeric_limits<std::int32_t>::max());
            const double unit = random.NextDouble();
            ASSERT_GE(unit, 0.0);
            ASSERT_LT(unit, 1.0);
            const std::int32_t bounded = random.Next(7);
            ASSERT_GE(bounded, 0);
            ASSERT_LT(bounded, 7);
            (void)again.NextDouble();
            (void)again.Next(7);
        }
    }
    // -seed and seed start from the same absolute value; min and max share one too.
    EXPECT_EQ(SubtractiveRandom(-5).Next(), SubtractiveRandom(5).Next());
    EXPECT_EQ(SubtractiveRandom(std::numeric_limits<std::int32_t>::min()).Next(),
              SubtractiveRandom(std::numeric_limits<std::int32_t>::max()).Next());
    SubtractiveRandom random(1);
    EXPECT_EQ(random.Next(0), 0);
    EXPECT_EQ(random.Next(-3), 0);
}

// Every bounded draw with a bound of 0 or more takes one unit draw, a bound of 0 included,
// so that the draws after it are the same as after any other bounded draw.
TEST(SubtractiveRandomTests, ABoundOfZeroTakesItsDrawAndKeepsTheSequenceInStep) {
    SubtractiveRandom zero(0);
    SubtractiveRandom other(0);
    EXPECT_EQ(zero.Next(0), 0);
    EXPECT_EQ(other.Next(5), 3); // 1559595546 / 2147483647 * 5, truncated
    EXPECT_EQ(zero.Next(), 1755192844);
    EXPECT_EQ(other.Next(), 1755192844);

    SubtractiveRandom negative(0);
    EXPECT_EQ(negative.Next(-1), 0);
    EXPECT_EQ(negative.Next(), 1559595546) << "a negative bound takes no draw";
}

} // namespace
} // namespace Quietwick::Systems
