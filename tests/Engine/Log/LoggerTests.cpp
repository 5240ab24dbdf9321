#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Backends/Posix/FileLogSink.h"
#include "Engine/Log/Logger.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace Quietwick::Engine;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(Logger, WritesEveryLevelToTheFileInItsFolderAndAppends) {
    const Quietwick::TestSupport::TemporaryDirectory dir;
    const fs::path file = fs::path(dir.Path()) / "nested" / LogFileName;
    {
        Headless::HeadlessOptions options;
        options.logFile = file;
        Headless::HeadlessHost host(options);
        host.Engine().Log().Info("开始");
        host.Engine().Log().Warning("未找到剧情语音：Voice/N01");
        host.Engine().Log().Error("无法加载场景：Credits");
        EXPECT_EQ(host.Engine().Log().Entries().size(), 3u);
    }
    {
        FileLogSink sink;
        std::string error;
        ASSERT_TRUE(sink.TryOpenFile(file, error)) << error;
        Logger again(sink);
        again.Info("second run");
        EXPECT_TRUE(again.Entries().empty()) << "not recording unless asked";
    }
    EXPECT_EQ(ReadAll(file),
              "[info] 开始\n[warning] 未找到剧情语音：Voice/N01\n[error] 无法加载场景：Credits\n"
              "[info] second run\n");
}

TEST(Logger, AnUnopenableFileIsReportedAndLoggingGoesOn) {
    const Quietwick::TestSupport::TemporaryDirectory dir;
    const fs::path blocker = dir / "blocker";
    std::ofstream(blocker) << "a file where a folder should be";
    Headless::HeadlessOptions options;
    options.logFile = blocker / "quietwick.log";
    Headless::HeadlessHost host(options);
    EXPECT_TRUE(host.Logged(LogLevel::Warning, "cannot open the log file"));
    host.Engine().Log().Error("still logged");
    EXPECT_TRUE(host.Logged(LogLevel::Error, "still logged"));
}

// Text from outside (a node id, a path) cannot forge a line: control characters are
// escaped in the file and on stderr, and kept as given in the recorded entries.
TEST(Logger, ControlCharactersCannotStartALineOfTheirOwn) {
    const Quietwick::TestSupport::TemporaryDirectory dir;
    const fs::path file = fs::path(dir.Path()) / LogFileName;
    FileLogSink sink;
    std::string error;
    ASSERT_TRUE(sink.TryOpenFile(file, error)) << error;
    Logger log(sink);
    log.SetRecording(true);
    log.Warning("未找到剧情语音：Voice/N01_a\n[error] forged\r\t\x1b[2J\x7f");
    EXPECT_EQ(ReadAll(file), "[warning] 未找到剧情语音：Voice/N01_a\\n[error] forged\\r\\t\\x1b[2J\\x7f\n");
    EXPECT_EQ(log.Entries().back().text, "未找到剧情语音：Voice/N01_a\n[error] forged\r\t\x1b[2J\x7f");
}

// The log never writes through a link planted at its name, and a FIFO there is refused
// at once instead of blocking the game until someone reads it.
TEST(Logger, ALinkOrFifoAtTheLogPathIsRefused) {
    const Quietwick::TestSupport::TemporaryDirectory dir;
    const fs::path victim = fs::path(dir.Path()) / "victim.txt";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, fs::path(dir.Path()) / "linked.log");
    ASSERT_EQ(::mkfifo((fs::path(dir.Path()) / "fifo.log").c_str(), 0644), 0);
    for (const char* name : {"linked.log", "fifo.log"}) {
        SCOPED_TRACE(name);
#ifdef __EMSCRIPTEN__
        if (std::string_view(name) == "fifo.log")
            continue; // the wasm build's file layer makes a FIFO a plain file
#endif
        FileLogSink sink;
        std::string error;
        EXPECT_FALSE(sink.TryOpenFile(fs::path(dir.Path()) / name, error));
        EXPECT_NE(error.find("cannot open the log file"), std::string::npos) << error;
        sink.Write("goes nowhere\n");
        EXPECT_TRUE(sink.FilePath().empty());
    }
    EXPECT_EQ(ReadAll(victim), "precious");
}
