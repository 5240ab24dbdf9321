/*
 * Runs story files through RunPlay with in-memory streams and compares its status, output and
 * error text with exact expectations. A run takes its actions from a script file or, when
 * scriptPath is "-", from the input stream, and may start from a saved state and write one at the
 * end. The saved file of one run is fed to the next to check that resuming changes nothing. Later
 * tests hand over bad starts, directories, FIFOs, links and oversized data, and check both the
 * refusal and that files on disk are left alone.
 */
#include "Play/StoryPlay.h"
#include "Systems/SaveFileFormat.h"
#include "TemporaryDirectory.h"
#include "ToolsTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace Quietwick;
using namespace Quietwick::Tools;
using Quietwick::Tools::Testing::FixturePath;

namespace {

struct PlayRun {
    // 0 after a run without refusals, 1 when a step or the start itself was refused, 2 when an
    // input could not be used or the output state could not be written.
    int status;
    std::string output;
    std::string errors;
};

// Leaving input out gives an empty stream, so with scriptPath "-" the session is entered and
// printed but receives no actions.
PlayRun Play(const std::string& story, const PlayOptions& options, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    int status = RunPlay(story, options, in, out, err);
    return {status, out.str(), err.str()};
}

class StoryPlayTests : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return _directory / name; }

    // gtest builds a new fixture object for each test, so names such as out.json cannot collide
    // between tests.
    Quietwick::TestSupport::TemporaryDirectory _directory;
};

} // namespace

TEST_F(StoryPlayTests, AScriptPrintsEachStepAndRefusalAndStopsAtTheEnd) {
    PlayOptions options;
    options.scriptPath = FixturePath("play_script.txt");
    const auto run = Play(FixturePath("play_night.json"), options);
    EXPECT_EQ(run.output, "node N01_open\n"
                          "choices\n"
                          "error 找不到选项：help\n"
                          "node N01_guest\n"
                          "choices help\n"
                          "error 选项条件不满足。\n"
                          "node N01_end\n"
                          "choices\n"
                          "end\n");
    // Refusals are part of the transcript on the output stream: they raise the status to 1 even
    // though the script reached the end, and the error stream stays empty.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "");
}

TEST_F(StoryPlayTests, TheFinalStateIsSavedAndResumedAsTheGameDoes) {
    PlayOptions first;
    first.scriptPath = "-";
    first.outPath = PathOf("out.json");
    // Two actions make the whole path: continue leads from N01_open to N01_guest, and choosing
    // help leads to N01_end.
    const auto run = Play(FixturePath("play_night.json"), first, "continue\nchoose help\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output,
              "node N01_open\nchoices\nnode N01_guest\nchoices help\nnode N01_end\nchoices\nend\n");

    const std::string saved = Testing::ReadFile(PathOf("out.json"));
    std::optional<Core::GameState> state;
    std::string error;
    ASSERT_TRUE(Systems::SaveFileFormat::TryRead(saved, state, error)) << error;
    ASSERT_TRUE(state);
    // Parsing the file and writing it again must give the same bytes, so the tool's save has
    // exactly the form SaveFileFormat::Write produces.
    EXPECT_EQ(saved, Systems::SaveFileFormat::Write(*state));
    EXPECT_EQ(state->currentNodeId, "N01_end");
    EXPECT_EQ(state->GetRelation("raincoat"), 10);
    EXPECT_EQ(state->anomaly, 5);

    // Resumed from that save, the session re-enters the end without applying anything again.
    PlayOptions second;
    second.scriptPath = "-";
    second.statePath = PathOf("out.json");
    second.outPath = PathOf("again.json");
    // No input is given: the saved node is already the end, so entering it prints the closing
    // lines at once. If its effects ran again, the file compared below would differ from the first
    // save.
    const auto resumed = Play(FixturePath("play_night.json"), second);
    EXPECT_EQ(resumed.status, 0);
    EXPECT_EQ(resumed.output, "node N01_end\nchoices\nend\n");
    EXPECT_EQ(Testing::ReadFile(PathOf("again.json")), saved);
}

TEST_F(StoryPlayTests, AStartTheSessionRefusesIsOneErrorLineInTheGameScreensWords) {
    Core::GameState state;
    state.currentNodeId = "N09_gone";
    {
        // The inner scope closes the stream, which flushes the state to disk before Play opens the
        // file.
        std::ofstream file(PathOf("state.json"), std::ios::binary);
        file << Systems::SaveFileFormat::Write(state);
    }
    PlayOptions options;
    options.scriptPath = "-";
    options.statePath = PathOf("state.json");
    const auto run = Play(FixturePath("play_night.json"), options, "continue\n");
    // The waiting "continue" leaves no trace in the output: after a refused start no action is
    // taken. The status is 1, as for a refused step, not the 2 of an unreadable input.
    EXPECT_EQ(run.output, "error 剧情会话启动失败：找不到事件节点：N09_gone\n");
    EXPECT_EQ(run.status, 1);
}

TEST_F(StoryPlayTests, UnreadableInputsStopBeforePlaying) {
    PlayOptions options;
    options.scriptPath = "-";
    auto invalid = Play(FixturePath("night1_faults.json"), options);
    EXPECT_EQ(invalid.status, 2);
    EXPECT_EQ(invalid.output, "");
    EXPECT_NE(invalid.errors.find(":12:9: error: 节点 N01_start 的选项 lost 指向不存在节点：N01_nowhere\n"),
              std::string::npos)
        << invalid.errors;
    EXPECT_NE(invalid.errors.find("error: 剧情配置包含阻断错误。\n"), std::string::npos);

    // The story is now a valid one, which leaves the missing state file as the sole cause of the
    // error.
    options.statePath = PathOf("missing.json");
    auto noState = Play(FixturePath("play_night.json"), options);
    EXPECT_EQ(noState.status, 2);
    EXPECT_EQ(noState.errors, PathOf("missing.json") + ": error: 文件不存在\n");
}

