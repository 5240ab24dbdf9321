#include "Base/JsonDocument.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using Quietwick::Core::TryParseJsonDocument;

namespace {

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST(JsonDocument, CapsNestingDepth) {
    nlohmann::json value;
    std::string error;
    EXPECT_TRUE(TryParseJsonDocument(Nested(64), value, error)) << error;
    EXPECT_FALSE(TryParseJsonDocument(Nested(65), value, error));
    EXPECT_NE(error.find("嵌套超过 64 层"), std::string::npos) << error;
    EXPECT_TRUE(TryParseJsonDocument(
        "[\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"]", value, error))
        << "brackets inside strings do not count";
    // Far too deep for any recursive walk: refused without building it.
    EXPECT_FALSE(TryParseJsonDocument(std::string(1'000'000, '['), value, error));
    EXPECT_FALSE(TryParseJsonDocument(std::string(100'000, '{'), value, error));
}

TEST(JsonDocument, SkipsAByteOrderMarkAndRefusesBadText) {
    nlohmann::json value;
    std::string error;
    ASSERT_TRUE(TryParseJsonDocument("\xEF\xBB\xBF{\"a\":1}", value, error)) << error;
    EXPECT_EQ(value["a"], 1);

    for (const std::string text :
         {"", "{", "{\"a\":\"\xFF\"}", "{\"a\":1} trailing", "\xEF\xBB", "{\"a\":\"\\\"\"]"}) {
        SCOPED_TRACE(text);
        error.clear();
        EXPECT_FALSE(TryParseJsonDocument(text, value, error));
        EXPECT_FALSE(error.empty());
    }
}
