/*
 * Parses values of the safe-area option and applies the insets to screens of different sizes, then
 * checks that malformed values are refused.
 */
#include "Engine/Host/SafeAreaInsets.h"

#include <gtest/gtest.h>

using namespace Quietwick::Engine;

TEST(SafeAreaInsets, OptionValues) {
    struct Case {
        const char* text;
        int width, height;
        RectF expected;
    };
    // Two numbers are top and bottom, four are top, bottom, left and right, and y counts up from
    // the bottom. "90,60" on 960 rows starts at 60 and is 960 - 150 = 810 high. The notch takes 2%
    // below and 3% above: 48 and 72 of 2400. Insets larger than the screen leave a height of 0.
    const Case cases[] = {
        {"none", 1080, 1920, {0, 0, 1080, 1920}},      {"notch", 1080, 2400, {0, 48, 1080, 2280}},
        {"notch", 540, 960, {0, 19.2f, 540, 912}},     {"90,60", 540, 960, {0, 60, 540, 810}},
        {"10,20,30,40", 540, 960, {30, 20, 470, 930}}, {"2000,0", 540, 960, {0, 0, 540, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SafeAreaInsets insets;
        std::string error;
        ASSERT_TRUE(TryParseSafeAreaOption(c.text, insets, error)) << error;
        const RectF area = insets.Apply(c.width, c.height);
        EXPECT_FLOAT_EQ(area.x, c.expected.x);
        EXPECT_FLOAT_EQ(area.y, c.expected.y);
        EXPECT_FLOAT_EQ(area.width, c.expected.width);
        EXPECT_FLOAT_EQ(area.height, c.expected.height);
    }
}

TEST(SafeAreaInsets, BadOptionValuesAreRefused) {
    for (const char* text :
         {"", "notches", "1", "1,2,3", "1,,2", "1,2,", "-1,0", "a,b", "nan,0", "inf,0", "1 ,2"}) {
        SCOPED_TRACE(text);
        // The sevens are there to show that a refused value leaves the earlier insets in place.
        SafeAreaInsets insets{SafeAreaInsets::Unit::Pixels, 7, 7, 7, 7};
        std::string error;
        EXPECT_FALSE(TryParseSafeAreaOption(text, insets, error));
        EXPECT_NE(error.find("--safe-area"), std::string::npos);
        EXPECT_EQ(insets.top, 7.0f) << "untouched on failure";
    }
}
