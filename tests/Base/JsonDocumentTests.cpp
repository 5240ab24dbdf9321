/*
 * Tests the two ways of reading JSON text: TryParseJsonDocument, which fills an nlohmann::json,
 * and JsonDocument::TryParse, whose values are read through JsonValue. The first serves as the
 * yardstick for the second, which has to refuse the same texts with the same message and still
 * read what only the first can parse. Both take the text whole, skip a leading byte-order mark and
 * report failure through a bool and an error string. Later tests read members, 32-bit integers and
 * printed numbers from documents that parsed.
 */
#include "Base/JsonDocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using Quietwick::Base::TryParseJsonDocument;

namespace {

// The number of opening brackets is the nesting depth: Nested(2) is "[[]]", with an empty array
// innermost.
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST(JsonDocument, CapsNestingDepth) {
    nlohmann::json value;
    std::string error;
    // 64 and 65 stand on either side of the limit, so a check that is off by one fails here.
    EXPECT_TRUE(TryParseJsonDocument(Nested(64), value, error)) << error;
    EXPECT_FALSE(TryParseJsonDocument(Nested(65), value, error));
    EXPECT_NE(error.find("嵌套超过 64 层"), std::string::npos) << error;
    EXPECT_TRUE(TryParseJsonDocument(
        "[\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"]", value, error))
        << "brackets inside strings do not count";
    // Far too deep for any recursive walk: refused without building it.
    EXPECT_FALSE(TryParseJsonDocument(std::string(1'000'000, '['), value, error));
    // An object has to begin with a key, so this text is malformed from its second byte as well as
    // too deep; the test asks for the refusal alone.
    EXPECT_FALSE(TryParseJsonDocument(std::string(100'000, '{'), value, error));
}

TEST(JsonDocument, SkipsAByteOrderMarkAndRefusesBadText) {
    nlohmann::json value;
    std::string error;
    ASSERT_TRUE(TryParseJsonDocument("\xEF\xBB\xBF{\"a\":1}", value, error)) << error;
    EXPECT_EQ(value["a"], 1);

    // The last text reads {"a":"\""]. The escaped quote does not end the string, so the quote
    // after it does, and the ] then stands where a } is due. "\xEF\xBB" is a byte-order mark cut
    // short, which is not skipped.
    for (const std::string text :
         {"", "{", "{\"a\":\"\xFF\"}", "{\"a\":1} trailing", "\xEF\xBB", "{\"a\":\"\\\"\"]"}) {
        SCOPED_TRACE(text);
        // Cleared so that the message of the previous text cannot pass for one about this text.
        error.clear();
        EXPECT_FALSE(TryParseJsonDocument(text, value, error));
        EXPECT_FALSE(error.empty());
    }
}

namespace {

using Quietwick::Base::JsonDocument;
using Quietwick::Base::JsonInt32;
using Quietwick::Base::JsonValue;

// Needs a document whose root is an array with at least one element, because begin() is
// dereferenced unchecked.
JsonValue FirstOf(const JsonDocument& document) {
    return *document.Root().Array().begin();
}

} // namespace

TEST(JsonDocument, RefusesWhatTheCheckingReaderRefusesWithItsMessage) {
    // Texts holding a NUL are given with their length, since the const char* constructor would end
    // at it: "night" in quotes is 7 bytes, the NUL 1 and garbage 7, hence 15. Three byte-order
    // marks are one more than the checking reader skips. The \t in the tab text is a raw tab byte,
    // which JSON allows in a string only when escaped.
    const std::string texts[] = {
        "",
        "   ",
        "{",
        "{\"a\":\"\xFF\"}",
        "{\"a\":1} trailing",
        "\xEF\xBB",
        "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF{}",
        "{\"a\":\"\\\"\"]",
        "{\"a\" 1}",
        "[tru]",
        "[01]",
        "[1e400]",
        "[\"\\udc00\"]",
        "[\"\\ud800x\"]",
        "[\"tab\there\"]",
        "{\"a\":1,}",
        Nested(65),
        std::string(100'000, '{'),
        std::string("\"night\"\0garbage", 15),
        std::string("{\"a\":\"x\0y\"}", 11),
        std::string("\0", 1),
        "{\"a\":1}\n{\"b\":2}",
    };
    for (const std::string& text : texts) {
        // Shortened because one of the texts is 100,000 bytes long.
        SCOPED_TRACE(text.substr(0, 40));
        nlohmann::json checked;
        std::string expected;
        // The expected message is taken from the checking reader and not written out here, so a
        // change of its wording needs no change in this test. A text it accepted would leave
        // nothing to compare, hence the ASSERT.
        ASSERT_FALSE(TryParseJsonDocument(text, checked, expected));
        JsonDocument document;
        std::string error;
        EXPECT_FALSE(JsonDocument::TryParse(text, document, error));
        EXPECT_EQ(error, expected);
    }
}

TEST(JsonDocument, ReadsWhatOnlyTheCheckingReaderAccepts) {
    // Integers beyond 64 bits are numbers to the checking reader, faults to the fast one.
    JsonDocument document;
    std::string error;
    // The number is 2^64, one more than an unsigned 64-bit integer holds, so it is read as a
    // double. A double holds 2^64 exactly, which is why Number() can be compared with ==.
    ASSERT_TRUE(JsonDocument::TryParse("[18446744073709551616, \"雨\"]", document, error)) << error;
    EXPECT_TRUE(FirstOf(document).IsNumber());
    EXPECT_EQ(FirstOf(document).NumberText(), "1.8446744073709552e+19");
    EXPECT_EQ(FirstOf(document).Number(), 18446744073709551616.0);

    // The mark adds nothing to the depth, so 64 levels still pass behind it.
    ASSERT_TRUE(JsonDocument::TryParse("\xEF\xBB\xBF" + Nested(64), document, error)) << error;
    EXPECT_TRUE(document.Root().IsArray());
    // The checking reader skips a second byte-order mark of its own.
    ASSERT_TRUE(JsonDocument::TryParse("\xEF\xBB\xBF\xEF\xBB\xBF{}", document, error)) << error;
    EXPECT_TRUE(document.Root().IsObject());
}

TEST(JsonDocument, ObjectsKeepEveryMemberAndFindTheLast) {
    JsonDocument document;
    std::string error;
    ASSERT_TRUE(JsonDocument::TryParse(R"({"b": 1, "a": 2, "b": "x", "c": null})", document, error)) << error;
    const auto object = document.Root().Object();
    EXPECT_EQ(object.Find("b").String(), "x");
    EXPECT_TRUE(object.Find("c").IsNull());
    // A missing member and a member set to null are told apart: "d" is absent and not null, "c" is
    // null.
    EXPECT_TRUE(object.Find("d").IsAbsent());
    EXPECT_FALSE(object.Find("d").IsNull());

    std::vector<std::string_view> keys;
    for (const auto& member : object)
        keys.push_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"b", "a", "b", "c"}));
    keys.clear();
    // Of a repeated key the last member stays, in its own place: b, a, b, c loses its first b and
    // leaves a, b, c.
    for (const auto& member : object.DistinctMembers())
        keys.push_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"a", "b", "c"}));
}

TEST(JsonDocument, ReadsThirtyTwoBitIntegers) {
    // 18446744073709551615 still fits an unsigned 64-bit integer, so it is an integer out of
    // range; 99999999999999999999 does not fit, becomes a double and is no integer at all. A
    // fraction or an exponent also makes a double, even where the value is whole, as in 1.0 and
    // 1e2.
    const std::pair<const char*, JsonInt32> cases[] = {
        {"[5]", JsonInt32::Read},
        {"[-2147483648]", JsonInt32::Read},
        {"[-0]", JsonInt32::Read},
        {"[2147483648]", JsonInt32::OutOfRange},
        {"[-2147483649]", JsonInt32::OutOfRange},
        {"[18446744073709551615]", JsonInt32::OutOfRange},
        {"[99999999999999999999]", JsonInt32::NotAnInteger},
        {"[1.0]", JsonInt32::NotAnInteger},
        {"[1e2]", JsonInt32::NotAnInteger},
        {"[\"1\"]", JsonInt32::NotAnInteger},
        {"[true]", JsonInt32::NotAnInteger},
        {"[null]", JsonInt32::Null},
    };
    for (const auto& [text, reading] : cases) {
        SCOPED_TRACE(text);
        JsonDocument document;
        std::string error;
        ASSERT_TRUE(JsonDocument::TryParse(text, document, error)) << error;
        std::int32_t value = 77;
        EXPECT_EQ(Quietwick::Base::ReadJsonInt32(FirstOf(document), value), reading);
        if (reading != JsonInt32::Read) {
            EXPECT_EQ(value, 77) << "only a read value is written";
        }
    }
    std::int32_t value = 77;
    EXPECT_EQ(Quietwick::Base::ReadJsonInt32(JsonValue(), value), JsonInt32::Absent);

    JsonDocument document;
    std::string error;
    ASSERT_TRUE(JsonDocument::TryParse("[-2147483648]", document, error));
    ASSERT_EQ(Quietwick::Base::ReadJsonInt32(FirstOf(document), value), JsonInt32::Read);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int literal.
    EXPECT_EQ(value, -2147483647 - 1);
}

TEST(JsonDocument, NumbersReadAsTheWriterPrintsThem) {
    // The text comes from the value read, not from the source: 1e2 prints as 100.0. The sign of
    // -0.0 survives, and a value that is no number gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"[1.5]", "1.5"},
        {"[4294967296]", "4294967296"},
        {"[1e2]", "100.0"},
        {"[-0.0]", "-0.0"},
        {"[18446744073709551615]", "18446744073709551615"},
        {"[\"5\"]", ""},
    };
    for (const auto& [text, printed] : cases) {
        SCOPED_TRACE(text);
        JsonDocument document;
        std::string error;
        ASSERT_TRUE(JsonDocument::TryParse(text, document, error)) << error;
        EXPECT_EQ(FirstOf(document).NumberText(), printed);
    }
}

// The reader would stop at a NUL byte and take what came before it as the whole text; a
// NUL anywhere (JSON allows none unescaped) refuses the text, and so does anything after
// the value.
TEST(JsonDocument, RefusesNulBytesAndContentAfterTheValue) {
    nlohmann::json value;
    std::string error;
    using namespace std::string_literals;
    // The s suffix takes the length from the literal, so the bytes after each NUL stay in the
    // string.
    for (const std::string& text : {"\"night\"\0garbage"s, "{\"a\":1}\0"s, "{\"a\":\"x\0y\"}"s, "\0"s}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(TryParseJsonDocument(text, value, error));
        EXPECT_NE(error.find("NUL"), std::string::npos) << error;
    }
    EXPECT_FALSE(TryParseJsonDocument("{\"a\":1}\n{\"b\":2}", value, error));
    EXPECT_FALSE(error.empty());
}
