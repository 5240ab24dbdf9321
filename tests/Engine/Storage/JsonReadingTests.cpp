/*
 * Checks what TryParseJson accepts and refuses: nesting up to MaxJsonDepth, a leading byte order
 * mark, and malformed text.
 */
#include "Engine/Storage/JsonReading.h"

#include <gtest/gtest.h>
#include <string>

namespace Quietwick::Engine {
namespace {

// A depth of 3 gives "[[[]]]", valid JSON nested exactly that deep.
std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonReadingTests, CapsNestingDepth) {
    nlohmann::json value;
    std::string error;
    EXPECT_TRUE(TryParseJson(Nested(MaxJsonDepth), value, error)) << error;
    // One level past the limit, with valid syntax, so only the depth can cause the refusal.
    EXPECT_FALSE(TryParseJson(Nested(MaxJsonDepth + 1), value, error));
    EXPECT_NE(error.find("deeper than 64"), std::string::npos) << error;
    // Far too deep for any recursive walk: refused without building it.
    EXPECT_FALSE(TryParseJson(std::string(1'000'000, '['), value, error));
    EXPECT_FALSE(TryParseJson(std::string(100'000, '{'), value, error));
}

TEST(JsonReadingTests, SkipsAByteOrderMarkAndRefusesBadText) {
    nlohmann::json value;
    std::string error;
    ASSERT_TRUE(TryParseJson("\xEF\xBB\xBF{\"a\":1}", value, error)) << error;
    EXPECT_EQ(value["a"], 1);

    // Includes a byte that is not UTF-8, text after the value and a byte order mark cut short.
    for (const std::string text : {"", "{", "{\"a\":\"\xFF\"}", "{\"a\":1} trailing", "\xEF\xBB"}) {
        SCOPED_TRACE(text);
        // Makes each case supply its own message.
        error.clear();
        EXPECT_FALSE(TryParseJson(text, value, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace Quietwick::Engine
