#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Log/Logger.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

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
        RuntimeOptions options = Headless::HeadlessHost::QuietOptions();
        options.logFile = file;
        Headless::HeadlessHost host(options);
        host.Engine().Log().Info("开始");
        host.Engine().Log().Warning("未找到剧情语音：Voice/N01");
        host.Engine().Log().Error("无法加载场景：Credits");
        EXPECT_EQ(host.Engine().Log().Entries().size(), 3u);
    }
    {
        Logger again;
        again.SetEchoToStderr(false);
        std::string error;
        ASSERT_TRUE(again.TryOpenFile(file, error)) << error;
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
    RuntimeOptions options = Headless::HeadlessHost::QuietOptions();
    options.logFile = blocker / "quietwick.log";
    Headless::HeadlessHost host(options);
    EXPECT_TRUE(host.Logged(LogLevel::Warning, "cannot open the log file"));
    host.Engine().Log().Error("still logged");
    EXPECT_TRUE(host.Logged(LogLevel::Error, "still logged"));
}
