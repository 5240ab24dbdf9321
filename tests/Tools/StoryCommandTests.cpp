#include "StoryCommand.h"
#include "TemporaryDirectory.h"
#include "ToolsTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace Quietwick::Tools;
using Quietwick::Tools::Testing::FixturePath;

namespace {

struct CommandRun {
    int status;
    std::string output;
    std::string errors;
};

CommandRun RunCommand(std::vector<std::string> arguments) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    int status = RunStoryCommand(arguments, in, out, err);
    return {status, out.str(), err.str()};
}

} // namespace

TEST(StoryCommandTests, LintExitsWithOneOnErrorsAndWritesJsonForMachines) {
    const auto clean = RunCommand({"lint", FixturePath("play_night.json"), "--night", "1"});
    EXPECT_EQ(clean.status, 0) << clean.output;
    EXPECT_EQ(clean.output, "0 error(s), 0 warning(s), 0 note(s)\n");

    const auto faulty = RunCommand({"lint", "--format", "json", FixturePath("night1_faults.json"),
                                    "--portraits", FixturePath("portraits")});
    EXPECT_EQ(faulty.status, 1);
    const auto report = nlohmann::json::parse(faulty.output);
    EXPECT_EQ(report["errors"], 6);
    EXPECT_EQ(report["warnings"], 4);
    EXPECT_EQ(report["notes"], 1);
    EXPECT_EQ(report["findings"][0]["line"], 15);
    EXPECT_EQ(report["findings"][0]["column"], 5);
    EXPECT_EQ(report["findings"][0]["severity"], "warning");
    EXPECT_EQ(report["findings"][0]["message"], "节点没有显示文本：N01_blank");

    const auto missing = RunCommand({"lint", FixturePath("absent.json")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("absent.json:1:1: error: cannot read the file"), std::string::npos);
}

TEST(StoryCommandTests, ExploreReportsInJsonAndFailsOnUnreachedGoalsAndFailures) {
    const auto run = RunCommand({"explore", "--format", "json", "--nights",
                                 FixturePath("explore/night2.json"), FixturePath("explore/night1.json")});
    EXPECT_EQ(run.status, 1) << run.errors;
    const auto report = nlohmann::json::parse(run.output);
    // Nights are ordered by the numbers of their file names.
    EXPECT_TRUE(report["nights"][0].get<std::string>().ends_with("night1.json"));
    EXPECT_EQ(report["complete"], true);
    EXPECT_EQ(report["passed"], false);
    EXPECT_EQ(report["endings"][0]["id"], "good_morning_witness");
    EXPECT_EQ(report["endings"][0]["path"][1]["choices"], nlohmann::json::array({"witness"}));
    EXPECT_EQ(report["endings"][2]["path"], nullptr);
    EXPECT_EQ(report["failures"][0]["error"], "未知效果目标：monye");
    EXPECT_EQ(report["deadEnds"][0]["node"], "N01_door");
    EXPECT_EQ(report["unreachedNodes"][0]["node"], "N01_dream");
    EXPECT_EQ(report["meters"]["money"]["highest"], 70);

    const auto invalid = RunCommand({"explore", "--nights", FixturePath("night1_faults.json")});
    EXPECT_EQ(invalid.status, 2);
    EXPECT_NE(invalid.errors.find("剧情配置包含阻断错误。"), std::string::npos);
}

TEST(StoryCommandTests, GraphWritesDotAndUsageErrorsExitWithTwo) {
    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::filesystem::path path = directory / "graph.dot";
    const auto graph = RunCommand({"graph", FixturePath("play_night.json"), "-o", path.string()});
    EXPECT_EQ(graph.status, 0) << graph.errors;
    EXPECT_NE(Testing::ReadFile(path.string()).find("\"N01_guest\" -> \"N01_end\" [label=\"递伞\"]"),
              std::string::npos);

    EXPECT_EQ(RunCommand({}).status, 2);
    EXPECT_EQ(RunCommand({"paint"}).status, 2);
    EXPECT_EQ(RunCommand({"lint"}).status, 2);
    EXPECT_EQ(RunCommand({"explore", "--order", "random"}).status, 2);
    EXPECT_EQ(RunCommand({"play", FixturePath("play_night.json"), "--state"}).status, 2);
}

// The map goes over a regular file or nowhere: a link at -o is refused and not followed.
TEST(StoryCommandTests, GraphOutputReplacesOnlyARegularFile) {
    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::filesystem::path victim = directory / "victim.txt";
    { std::ofstream(victim) << "precious"; }
    std::filesystem::create_symlink(victim, directory / "map.dot");
    const auto graph = RunCommand({"graph", FixturePath("play_night.json"), "-o", directory / "map.dot"});
    EXPECT_EQ(graph.status, 1);
    EXPECT_EQ(graph.errors, (directory / "map.dot") + ": error: not replacing " + (directory / "map.dot") +
                                ": it is a symbolic link, not a regular file\n");
    EXPECT_EQ(Testing::ReadFile(victim.string()), "precious");
}

// Findings quote ids from the file; a line feed in one stays on its finding's line.
TEST(StoryCommandTests, LintFindingsStayOneLineEach) {
    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::string night = directory / "night1.json";
    {
        std::ofstream file(night, std::ios::binary);
        file
            << R"({"startNodeId": "N01_a", "nodes": [{"id": "N01_a", "text": "x", "next": "N01_b\nforged"}]})";
    }
    const auto lint = RunCommand({"lint", night});
    EXPECT_EQ(lint.status, 1);
    EXPECT_NE(lint.output.find("N01_b\\nforged"), std::string::npos) << lint.output;
    EXPECT_EQ(lint.output.find("\nforged"), std::string::npos) << lint.output;
}
