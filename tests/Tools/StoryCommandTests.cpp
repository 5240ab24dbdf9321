/*
 * Runs the story command in-process and checks what a shell or script would see: the exit status,
 * the text on the two output streams and the files written. The tests pass argument lists through
 * RunCommand, which returns the status with both captured streams, and then read reports back as
 * JSON or look for exact fragments. Status 0 stands for a good result, 1 for a run that found
 * errors, missed goals or could not write, and 2 for arguments or story content it could not work
 * with.
 */
#include "Commands/StoryCommand.h"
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

// The argument list starts with the subcommand, without a program name. The input stream is empty,
// so a command that reads it meets end of input at once. By default the run counts as not being on
// a terminal, and a test of the progress line has to pass true.
CommandRun RunCommand(std::vector<std::string> arguments, bool terminal = false) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    int status = RunStoryCommand(arguments, in, out, err, terminal);
    return {status, out.str(), err.str()};
}

} // namespace

TEST(StoryCommandTests, LintExitsWithOneOnErrorsAndWritesJsonForMachines) {
    const auto clean = RunCommand({"lint", FixturePath("play_night.json"), "--night", "1"});
    EXPECT_EQ(clean.status, 0) << clean.output;
    EXPECT_EQ(clean.output, "0 error(s), 0 warning(s), 0 note(s)\n");

    const auto faulty = RunCommand({"lint", "--format", "json", FixturePath("night1_faults.json"),
                                    "--portraits", FixturePath("portraits")});
    // Here 6 + 4 + 1 = 11 findings are counted, and the 6 errors bring the status to 1. The first
    // finding is a warning although there are errors, so the list does not put errors first.
    EXPECT_EQ(faulty.status, 1);
    const auto report = nlohmann::json::parse(faulty.output);
    EXPECT_EQ(report["errors"], 6);
    EXPECT_EQ(report["warnings"], 4);
    EXPECT_EQ(report["notes"], 1);
    EXPECT_EQ(report["findings"][0]["line"], 15);
    EXPECT_EQ(report["findings"][0]["column"], 5);
    EXPECT_EQ(report["findings"][0]["severity"], "warning");
    EXPECT_EQ(report["findings"][0]["message"], "节点没有显示文本：N01_blank");

    // Files named night1 to nightN are also checked together, as warnings.
    const std::string together = "is unlocked here but no requirement of these nights tests it";
    const auto game =
        RunCommand({"lint", FixturePath("targets/night2.json"), FixturePath("targets/night1.json")});
    EXPECT_EQ(game.status, 0) << game.output;
    EXPECT_NE(game.output.find("night1.json:16:190: warning: clue \"one_way_footprints\" " + together),
              std::string::npos)
        << game.output;
    const auto alone = RunCommand({"lint", FixturePath("targets/night1.json")});
    EXPECT_EQ(alone.output.find(together), std::string::npos) << alone.output;

    // A file that cannot be read becomes a finding at 1:1 on the normal output with status 1, not
    // a usage error with status 2.
    const auto missing = RunCommand({"lint", FixturePath("absent.json")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("absent.json:1:1: error: cannot read the file"), std::string::npos);
}

// Takes the first target with this name. When there is none, it records a failure that does not
// stop the test by itself and returns a JSON null, so the log names the missing target.
nlohmann::json TargetOf(const nlohmann::json& report, const std::string& name) {
    for (const auto& target : report["targets"])
        if (target["target"] == name)
            return target;
    ADD_FAILURE() << "no target " << name;
    return {};
}

TEST(StoryCommandTests, ExploreReportsInJsonAndFailsOnUnreachedGoalsAndFailures) {
    const auto run = RunCommand({"explore", "--format", "json", "--nights",
                                 FixturePath("explore/night2.json"), FixturePath("explore/night1.json")});
    EXPECT_EQ(run.status, 1) << run.errors;
    const auto report = nlohmann::json::parse(run.output);
    // Nights are ordered by the numbers of their file names.
    EXPECT_TRUE(report["nights"][0].get<std::string>().ends_with("night1.json"));
    EXPECT_EQ(report["exhaustive"]["nights"], 2);
    EXPECT_EQ(report["exhaustive"]["complete"], true);
    EXPECT_EQ(report["passed"], false);
    const auto good = TargetOf(report, "ending:good_morning_witness");
    EXPECT_EQ(good["answer"], "reached");
    EXPECT_EQ(good["path"][1]["choices"], nlohmann::json::array({"witness"}));
    const auto hidden = TargetOf(report, "ending:hidden_true_last_guest");
    EXPECT_EQ(hidden["answer"], "refuted");
    EXPECT_EQ(hidden["expected"], false);
    // A refuted target has no playthrough to show: its path is null and a reason explains the
    // answer.
    EXPECT_EQ(hidden["path"], nullptr);
    EXPECT_EQ(hidden["reason"], "no effect unlocks it");
    EXPECT_EQ(TargetOf(report, "node:1:N01_dream")["answer"], "refuted");
    EXPECT_EQ(report["failures"][0]["error"], "未知效果目标：monye");
    EXPECT_EQ(report["deadEnds"][0]["node"], "N01_door");
    EXPECT_EQ(report["exhaustive"]["unreachedNodes"][0]["node"], "N01_dream");
    EXPECT_EQ(report["exhaustive"]["meters"]["money"]["highest"], 70);

    // Lint reports this file's errors with status 1, but explore cannot run such content and stops
    // with 2, its message on the error stream.
    const auto invalid = RunCommand({"explore", "--nights", FixturePath("night1_faults.json")});
    EXPECT_EQ(invalid.status, 2);
    EXPECT_NE(invalid.errors.find("剧情配置包含阻断错误。"), std::string::npos);
}

// One playthrough per reached ending, and per clue when asked; the progress line only
// on a terminal.
TEST(StoryCommandTests, ExploreWritesTrailsAndKeepsProgressOffPipes) {
    // The process id keeps test processes running at the same time from writing to one file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("quietwick-story-trails-" + std::to_string(getpid()) + ".json");
    const std::vector<std::string> explore{"explore",
                                           "--write-trails",
                                           path.string(),
                                           "--nights",
                                           FixturePath("targets/night1.json"),
                                           FixturePath("targets/night2.json")};
    const auto quiet = RunCommand(explore);
    EXPECT_EQ(quiet.errors, "");
    auto trails = nlohmann::json::parse(Testing::ReadFile(path.string()));
    EXPECT_EQ(trails["nights"], nlohmann::json::array({"night1.json", "night2.json"}));
    std::vector<std::string> targets;
    for (const auto& trail : trails["trails"])
        targets.push_back(trail["target"]);
    EXPECT_EQ(targets, (std::vector<std::string>{"ending:good_morning_witness", "ending:bad_next_clerk"}));
    EXPECT_EQ(trails["trails"][0]["path"][0]["choices"], nlohmann::json::array({"help", "chat"}));

    auto withClues = explore;
    withClues.push_back("--trail-clues");
    const auto shown = RunCommand(withClues, true);
    // A carriage return goes back to the start of the line and the escape sequence erases to its
    // end, so each progress text replaces the one before. The last output is a bare erase, which
    // leaves the line empty for what the terminal shows next.
    EXPECT_NE(shown.errors.find("\r\033[K[0/53] nights 1-2 in full  "), std::string::npos) << shown.errors;
    EXPECT_TRUE(shown.errors.ends_with("\r\033[K"));
    trails = nlohmann::json::parse(Testing::ReadFile(path.string()));
    // The two endings stay and one clue follows them, 2 + 1 = 3, so index 2 is the clue.
    EXPECT_EQ(trails["trails"].size(), 3u);
    EXPECT_EQ(trails["trails"][2]["target"], "clue:one_way_footprints");
    std::filesystem::remove(path);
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
    EXPECT_EQ(RunCommand({"explore", "--goal", "ending"}).status, 2);
    EXPECT_EQ(RunCommand({"explore", "--expect-unreachable", "node:0:N01_a"}).status, 2);
    EXPECT_EQ(RunCommand({"explore", "--budget-seconds", "-1"}).status, 2);
    EXPECT_EQ(RunCommand({"explore", "--max-states", "0"}).status, 2);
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
    // Writing through the link would have changed this file, so its old text shows the link was
    // not followed.
    EXPECT_EQ(Testing::ReadFile(victim.string()), "precious");
}

// Findings quote ids from the file; a line feed in one stays on its finding's line.
TEST(StoryCommandTests, LintFindingsStayOneLineEach) {
    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::string night = directory / "night1.json";
    {
        std::ofstream file(night, std::ios::binary);
        // In the raw string \n is the two-character JSON escape, so the parsed id holds a real
        // line feed.
        file
            << R"({"startNodeId": "N01_a", "nodes": [{"id": "N01_a", "text": "x", "next": "N01_b\nforged"}]})";
    }
    const auto lint = RunCommand({"lint", night});
    EXPECT_EQ(lint.status, 1);
    // The id must show the line feed as a backslash and an n, and no real line break may come
    // before the word after it.
    EXPECT_NE(lint.output.find("N01_b\\nforged"), std::string::npos) << lint.output;
    EXPECT_EQ(lint.output.find("\nforged"), std::string::npos) << lint.output;
}
