#include "Base/Text.h"

#include <gtest/gtest.h>

namespace Text = Quietwick::Core::Text;

TEST(Text, Blank) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},        {" \t\r\n\v\f", true},  {"\u3000", true},
        {"\u00a0", true},  {"\u2028\u2029", true}, {"\xc2\x85", true},
        {"a", false},      {" \u3000x", false},    {"\xff", false},
        {"\u200b", false},
    };
    for (const auto& [text, blank] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Text::IsBlank(text), blank);
    }
}

TEST(Text, TrimRemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(Text::Trim("\u3000 a b\u00a0\t"), "a b");
    EXPECT_EQ(Text::Trim("   "), "");
    EXPECT_EQ(Text::Trim("雨衣"), "雨衣");
}

TEST(Text, Utf16Length) {
    EXPECT_EQ(Text::Utf16Length(""), 0u);
    EXPECT_EQ(Text::Utf16Length("abc"), 3u);
    EXPECT_EQ(Text::Utf16Length("雨衣。"), 3u);
    EXPECT_EQ(Text::Utf16Length("\U0001F600x"), 3u) << "outside the BMP counts two";
}

TEST(Text, LowerInvariantCoversUnicodeLetters) {
    EXPECT_EQ(Text::ToLowerInvariant("Relation:RainCoat"), "relation:raincoat");
    EXPECT_EQ(Text::ToLowerInvariant("ÄÖÜ ΣΑ Д"), "äöü σα д");
    EXPECT_EQ(Text::ToLowerInvariant("雨衣"), "雨衣");
    EXPECT_TRUE(Text::EqualsIgnoreCase("ENDING", "ending"));
    EXPECT_TRUE(Text::EqualsIgnoreCase("DoorBell", "doorbell"));
    EXPECT_FALSE(Text::EqualsIgnoreCase("endings", "ending"));
}

TEST(Text, ParseInt32) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"50", 50},
        {" -10\t", -10},
        {"+5", 5},
        {"\n7\r", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0005", 5},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"5.0", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"１２", std::nullopt},
        {"\u30005", std::nullopt},
        {"- 5", std::nullopt},
        {"ten", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Text::TryParseInt32(text), expected);
    }
}

TEST(Text, Formats) {
    EXPECT_EQ(Text::FormatTwoDigits(1), "01");
    EXPECT_EQ(Text::FormatTwoDigits(12), "12");
    EXPECT_EQ(Text::FormatTwoDigits(123), "123");
    EXPECT_EQ(Text::FormatTwoDigits(-5), "-05");
    EXPECT_EQ(Text::FormatHex8(0xABCu), "00000abc");
}

TEST(Text, Utf8Validity) {
    EXPECT_TRUE(Text::IsValidUtf8("雨衣 ok"));
    EXPECT_FALSE(Text::IsValidUtf8("\xc0\xaf"));
    EXPECT_FALSE(Text::IsValidUtf8("\xed\xa0\x80"));
    EXPECT_FALSE(Text::IsValidUtf8("\xe9\x9b"));
}
