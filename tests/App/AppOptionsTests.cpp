/*
 * Checks the command-line parser from both sides: one test reads a full set of options and then
 * the defaults, the other runs a table of bad argument lists and compares error prefixes. Both go
 * through Parse, which lets a test write its arguments as a braced list.
 */
#include "AppOptions.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Quietwick;
using App::AppOptions;
using App::TryParseAppOptions;

namespace {

bool Parse(std::vector<std::string_view> arguments, AppOptions& options, std::string& error) {
    return TryParseAppOptions(arguments, options, error);
}

} // namespace

TEST(AppOptions, ReadsEveryOption) {
    AppOptions options;
    std::string error;
    ASSERT_TRUE(
        Parse({"--data-dir", "/tmp/q", "--assets", "content", "--window-size", "720x1280", "--safe-area",
               "notch", "--input", "steps.txt", "--screenshot", "out.png", "--import", "old.json"},
              options, error))
        << error;
    EXPECT_FALSE(options.help);
    EXPECT_EQ(options.dataDirectory, "/tmp/q");
    EXPECT_EQ(options.assetDirectory, "content");
    EXPECT_EQ(options.windowWidth, 720);
    EXPECT_EQ(options.windowHeight, 1280);
    EXPECT_EQ(options.safeArea.unit, Engine::SafeAreaInsets::Unit::FractionOfHeight);
    EXPECT_EQ(options.inputScript, "steps.txt");
    EXPECT_EQ(options.screenshot, "out.png");
    EXPECT_EQ(options.importFile, "old.json");

    // The same options object is parsed into again: the width falls from 720 back to 540 and the
    // screenshot path empties, so these values of the earlier parse do not survive.
    ASSERT_TRUE(Parse({}, options, error));
    EXPECT_EQ(options.windowWidth, 540);
    EXPECT_EQ(options.windowHeight, 960);
    EXPECT_TRUE(options.screenshot.empty());
    ASSERT_TRUE(Parse({"-h"}, options, error));
    EXPECT_TRUE(options.help);
}

TEST(AppOptions, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string_view> arguments;
        // The start of the expected message; what follows it is left open, as after "--safe-area:
        // ".
        const char* reason;
    };
    const Case cases[] = {
        {{"--fullscreen"}, "unknown option: --fullscreen"},
        {{"--data-dir"}, "--data-dir needs a value"},
        {{"--screenshot", ""}, "--screenshot needs a value"},
        // The next option is not taken for the value of one left without.
        {{"--data-dir", "--screenshot", "shot.png"}, "--data-dir needs a value"},
        {{"--window-size", "540"}, "--window-size takes WIDTHxHEIGHT"},
        {{"--window-size", "0x960"}, "--window-size takes WIDTHxHEIGHT"},
        {{"--window-size", "540x99999"}, "--window-size takes WIDTHxHEIGHT"},
        {{"--safe-area", "sideways"}, "--safe-area: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        AppOptions options;
        // 123 is neither the default 540 nor a width in the table, so a reset or a partial write
        // would show.
        options.windowWidth = 123;
        std::string error;
        EXPECT_FALSE(Parse(c.arguments, options, error));
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
        EXPECT_EQ(options.windowWidth, 123); // untouched on failure
    }
}
