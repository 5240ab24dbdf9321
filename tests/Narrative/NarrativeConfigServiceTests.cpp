/*
 * Feeds JSON text to the narrative reader and pins down what comes back: the success flag, the
 * database, the validation result and the exact message. Text that cannot be read yields only an
 * error, while text that reads but breaks the narrative rules yields the database and its issues
 * along with the failure. Most tests go through TryParse by way of a small wrapper; the size
 * limits are tested on TryRead, which takes no validation result.
 */
#include "Base/Text.h"
#include "Narrative/NarrativeConfigService.h"
#include "NarrativeTestSupport.h"

#include <gtest/gtest.h>

using namespace Quietwick::Narrative;

namespace {

// Gathers the return value and the three out-parameters of one call. A false ok with a database
// present means that reading worked and validation refused the content.
struct ParseOutcome {
    bool ok;
    std::optional<NarrativeDatabase> database;
    std::optional<NarrativeValidationResult> validation;
    std::string error;
};

ParseOutcome Parse(std::string_view json) {
    ParseOutcome outcome;
    outcome.ok = NarrativeConfigService::TryParse(json, outcome.database, outcome.validation, outcome.error);
    return outcome;
}

} // namespace

TEST(NarrativeConfigService, BlankTextIsRejectedBeforeReading) {
    // The last entry is U+3000, the ideographic space, which counts as blank although it is not
    // ASCII whitespace.
    for (const char* blank : {"", "   ", "\n\t", "\u3000"}) {
        auto outcome = Parse(blank);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, "剧情 JSON 不能为空。");
        EXPECT_FALSE(outcome.database.has_value());
        EXPECT_FALSE(outcome.validation.has_value());
    }
}

TEST(NarrativeConfigService, ReaderFailuresCarryTheReadersMessage) {
    // The brackets are never closed, yet the expected complaint is about depth: the limit has to
    // stop the reader before it meets the missing end.
    const std::string deep(100000, '[');
    // Well-formed apart from its depth: 70 arrays inside one object make 71 levels, over the limit
    // of 64.
    const std::string tooDeep = "{\"nodes\":" + std::string(70, '[') + std::string(70, ']') + "}";
    // Columns count from 1: in the first invalid UTF-8 case 17 characters precede the stray byte,
    // so it is reported at column 18. The second such case cuts a three-byte character after two
    // bytes. The schemaVersion values 4294967296 and -2147483649 lie outside the 32-bit range, the
    // latter by one, and must be refused rather than wrapped. Type errors name the full path to
    // the value, with list indices from 0.
    const std::pair<std::string, std::string> cases[] = {
        {"{", "parse error"},
        {"{\"nodes\": [}", "parse error"},
        {"[1, 2]", "顶层应为对象，实际为数组。"},
        {"42", "顶层应为对象，实际为数字。"},
        {"\"text\"", "顶层应为对象，实际为字符串。"},
        {deep, "嵌套超过 64 层"},
        {tooDeep, "嵌套超过 64 层"},
        {"{\"startNodeId\": \"\xff\"}", "第 1 行第 18 列：无效的 UTF-8 字节。"},
        {"{\"startNodeId\": \"\xe9\x9b\"}", "无效的 UTF-8 字节"},
        {"{\"nodes\": 5}", "nodes 应为数组，实际为数字。"},
        {"{\"nodes\": [7]}", "nodes[0] 应为对象，实际为数字。"},
        {"{\"startNodeId\": 3}", "startNodeId 应为字符串，实际为数字。"},
        {"{\"schemaVersion\": \"1\"}", "schemaVersion 应为整数，实际为字符串。"},
        {"{\"schemaVersion\": 1.5}", "schemaVersion 应为整数，实际为数字。"},
        {"{\"schemaVersion\": 4294967296}", "schemaVersion 超出 32 位整数范围。"},
        {"{\"schemaVersion\": -2147483649}", "schemaVersion 超出 32 位整数范围。"},
        {"{\"nodes\": [{\"id\": \"a\", \"choices\": [{\"id\": \"c\", \"requirements\": [{\"value\": 5}]}]}]}",
         "nodes[0].choices[0].requirements[0].value 应为字符串，实际为数字。"},
        {"{\"nodes\": [{\"id\": \"a\", \"effects\": {}}]}", "nodes[0].effects 应为数组，实际为对象。"},
        {"{\"nodes\": [{\"text\": true}]}", "nodes[0].text 应为字符串，实际为布尔值。"},
    };
    for (const auto& [json, expected] : cases) {
        // Shortened because one case is 100000 characters long.
        SCOPED_TRACE(json.substr(0, 80));
        auto outcome = Parse(json);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.starts_with("剧情 JSON 解析失败：")) << outcome.error;
        // Only a fragment is searched for, since the text around it may come from the JSON
        // library; the service's own prefix is checked separately.
        EXPECT_NE(outcome.error.find(expected), std::string::npos) << outcome.error;
        EXPECT_FALSE(outcome.database.has_value());
        EXPECT_FALSE(outcome.validation.has_value());
    }
}