// Every input is a small regular file, named by the user's path when it is not: a state
// that is a directory or FIFO, a script that is a directory or a device, endless input,
// a story file far too large. Nothing is played from them, nothing hangs.
TEST_F(StoryPlayTests, InputsThatAreNotSmallRegularFilesAreRefusedByTheirPath) {
    std::filesystem::create_directory(PathOf("folder"));
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a reader that skipped the file type check would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0644), 0);
    const struct {
        const char* name;
        // True puts the path in statePath, false in scriptPath.
        bool state;
        std::string path;
        std::string message;
    } cases[] = {
        {"state directory", true, PathOf("folder"),
         PathOf("folder") + ": error: read " + PathOf("folder") + ": Is a directory\n"},
        {"state FIFO", true, PathOf("fifo"),
         PathOf("fifo") + ": error: read " + PathOf("fifo") + ": not a regular file (a FIFO)\n"},
        {"script directory", false, PathOf("folder"),
         PathOf("folder") + ": error: cannot read the script: read " + PathOf("folder") +
             ": Is a directory\n"},
        {"script device", false, "/dev/zero",
         "/dev/zero: error: cannot read the script: read /dev/zero: not a regular file (a character "
         "device)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayOptions options;
        (c.state ? options.statePath : options.scriptPath) = c.path;
        // A state case still needs a usable script, so it reads the actions from the input;
        // otherwise the error could come from the script instead.
        if (c.state)
            options.scriptPath = "-";
        const auto run = Play(FixturePath("play_night.json"), options, "continue\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, c.message);
    }

    PlayOptions fromInput;
    fromInput.scriptPath = "-";
    // 1 << 20 is 1,048,576 characters without a line feed, sixteen times the 65,536 byte limit on
    // a line.
    const auto endless = Play(FixturePath("play_night.json"), fromInput, std::string(1 << 20, 'x'));
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.errors, "error: the actions hold a line longer than 65536 bytes\n");

    { std::ofstream(PathOf("huge.json")) << "{}"; }
    // 5 << 30 bytes is 5 GiB, more than a 32-bit int can hold, hence the uintmax_t. The file has
    // to exist before resize_file can stretch it.
    std::filesystem::resize_file(PathOf("huge.json"), std::uintmax_t{5} << 30); // sparse
    const auto huge = Play(PathOf("huge.json"), fromInput);
    EXPECT_EQ(huge.status, 2);
    EXPECT_NE(huge.errors.find("File too large"), std::string::npos) << huge.errors;
}

// --out replaces a regular file or creates one; a link or FIFO at the path is refused and
// left as it is, and a link planted at the temporary name is not written through.
TEST_F(StoryPlayTests, TheOutputStateReplacesOnlyARegularFile) {
    { std::ofstream(PathOf("victim.txt")) << "precious"; }
    std::filesystem::create_symlink(PathOf("victim.txt"), PathOf("link.json"));
    ASSERT_EQ(::mkfifo(PathOf("fifo.json").c_str(), 0644), 0);
    for (const char* name : {"link.json", "fifo.json"}) {
        SCOPED_TRACE(name);
        PlayOptions options;
        options.scriptPath = "-";
        options.outPath = PathOf(name);
        const auto run = Play(FixturePath("play_night.json"), options, "continue\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.errors.find("not replacing " + PathOf(name)), std::string::npos) << run.errors;
    }
    // Both checks are needed: replacing the link would leave victim.txt intact but fail the first,
    // and writing through the link would keep the link but fail the second.
    EXPECT_TRUE(std::filesystem::is_symlink(PathOf("link.json")));
    EXPECT_EQ(Testing::ReadFile(PathOf("victim.txt")), "precious");

    // Here the output path itself is free and only its .tmp neighbour is a link, so the run must
    // succeed without touching the link's target.
    std::filesystem::create_symlink(PathOf("victim.txt"), PathOf("out.json.tmp"));
    PlayOptions options;
    options.scriptPath = "-";
    options.outPath = PathOf("out.json");
    EXPECT_EQ(Play(FixturePath("play_night.json"), options, "continue\n").status, 0);
    EXPECT_EQ(Testing::ReadFile(PathOf("victim.txt")), "precious");
    // One continue from N01_open ends at N01_guest, which shows that the new state really landed
    // in out.json.
    EXPECT_NE(Testing::ReadFile(PathOf("out.json")).find("\"currentNodeId\": \"N01_guest\""),
              std::string::npos);
}

// An id holding a line feed cannot forge a report line.
TEST_F(StoryPlayTests, ControlCharactersInIdsAreEscaped) {
    {
        std::ofstream file(PathOf("night.json"), std::ios::binary);
        // In a raw string \n stays a backslash and an n; the JSON parser turns the pair into a
        // real line feed inside the id. Printed unescaped, the id would put a false "end" on a
        // line of its own.
        file << R"({"startNodeId": "N01_a\nend", "nodes": [{"id": "N01_a\nend", "text": "x"}]})";
    }
    PlayOptions options;
    options.scriptPath = "-";
    const auto run = Play(PathOf("night.json"), options);
    EXPECT_EQ(run.output, "node N01_a\\nend\nchoices\nend\n");
}
