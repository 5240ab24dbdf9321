// A child process saves in a loop and is killed with SIGKILL at random moments; after
// every kill the save must load, from the main file, as the last save the child reported
// complete or the one it was writing, and the backup must load as an older save. Run once
// where names exchange and once over a file system that cannot (the copying fallback).
#include "Core/GameStateMarkers.h"
#include "DiskFileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "FaultInjectingFileSystem.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Quietwick::Systems {
namespace {

constexpr const char* StepPrefix = "N05_step_";

// The step number travels in currentNodeId, so a loaded save tells which loop round wrote it:
// N05_step_12 gives 12. An id without the prefix gives no step.
std::optional<long> StepOf(const Core::GameState& state) {
    if (state.currentNodeId.rfind(StepPrefix, 0) != 0)
        return std::nullopt;
    return std::stol(state.currentNodeId.substr(std::string(StepPrefix).size()));
}

// Fills the lists as a long game would, with 4 flags, 40 clues and 200 action keys, so each save
// writes a file of some length. The night in the keys cycles through 1 to 5: i = 7 gives 1 + 7 % 5
// = 3.
Core::GameState LateGameState() {
    Core::GameState state;
    state.currentNight = 5;
    state.money = 860;
    state.sanity = 41;
    state.anomaly = 67;
    for (int night = 1; night <= 4; ++night)
        state.flags.PushBack(Core::GameStateMarkers::NightCompleteFlag(night));
    state.equipment = {"camera", "hot_food", "radio", "locker"};
    for (int i = 0; i < 40; ++i)
        state.unlockedClues.PushBack("clue_" + std::to_string(i));
    for (int i = 0; i < 200; ++i)
        state.executedActions.PushBack(Core::GameStateMarkers::NodeKey(
            Core::GameStateMarkers::NightMarker(1 + i % 5) + "node_" + std::to_string(i)));
    state.relations = {{"lin_qing", 35}, {"chen_mo", -20}, {"zhou_he", 10}};
    return state;
}

// The disk, either as it is or without renameat2's exchange (as on file systems that lack it).
std::shared_ptr<Engine::IFileSystem> Disk(bool exchange) {
    if (exchange)
        return Engine::DiskFileSystem();
    auto files = std::make_shared<Engine::FaultInjectingFileSystem>();
    files->FailEvery(Engine::FileCall::RenameExchange, EINVAL);
    return files;
}

[[noreturn]] void SaveForever(const std::string& directory, bool exchange, int reportFd) {
    SaveService service(directory, Disk(exchange));
    auto loaded = service.Load();
    Core::GameState state = loaded.Success() ? *loaded.Data() : LateGameState();
    long step = loaded.Success() ? StepOf(state).value_or(0) + 1 : 0;
    while (true) {
        state.currentNodeId = StepPrefix + std::to_string(step);
        state.money = static_cast<int>(step % 10000);
        if (service.Save(&state).Success()) {
            if (::write(reportFd, &step, sizeof step) != sizeof step)
                ::_exit(3);
        }
        ++step;
    }
}

// The last step the child reported before it died.
std::optional<long> DrainReports(int readFd) {
    std::optional<long> last;
    long step = 0;
    // Reading stops at the end of the pipe, which comes once no write end is open. The parent must
    // therefore have closed its own copy and the child must be dead, or this would block.
    while (::read(readFd, &step, sizeof step) == sizeof step)
        last = step;
    return last;
}

// A set variable that is zero, negative or not a number still gives one round, since atoi returns
// 0 for text without digits.
int KillCount() {
    const char* configured = std::getenv("QUIETWICK_CRASH_KILLS");
    return configured ? std::max(1, std::atoi(configured)) : 1000;
}

class SaveServiceCrashTests : public testing::TestWithParam<bool> {};

TEST_P(SaveServiceCrashTests, EveryKillLeavesTheLastOrTheInFlightSaveAndAnOlderBackup) {
    const bool exchange = GetParam();
    TestSupport::TemporaryDirectory root;
    const std::string directory = root / "SaveData";
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    std::optional<long> saved; // step of the save on disk, once there is one
    int kills = 0;
    const int wanted = KillCount();
    for (; kills < wanted; ++kills) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            SaveForever(directory, exchange, fds[1]);
        }
        ::close(fds[1]);

        // Kill after 0 to 2 completed saves plus a random part of the next one.
        const int reportsToWait = std::uniform_int_distribution<int>(0, 2)(random);
        std::optional<long> reported;
        for (int i = 0; i < reportsToWait; ++i) {
            long step = 0;
            if (::read(fds[0], &step, sizeof step) != sizeof step)
                break;
            reported = step;
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child ended by itself: " << status;
        if (auto rest = DrainReports(fds[0]))
            reported = rest;
        ::close(fds[0]);

        SCOPED_TRACE("kill " + std::to_string(kills));
        const std::optional<long> lastComplete = reported ? reported : saved;
        SaveService service(directory, Engine::DiskFileSystem());
        auto loaded = service.Load();
        if (!lastComplete) {
            // Killed during the very first save: nothing, or that save, completed unreported.
            if (loaded.Success()) {
                EXPECT_EQ(StepOf(*loaded.Data()), 0);
                saved = 0;
            }
            continue;
        }
        ASSERT_TRUE(loaded.Success()) << loaded.Error();
        ASSERT_FALSE(loaded.LoadedFromBackup()) << "the main file was damaged";
        auto step = StepOf(*loaded.Data());
        ASSERT_TRUE(step);
        ASSERT_TRUE(*step == *lastComplete || *step == *lastComplete + 1)
            << "loaded step " << *step << ", last complete " << *lastComplete;
        // After a second completed save the backup is a whole save, never newer than main (the
        // same one where the fallback was stopped between its copy and its rename): never empty.
        if (*step >= 1 && Engine::Files::IsFile(*Engine::DiskFileSystem(), service.BackupPath())) {
            std::optional<Core::GameState> backup;
            std::string text;
            std::string error;
            ASSERT_TRUE(Engine::Files::TryReadFile(*Engine::DiskFileSystem(), service.BackupPath(),
                                                   SaveService::MaxFileBytes, text, error))
                << error;
            ASSERT_TRUE(SaveService::TryReadState(text, backup, error)) << "backup: " << error;
            const auto backupStep = StepOf(*backup);
            ASSERT_TRUE(backupStep && *backupStep <= *step) << "backup step " << backupStep.value_or(-1);
        }
        saved = step;
    }
    RecordProperty("kills", kills);
    std::printf("SIGKILL crash test (%s): %d kills, last saved step %ld\n",
                exchange ? "exchange" : "copying fallback", kills, saved.value_or(-1));
}

INSTANTIATE_TEST_SUITE_P(Replace, SaveServiceCrashTests, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Exchange" : "CopyingFallback";
                         });

} // namespace
} // namespace Quietwick::Systems
