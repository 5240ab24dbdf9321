#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Log/FileLogSink.h"
#include "Engine/Log/Logger.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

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
    const fs::path dir = fs::temp_directory_path() / ("quietwick-logger-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const fs::path file = dir / "nested" / LogFileName;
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
    fs::remove_all(dir);
}

TEST(Logger, AnUnopenableFileIsReportedAndLoggingGoesOn) {
    const fs::path blocker =
        fs::temp_directory_path() / ("quietwick-logger-blocker-" + std::to_string(getpid()));
    fs::remove_all(blocker);
    std::ofstream(blocker) << "a file where a folder should be";
    Headless::HeadlessOptions options;
    options.logFile = blocker / "quietwick.log";
    Headless::HeadlessHost host(options);
    EXPECT_TRUE(host.Logged(LogLevel::Warning, "cannot open the log file"));
    host.Engine().Log().Error("still logged");
    EXPECT_TRUE(host.Logged(LogLevel::Error, "still logged"));
    fs::remove_all(blocker);
}
