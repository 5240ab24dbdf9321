#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace Quietwick::Launch;

TEST(GameLaunchContext, StartsAsNewGameAndCarriesTheMode) {
    // The starting value is only visible in a fresh process: other tests in this one may
    // have set the mode already, so the check runs in a re-executed child.
#if GTEST_HAS_DEATH_TEST // not in the wasm build, which has no child processes
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(GameLaunchContext::Mode() == GameLaunchMode::NewGame ? 0 : 1),
                testing::ExitedWithCode(0), "");
#endif
    GameLaunchContext::SetMode(GameLaunchMode::Continue);
    EXPECT_EQ(GameLaunchContext::Mode(), GameLaunchMode::Continue);
    EXPECT_EQ(static_cast<int>(GameLaunchMode::Continue), 1);
    EXPECT_EQ(SceneNames::Bootstrap, "Bootstrap");
    EXPECT_EQ(SceneNames::MainMenu, "MainMenu");
    EXPECT_EQ(SceneNames::Game, "Game");
}
