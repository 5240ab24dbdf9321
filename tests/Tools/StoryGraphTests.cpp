/*
 * Checks the drawing of a story as Graphviz DOT text and the turning of that text into an SVG
 * file. One test looks for exact node and edge statements in the DOT text, first for a sound night
 * and then for a faulty one. The other runs the installed dot program and reads the written file
 * back, so it is skipped where dot cannot be found. Its steps share one temporary directory and
 * depend on their order.
 */
#include "Play/StoryGraph.h"
#include "TemporaryDirectory.h"
#include "ToolsTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Quietwick;
using namespace Quietwick::Tools;

namespace {

// A failed read is recorded by EXPECT_TRUE but does not stop the caller, so an empty database is
// returned instead of reading an empty optional.
Narrative::NarrativeDatabase MapNight() {
    std::optional<Narrative::NarrativeDatabase> database;
    std::string error;
    // Read without validation: the map must also show a broken night.
    EXPECT_TRUE(Narrative::NarrativeConfigService::TryRead(Testing::ReadFixture("night1_faults.json"),
                                                           database, error))
        << error;
    return database.value_or(Narrative::NarrativeDatabase{});
}

// Walks the PATH entries from left to right until one holds an executable dot. For "/usr/bin:/bin"
// it tries "/usr/bin/dot", then "/bin/dot".
bool DotInstalled() {
    const char* path = std::getenv("PATH");
    std::string_view directories = path ? path : "";
    while (!directories.empty()) {
        auto end = directories.find(':');
        // For the last entry end is npos, and substr then takes all that is left. The same npos
        // empties directories below and ends the loop.
        std::filesystem::path candidate = std::filesystem::path(directories.substr(0, end)) / "dot";
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        directories = end == std::string_view::npos ? "" : directories.substr(end + 1);
    }
    return false;
}

} // namespace

TEST(StoryGraphTests, DrawsKindsLinksRequirementsAndUnreachableNodes) {
    auto database = Testing::ParseStory(Testing::ReadFixture("explore/night1.json"));
    const std::string dot = WriteStoryDot(database, "night1.json");
    EXPECT_TRUE(dot.starts_with("digraph story {\n"));
    EXPECT_NE(dot.find("\"N01_open\" [label=\"N01_open\", fillcolor=palegreen]"), std::string::npos) << dot;
    EXPECT_NE(dot.find("\"N01_end\" [label=\"N01_end\", fillcolor=gold]"), std::string::npos);
    EXPECT_NE(dot.find("\"N01_shelf\" [label=\"N01_shelf\", fillcolor=lightblue]"), std::string::npos);
    EXPECT_NE(dot.find("\"N01_open\" -> \"N01_shelf\" [label=\"看脚印\"]"), std::string::npos);
    // A choice with requirements is dashed; a node with choices draws its next apart.
    EXPECT_NE(dot.find("\"N01_open\" -> \"N01_dream\" [label=\"做梦\", style=dashed]"), std::string::npos);
    EXPECT_NE(dot.find("\"N01_door\" -> \"N01_end\" [color=gray60, label=\"next\"]"), std::string::npos);

    // The faulty night supplies what a sound one lacks: an unreachable node, whose own style
    // repeats "rounded,filled" because it replaces the default, and a choice target that no node
    // has, drawn as a "missing" node.
    const std::string broken = WriteStoryDot(MapNight(), "night1_faults.json");
    EXPECT_NE(
        broken.find("\"N01_island\" [label=\"N01_island\", fillcolor=gold, style=\"rounded,filled,dashed\""),
        std::string::npos)
        << broken;
    EXPECT_NE(broken.find("\"N01_nowhere\" [label=\"missing: N01_nowhere\""), std::string::npos);
    EXPECT_NE(broken.find("\"N01_blank\" [label=\"N01_blank\\n路人\""), std::string::npos);
}

TEST(StoryGraphTests, WritesSvgThroughGraphviz) {
    if (!DotInstalled())
        GTEST_SKIP() << "Graphviz's dot is not installed";
    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::filesystem::path path = directory / "graph.svg";
    std::string error;
    // The quotes around 1 would end a quoted DOT string early if they were written out raw.
    ASSERT_TRUE(TryWriteSvg(WriteStoryDot(MapNight(), "night \"1\""), path.string(), error)) << error;
    const std::string contents = Testing::ReadFile(path.string());
    EXPECT_NE(contents.find("<svg"), std::string::npos);
    EXPECT_NE(contents.find("N01_island"), std::string::npos);

    // Uses the path that the good run above has just filled, so the read after it can tell whether
    // a failed run touched the old contents.
    EXPECT_FALSE(TryWriteSvg("digraph { broken", path.string(), error));
    EXPECT_EQ(error, "Graphviz's dot failed");
    EXPECT_NE(Testing::ReadFile(path.string()).find("<svg"), std::string::npos)
        << "a failed run keeps the map";

    // Graphviz never opens the path itself: a link put there (as one swapped in after the
    // tool's own check would be) is refused, and what it points at is left alone.
    const std::filesystem::path victim = directory / "victim.json";
    Quietwick::TestSupport::WriteAll(victim.string(), "precious");
    const std::filesystem::path link = directory / "swapped.svg";
    // The target exists and is an ordinary file, so a write that followed the link would replace
    // "precious".
    std::filesystem::create_symlink(victim, link);
    EXPECT_FALSE(TryWriteSvg(WriteStoryDot(MapNight(), "night"), link.string(), error));
    EXPECT_EQ(Testing::ReadFile(victim.string()), "precious");
}
