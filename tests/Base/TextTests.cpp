/*
 * Tests the text helpers, which take UTF-8 strings, mostly through tables of inputs and expected
 * results. White space and letter case follow Unicode, while number parsing accepts ASCII alone.
 * Bytes that are not valid UTF-8 are handled one at a time: decoding turns each into U+FFFD, and
 * escaping shows it in hexadecimal. Decoding and encoding are also run against each other, so a
 * change to one has to keep in step with the other.
 */
#include "Base/Text.h"

#include <gtest/gtest.h>

namespace Text = Quietwick::Base::Text;

TEST(Text, Blank) {
    // "\xc2\x85" is U+0085, which Unicode counts as white space. The zero-width space U+200B is
    // not white space, though it shows nothing, and an invalid byte counts as content.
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
    // The space between a and b stays, since only the ends are trimmed.
    EXPECT_EQ(Text::Trim("\u3000 a b\u00a0\t"), "a b");
    EXPECT_EQ(Text::Trim("   "), "");
    EXPECT_EQ(Text::Trim("雨衣"), "雨衣");
}

TEST(Text, Utf16Length) {
    EXPECT_EQ(Text::Utf16Length(""), 0u);
    EXPECT_EQ(Text::Utf16Length("abc"), 3u);
    // The length counts UTF-16 units, not bytes: these three characters take nine bytes in UTF-8
    // but one unit each.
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
    // The ends are trimmed of ASCII white space only: U+3000, which Trim removes, makes the text
    // invalid here, and so do full-width digits. One sign may stand directly before the digits, so
    // "- 5" fails. Values beyond 32 bits give no result and are not clamped.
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
    // Two digits are the least, not the most: 123 keeps all three, and for -5 the sign does not
    // count towards the two.
    EXPECT_EQ(Text::FormatTwoDigits(1), "01");
    EXPECT_EQ(Text::FormatTwoDigits(12), "12");
    EXPECT_EQ(Text::FormatTwoDigits(123), "123");
    EXPECT_EQ(Text::FormatTwoDigits(-5), "-05");
    EXPECT_EQ(Text::FormatHex8(0xABCu), "00000abc");
}

TEST(Text, Utf8Validity) {
    EXPECT_TRUE(Text::IsValidUtf8("雨衣 ok"));
    // The three refusals differ in kind: a two-byte form of a character that fits in one, an
    // encoded surrogate (U+D800), and the first two of the three bytes of 雨.
    EXPECT_FALSE(Text::IsValidUtf8("\xc0\xaf"));
    EXPECT_FALSE(Text::IsValidUtf8("\xed\xa0\x80"));
    EXPECT_FALSE(Text::IsValidUtf8("\xe9\x9b"));
}

// An invalid start yields U+FFFD with length 1, however many bytes its lead announced. A caller
// that advances by length therefore always moves on and loses no good character: in "\xe9x\x9b"
// the next read begins at x.
TEST(Text, DecodesOneCharacterAndReplacesEachInvalidByte) {
    struct Case {
        const char* text;
        char32_t codePoint;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"a", U'a', 1, true},
        {"\xc2\xa0", 0xA0, 2, true},
        {"雨", U'雨', 3, true},
        {"\xf0\x9f\x98\x80", 0x1F600, 4, true},
        {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4, true},
        {"\x80", 0xFFFD, 1, false},             // a stray continuation byte
        {"\xc0\xaf", 0xFFFD, 1, false},         // overlong
        {"\xe0\x80\xaf", 0xFFFD, 1, false},     // overlong
        {"\xed\xa0\x80", 0xFFFD, 1, false},     // a surrogate
        {"\xf4\x90\x80\x80", 0xFFFD, 1, false}, // beyond U+10FFFF
        {"\xe9\x9b", 0xFFFD, 1, false},         // truncated
        {"\xe9x\x9b", 0xFFFD, 1, false},        // broken by an ASCII byte
        {"\xff", 0xFFFD, 1, false},
    };
    for (const auto& [text, codePoint, length, valid] : cases) {
        SCOPED_TRACE(text);
        const Text::Utf8Character character = Text::DecodeUtf8(text, 0);
        EXPECT_EQ(character.codePoint, codePoint);
        EXPECT_EQ(character.length, length);
        EXPECT_EQ(character.valid, valid);
    }
    // The offset counts bytes; a is one byte long, so 雨 starts at 1.
    EXPECT_EQ(Text::DecodeUtf8("a雨", 1).codePoint, U'雨') << "decodes at an offset";
}