TEST(NarrativeConfigService, ReaderMessageNeverCarriesInvalidUtf8) {
    // A stray lead byte outside a string: the pre-scan accepts the complete character,
    // the JSON reader rejects it and quotes what it read.
    auto outcome = Parse("{雨}");
    // 雨 takes three bytes in UTF-8, so a quotation that ends after the first of them would leave a
    // broken sequence in the message.
    ASSERT_FALSE(outcome.ok);
    EXPECT_TRUE(Quietwick::Base::Text::IsValidUtf8(outcome.error)) << outcome.error;
}

TEST(NarrativeConfigService, TopLevelNullProducesNoDatabase) {
    // A bare null is valid JSON, so it gets a message of its own instead of the wrong-type error
    // that a top-level array or number receives.
    auto outcome = Parse("null");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "剧情 JSON 未生成有效数据库。");
    EXPECT_FALSE(outcome.validation.has_value());
}

TEST(NarrativeConfigService, EmptyObjectIsReadThenRejectedByValidation) {
    auto outcome = Parse("{}");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "剧情配置包含阻断错误。");
    ASSERT_TRUE(outcome.database.has_value());
    EXPECT_TRUE(outcome.database->nodes.empty());
    ASSERT_TRUE(outcome.validation.has_value());
    // Exactly one issue: with no nodes at all, the absent startNodeId is not reported as well.
    ASSERT_EQ(outcome.validation->Issues().size(), 1u);
    EXPECT_EQ(outcome.validation->Issues()[0].Severity(), ValidationSeverity::Error);
    EXPECT_EQ(outcome.validation->Issues()[0].Message(), "剧情数据库至少需要一个节点。");
}

TEST(NarrativeConfigService, AbsentKeysTakeDefaults) {
    // The text opens with a UTF-8 byte order mark, which must be skipped, and ends with an unknown
    // key whose nested value must be ignored without an error.
    auto outcome =
        Parse("\xEF\xBB\xBF{\"startNodeId\": \"N01_a\", \"nodes\": [{\"id\": \"N01_a\", \"text\": \"x\"}],"
              " \"unknown\": [1, {\"deep\": null}]}");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const auto& database = *outcome.database;
    EXPECT_EQ(database.schemaVersion, 1);
    ASSERT_EQ(database.nodes.size(), 1u);
    const EventNode& node = *database.nodes[0];
    EXPECT_EQ(node.type, "text");
    EXPECT_EQ(node.speaker, "");
    EXPECT_EQ(node.portrait, "");
    EXPECT_EQ(node.audio, "");
    EXPECT_EQ(node.next, "");
    EXPECT_TRUE(node.requirements.empty());
    EXPECT_TRUE(node.effects.empty());
    // An absent choices key gives a present but empty list, unlike an explicit null, which leaves
    // the list missing.
    ASSERT_TRUE(node.choices.has_value());
    EXPECT_TRUE(node.choices->empty());
}

