/*
 * Checks which folder is chosen for the game's data: the override first, then XDG_DATA_HOME, then
 * the home folder, and no result when all three are empty. The rules are tested through a function
 * that takes the values as arguments; just one test touches the real environment.
 */
#include "Engine/Backends/Posix/DataDirectory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace Quietwick::Engine {
namespace {

TEST(DataDirectoryTests, ResolvesInPriorityOrder) {
    struct Case {
        const char* quietwick;
        const char* xdg;
        const char* home;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"/portable/data", "/xdg", "/home/u", "/portable/data"},
        {"", "/xdg", "/home/u", "/xdg/quietwick"},
        {"", "", "/home/u", "/home/u/.local/share/quietwick"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"", "relative/xdg", "/home/u", "/home/u/.local/share/quietwick"},
        {"", "/xdg/", "/home/u", "/xdg/quietwick"},
        {"", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.quietwick) + "|" + c.xdg + "|" + c.home);
        auto resolved = ResolveDataDirectory(c.quietwick, c.xdg, c.home);
        ASSERT_EQ(resolved.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(resolved->string(), *c.expected);
        }
    }
}

// A relative override is resolved against the working directory, unlike a relative XDG_DATA_HOME,
// which is skipped.
TEST(DataDirectoryTests, RelativeOverrideBecomesAbsolute) {
    auto resolved = ResolveDataDirectory("some/dir", "", "");
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->is_absolute());
    EXPECT_EQ(*resolved, (std::filesystem::current_path() / "some/dir").lexically_normal());
}

TEST(DataDirectoryTests, ReadsTheEnvironment) {
    const char* saved = std::getenv("QUIETWICK_DATA_DIR");
    // Copied, because the setenv calls below may invalidate the pointer that getenv returned.
    std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;

    ::setenv("QUIETWICK_DATA_DIR", "/tmp/quietwick-env-test", 1);
    auto overridden = DataDirectory();
    ::setenv("QUIETWICK_DATA_DIR", "", 1);
    auto fallback = DataDirectory();
    // Put back before the assertions, since a failing one leaves the test at once and would hand
    // the changed variable on to later tests.
    if (restore)
        ::setenv("QUIETWICK_DATA_DIR", restore->c_str(), 1);
    else
        ::unsetenv("QUIETWICK_DATA_DIR");

    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->string(), "/tmp/quietwick-env-test");
    ASSERT_TRUE(fallback);
    // Just the last part is fixed; the rest depends on the machine's XDG_DATA_HOME and HOME, one
    // of which has to be usable.
    EXPECT_EQ(fallback->filename(), "quietwick");
}

} // namespace
} // namespace Quietwick::Engine
