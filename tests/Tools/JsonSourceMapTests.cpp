/*
 * Checks that a scan of JSON text ties each JSON Pointer to the line and column, both from 1, of
 * its key or value, and that a syntax fault is reported where it occurs.
 */
#include "Common/JsonSourceMap.h"

#include <gtest/gtest.h>

using namespace Quietwick::Tools;

TEST(JsonSourceMapTests, MapsValuesAndKeysByPointerCountingCharactersNotBytes) {
    const std::string text =
        "{\n  \"startNodeId\": \"a\",\n  \"nodes\": [\n    {\"text\": \"雨夜\", \"x/y\": {}},\n"
        "    null, {\"choices\": [ {} ]}\n  ]\n}";
    JsonSourceMap map;
    SourcePosition fault;
    ASSERT_TRUE(map.TryScan(text, fault));
    EXPECT_EQ(map.KeyPosition("/startNodeId"), (SourcePosition{2, 3}));
    EXPECT_EQ(map.ValuePosition("/nodes/0"), (SourcePosition{4, 5}));
    // The two Chinese characters count one column each, so the next key sits at 20.
    EXPECT_EQ(map.KeyPosition("/nodes/0/x~1y"), (SourcePosition{4, 20}));
    EXPECT_EQ(map.ValuePosition("/nodes/1"), (SourcePosition{5, 5}));
    EXPECT_EQ(map.ValuePosition("/nodes/2/choices/0"), (SourcePosition{5, 25}));
    // The array holds indexes 0 to 2, so this pointer has no position.
    EXPECT_FALSE(map.ValuePosition("/nodes/3").has_value());
}

TEST(JsonSourceMapTests, ReportsWhereTheSyntaxBreaks) {
    struct Case {
        std::string text;
        SourcePosition fault;
    };
    // The second comma is the fault, not the first; an unterminated string is reported one column
    // past the end. The 100 brackets fail at the 66th, so nesting depth is limited.
    const Case cases[] = {
        {"{\n  \"a\": [1, 2,, 3]\n}", {2, 14}},
        {"{\"a\": \"unterminated}", {1, 21}},
        {"{\"a\": 1} trailing", {1, 10}},
        {std::string(100, '['), {1, 66}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        JsonSourceMap map;
        SourcePosition fault;
        EXPECT_FALSE(map.TryScan(test.text, fault));
        EXPECT_EQ(fault, test.fault);
    }
}