TEST(NarrativeConfigService, NullsReadAsTheFormatSays) {
    auto database = Testing::ReadDatabase(R"({
        "schemaVersion": null, "startNodeId": null,
        "nodes": [
            null,
            {"id": "a", "speaker": null, "requirements": null, "effects": [null, {"target": "money"}],
             "choices": [null, {"id": "c", "requirements": [{"target": "flag:x", "operation": null}]}]},
            {"id": "b", "choices": null}
        ]})");
    // For the version number null acts like an absent key and gives the default of 1.
    EXPECT_EQ(database.schemaVersion, 1);
    EXPECT_EQ(database.startNodeId, "");
    ASSERT_EQ(database.nodes.size(), 3u);
    EXPECT_FALSE(database.nodes[0].has_value()) << "a null entry stays missing";
    const EventNode& a = *database.nodes[1];
    EXPECT_EQ(a.speaker, "");
    EXPECT_TRUE(a.requirements.empty());
    // Null entries keep their place in the list, so the indices of later entries still match the
    // file.
    ASSERT_EQ(a.effects.size(), 2u);
    EXPECT_FALSE(a.effects[0].has_value());
    // This effect has no operation key and gets the default "add". An explicit null, as in the
    // choice's requirement below, gives an empty string and not a default.
    EXPECT_EQ(a.effects[1]->operation, "add");
    ASSERT_TRUE(a.choices.has_value());
    ASSERT_EQ(a.choices->size(), 2u);
    EXPECT_FALSE((*a.choices)[0].has_value());
    EXPECT_EQ((*a.choices)[1]->requirements[0]->operation, "") << "a null string is the empty string";
    EXPECT_FALSE(database.nodes[2]->choices.has_value()) << "a null choices list stays missing";
}

TEST(NarrativeConfigService, WorkedExampleReadsAndValidatesCleanly) {
    auto outcome = Parse(Testing::ReadFixture("narrative/worked_example.json"));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(outcome.validation->Issues().empty());
    EXPECT_EQ(outcome.database->startNodeId, "N01_open");
    const EventNode& guest = *outcome.database->nodes[1];
    ASSERT_EQ(guest.choices->size(), 2u);
    const ChoiceData& ignore = *(*guest.choices)[1];
    EXPECT_EQ(ignore.requirements[0]->operation, "greater_or_equal");
    // The amount is still the string from the file; reading does not turn rule values into
    // numbers.
    EXPECT_EQ(ignore.effects[0]->value, "-10");
}

TEST(NarrativeConfigService, RejectedFileStillHandsOutItsIssues) {
    auto outcome = Parse(R"({"startNodeId": "a", "nodes": [{"id": "a", "text": "x", "next": "nowhere"}]})");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, "剧情配置包含阻断错误。");
    // Although the call fails, both results are filled in, so a caller can list what is wrong with
    // the file.
    ASSERT_TRUE(outcome.database.has_value());
    ASSERT_TRUE(outcome.validation.has_value());
    ASSERT_EQ(outcome.validation->Issues().size(), 1u);
    EXPECT_EQ(outcome.validation->Issues()[0].Message(), "节点 a 的 next 指向不存在节点：nowhere");
}

// A line or a choice list far beyond any real night is refused as it is read, with the
// node and the limit named, instead of taking seconds to check and lay out; at the limit
// the file still reads.
TEST(NarrativeConfigService, TextAndChoicesFarBeyondAnyNightAreRefused) {
    // Builds a night with a single node whose choices all lead back to it, so only the sizes vary.
    // The filler letter is one byte in UTF-8, which makes textBytes the exact byte count.
    const auto night = [](std::size_t textBytes, std::size_t choices) {
        std::string json = R"({"startNodeId":"a","nodes":[{"id":"a","text":")" + std::string(textBytes, 'x') +
                           R"(","choices":[)";
        for (std::size_t i = 0; i < choices; ++i)
            json += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) +
                    R"(","text":"t","next":"a"})";
        return json + "]}]}";
    };
    std::optional<NarrativeDatabase> database;
    std::string error;
    // Both limits are met at once, 65536 bytes of text and 200 choices, which shows that they are
    // inclusive.
    EXPECT_TRUE(NarrativeConfigService::TryRead(
        night(NarrativeConfigService::MaxTextBytes, NarrativeConfigService::MaxChoicesPerNode), database,
        error))
        << error;
    EXPECT_FALSE(
        NarrativeConfigService::TryRead(night(NarrativeConfigService::MaxTextBytes + 1, 1), database, error));
    // The same variable was filled by the successful read above, so a refused read must also clear
    // the earlier result.
    EXPECT_FALSE(database.has_value());
    EXPECT_EQ(error, "节点 a 的正文有 65537 字节，超过上限 65536。");
    EXPECT_FALSE(NarrativeConfigService::TryRead(night(10, 20000), database, error));
    // The message gives the full count of 20000, not the 201 at which the limit is first passed.
    EXPECT_EQ(error, "节点 a 有 20000 个选项，超过上限 200。");
}