TEST(Text, EncodesWhatItDecodes) {
    // The values sit at the edges of the encoded lengths: 0x7F is the last of one byte, 0x80 the
    // first of two, 0xFFFF the last of three and 0x10FFFF the last of four.
    for (const char32_t codePoint : {U'a', char32_t{0x7F}, char32_t{0x80}, U'雨', char32_t{0xFFFF},
                                     char32_t{0x1F600}, char32_t{0x10FFFF}}) {
        // Cast to an integer because C++20 deletes the output of char32_t to a char stream.
        SCOPED_TRACE(static_cast<std::uint32_t>(codePoint));
        std::string encoded;
        Text::AppendUtf8(encoded, codePoint);
        const Text::Utf8Character decoded = Text::DecodeUtf8(encoded, 0);
        EXPECT_TRUE(decoded.valid);
        EXPECT_EQ(decoded.codePoint, codePoint);
        EXPECT_EQ(decoded.length, encoded.size());
    }
    std::string replaced;
    // A surrogate and a value past U+10FFFF have no UTF-8 form, so each appends U+FFFD instead.
    Text::AppendUtf8(replaced, 0xD800);
    Text::AppendUtf8(replaced, 0x110000);
    EXPECT_EQ(replaced, "\uFFFD\uFFFD");
}

TEST(Text, BlankOfEveryWhiteSpaceLead) {
    // Each byte that can start Unicode white space, and characters beside them that cannot.
    const std::pair<const char*, bool> cases[] = {
        {"\u1680", true},  {"\u2000\u200a", true}, {"\u202f\u205f", true}, {"\u00a0\u3000 ", true},
        {"\u1681", false}, {"\u2060", false},      {"\u3001", false},      {"\u4e00", false},
        {"\x7f", false},   {"\x01", false},        {"\xe3\x80", false},
    };
    // U+3001 and U+3000 share their first two bytes, e3 80, so the lead alone does not decide.
    // Those two bytes without a third are an incomplete character and not blank.
    for (const auto& [text, blank] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Text::IsBlank(text), blank);
    }
}

TEST(Text, EscapesControlCharactersOntoOneLine) {
    using namespace std::string_literals;
    EXPECT_EQ(Text::EscapeControlCharacters("N01_a\n[error] x"), "N01_a\\n[error] x");
    // The NUL is appended as a char, and the escaped text shows it as \x00 instead of ending
    // there.
    EXPECT_EQ(Text::EscapeControlCharacters("a\r\tb\x1b[0m\x7f"s + '\0'), "a\\r\\tb\\x1b[0m\\x7f\\x00");
    // Backslashes already in the text are left alone, so the output is for reading: a typed \n and
    // an escaped line break look the same in it.
    EXPECT_EQ(Text::EscapeControlCharacters("雨衣 \\n stays"), "雨衣 \\n stays");
    // What reorders or hides text on a terminal: bidi overrides, zero-width characters, C1.
    EXPECT_EQ(Text::EscapeControlCharacters("id\u202Egnp.exe"), "id\\u{202E}gnp.exe");
    EXPECT_EQ(Text::EscapeControlCharacters("a\u200Bb\u2066c\uFEFF\u0085"),
              "a\\u{200B}b\\u{2066}c\\u{FEFF}\\u{0085}");
    // A stray byte is shown as \x with two digits, unlike the encoded U+0085 above, which is a
    // valid character and is shown as a code point.
    EXPECT_EQ(Text::EscapeControlCharacters("\xff雨\xe9"), "\\xff雨\\xe9");
}
