#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"

#include <gtest/gtest.h>

using namespace Quietwick::Core;

TEST(GameLaunchContext, StartsAsNewGameAndCarriesTheMode) {
    EXPECT_EQ(GameLaunchContext::Mode(), GameLaunchMode::NewGame);
    GameLaunchContext::SetMode(GameLaunchMode::Continue);
    EXPECT_EQ(GameLaunchContext::Mode(), GameLaunchMode::Continue);
    EXPECT_EQ(static_cast<int>(GameLaunchMode::Continue), 1);
    EXPECT_EQ(SceneNames::Bootstrap, "Bootstrap");
    EXPECT_EQ(SceneNames::MainMenu, "MainMenu");
    EXPECT_EQ(SceneNames::Game, "Game");
}
