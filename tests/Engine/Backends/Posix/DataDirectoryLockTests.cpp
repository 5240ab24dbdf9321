/*
 * Takes the lock on a data directory and checks the three outcomes: acquired, held by someone
 * else, and unavailable because the lock file cannot be used. Ownership lasts as long as the
 * DataDirectoryLock object that acquired it. The failing outcomes must also explain themselves in
 * the error text.
 */
#include "Engine/Backends/Posix/DataDirectoryLock.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace Quietwick::Engine {
namespace {

// flock locks belong to an open file, so a second lock in the same process stands for a
// second game.
TEST(DataDirectoryLockTests, ASecondHolderIsToldTheLockIsHeldUntilTheFirstLetsGo) {
    TestSupport::TemporaryDirectory root;
    // This folder does not exist yet; TryAcquire creates it along with the lock file.
    const std::filesystem::path directory = root / "quietwick";
    std::string error;
    auto first = std::make_unique<DataDirectoryLock>();
    ASSERT_EQ(first->TryAcquire(directory, error), DataDirectoryLock::Outcome::Acquired) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(directory / DataDirectoryLock::FileName));

    DataDirectoryLock second;
    EXPECT_EQ(second.TryAcquire(directory, error), DataDirectoryLock::Outcome::HeldElsewhere);
    EXPECT_NE(error.find("flock"), std::string::npos) << error;

    // Destroying the holder releases the lock, and the object that was refused can then try again.
    first.reset();
    EXPECT_EQ(second.TryAcquire(directory, error), DataDirectoryLock::Outcome::Acquired) << error;
}

// Something planted at the lock's name neither blocks the start nor gets followed.
TEST(DataDirectoryLockTests, ALinkOrFifoAtTheLockPathMakesNoLockAndDoesNotBlock) {
    TestSupport::TemporaryDirectory root;
    const std::filesystem::path directory(root.Path());
    const std::filesystem::path lock = directory / DataDirectoryLock::FileName;
    // Opening a FIFO can wait for its other end, and nobody opens that here.
    ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
    std::string error;
    DataDirectoryLock fifo;
    EXPECT_EQ(fifo.TryAcquire(directory, error), DataDirectoryLock::Outcome::Unavailable);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

    std::filesystem::remove(lock);
    // An open that followed the link would find an ordinary file here and have no reason to fail.
    std::ofstream(directory / "victim") << "precious";
    std::filesystem::create_symlink(directory / "victim", lock);
    DataDirectoryLock link;
    EXPECT_EQ(link.TryAcquire(directory, error), DataDirectoryLock::Outcome::Unavailable);
    EXPECT_NE(error.find("open"), std::string::npos) << error;
}

} // namespace
} // namespace Quietwick::Engine
