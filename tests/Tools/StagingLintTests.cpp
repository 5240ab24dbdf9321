/*
 * Runs LintStaging over scene maps and checks which findings come back, how severe they are and on
 * which line. The first test reads a night and its map from the staging fixture; the second pairs
 * the same night with a map written inline that cannot be read at all. Line numbers in the first
 * test refer to the fixture's scenes.json, so the two have to change together.
 */
#include "Lint/StagingLint.h"
#include "Common/StoryFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace Quietwick::Tools;

namespace {

const std::filesystem::path Fixture = std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "staging";

// A failed read is reported but does not stop the test, which goes on with whatever text there is.
std::string Read(const std::filesystem::path& path) {
    std::string text;
    std::string error;
    EXPECT_TRUE(StoryFiles::TryReadText(path.string(), text, error)) << error;
    return text;
}

} // namespace

// One small night whose map has a fault of every kind, each found once at its place.
TEST(StagingLint, EveryFaultOfTheMapIsFoundAtItsPlace) {
    const std::string night = Read(Fixture / "narrative/night1.json");
    const std::string map = Read(Fixture / "narrative/scenes.json");
    const auto findings = LintStaging({"scenes.json", map, {{"night1.json", night}}, Fixture.string()});
    struct Expected {
        std::size_t line;
        FindingSeverity severity;
        const char* message;
    } expected[] = {
        {15, FindingSeverity::Error, "night 2 is not among the nights linted"},
        {9, FindingSeverity::Warning,
         "pose \"guest_pose\" on node \"N01_start\", which shows no portrait, is never seen"},
        {10, FindingSeverity::Error, "pose \"guest_gone\" has no portrait in"},
        {11, FindingSeverity::Error, "scene \"bus_stop\" has no picture in"},
        {11, FindingSeverity::Warning, "portrait \"guest\" of node \"N01_crowded\" shrinks to"},
        {12, FindingSeverity::Error, "node \"N01_renamed\" is not a node of night 1"},
        {18, FindingSeverity::Error, "scene \"ending_dawn\" has no picture in"},
        {19, FindingSeverity::Error, "node \"N01_guest\" is not an ending node of the nights"},
        {17, FindingSeverity::Error, "ending node \"N01_other_end\" has no illustration and closing lines"},
    };
    // This loop rejects any finding that is not expected; the next one requires every expected
    // finding to be there. Either alone would let a surplus or a missing finding through.
    for (const auto& finding : findings) {
        const bool known = std::any_of(std::begin(expected), std::end(expected), [&](const Expected& e) {
            return finding.message.find(e.message) != std::string::npos;
        });
        EXPECT_TRUE(known) << FormatFinding(finding);
    }
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.message);
        const auto found = std::find_if(findings.begin(), findings.end(), [&](const LintFinding& f) {
            return f.message.find(e.message) != std::string::npos;
        });
        // Has to be fatal, because the checks below dereference the iterator.
        ASSERT_NE(found, findings.end());
        EXPECT_EQ(found->position.line, e.line) << FormatFinding(*found);
        EXPECT_EQ(found->severity, e.severity);
        EXPECT_EQ(found->file, "scenes.json");
    }
    // The variant drawn by a stylesheet counts as a picture; the night's default is fine.
    for (const auto& finding : findings)
        EXPECT_EQ(finding.message.find("store_counter"), std::string::npos) << FormatFinding(finding);
}

TEST(StagingLint, AMapTheGameCannotReadIsOneErrorAtTheFault) {
    const std::string night = Read(Fixture / "narrative/night1.json");
    // The unknown scene "attic" stands on the fourth line of this text, which is the line expected
    // below.
    const std::string map =
        "{\n  \"schemaVersion\": 1,\n  \"nights\": [\n    {\"night\": 1, \"title\": \"题\", "
        "\"scene\": \"attic\"}\n  ]\n}\n";
    const auto findings = LintStaging({"scenes.json", map, {{"night1.json", night}}, Fixture.string()});
    // A map that cannot be read yields this one error and no follow-up findings about its nights
    // or pictures. The check is fatal because findings[0] is used next.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].severity, FindingSeverity::Error);
    EXPECT_EQ(findings[0].position.line, 4u);
    EXPECT_NE(findings[0].message.find("\"attic\" is no scene"), std::string::npos) << findings[0].message;
}
