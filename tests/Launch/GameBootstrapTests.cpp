/*
 * Drives the launcher component through a headless host whose frames are stepped by hand, so the
 * stages of a scene load can be checked between frames. The fixture registers builders for three
 * scenes that count their runs and plant a probe; a test then installs the start-up hook, starts a
 * scene, calls LoadScene and steps on. The launcher is reached through the static
 * GameBootstrap::Instance(), state that outlives a single host, so the tests also depend on a
 * destroyed launcher leaving that registration.
 */
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace Quietwick;
using Engine::Headless::HeadlessHost;
using Launch::GameBootstrap;

namespace {

// Notes whether the launcher already existed when scene content woke.
class SceneProbe : public Engine::ComponentOf<SceneProbe> {
public:
    // The flag stays owned by the caller and is written only on waking, so it must live at least
    // until then.
    explicit SceneProbe(bool* launcherSeen) : _launcherSeen(launcherSeen) {}

protected:
    // Every probe that wakes overwrites the flag, so after several scene builds it tells what the
    // last one saw.
    void Awake() override { *_launcherSeen = GameBootstrap::Instance() != nullptr; }

private:
    bool* _launcherSeen;
};

struct GameBootstrapTest : testing::Test {
    std::map<std::string, int> builds;
    bool launcherSeenByScene = false;
    HeadlessHost host; // last, so that its shutdown still finds the members above

    GameBootstrapTest() {
        // The mode is process-wide; another test may have left it at Continue.
        Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::NewGame);
        for (const std::string_view name :
             {Launch::SceneNames::Bootstrap, Launch::SceneNames::MainMenu, Launch::SceneNames::Game}) {
            // The builder runs later, at start or during a load, so name is copied into it; a
            // reference would point at a loop variable that is gone by then.
            host.Engine().RegisterScene(std::string(name), [this, name](Engine::Scene& scene) {
                ++builds[std::string(name)];
                scene.CreateObject(std::string(name) + "Root").AddComponent<SceneProbe>(&launcherSeenByScene);
                if (name == Launch::SceneNames::Bootstrap) {
                    // The bootstrap scene's own launcher must give way to the registered one.
                    auto& extra = scene.CreateObject("SceneLauncher");
                    extra.AddComponent<GameBootstrap>();
                }
            });
        }
    }

    // The hook must be installed before Start, because it puts the launcher in place ahead of the
    // first scene. A host started without it has no launcher.
    void Launch(std::string_view firstScene) {
        GameBootstrap::InstallStartupHook(host.Engine());
        ASSERT_TRUE(host.Start(firstScene));
    }
    std::string Active() { return host.Engine().ActiveScene().Name(); }
    // Needs a registered launcher, so it is for use after Launch and before that launcher is
    // destroyed.
    GameBootstrap& Launcher() { return *GameBootstrap::Instance(); }
};

} // namespace

TEST_F(GameBootstrapTest, TheLauncherExistsAndHasConfiguredTheDeviceBeforeAnySceneContent) {
    // Stored before the launch because the launcher picks the volume up while it configures the
    // device, before any scene content.
    host.Preferences().SetFloat("settings_master_volume", 0.4f);
    Launch(Launch::SceneNames::Bootstrap);
    EXPECT_TRUE(launcherSeenByScene);
    ASSERT_NE(GameBootstrap::Instance(), nullptr);
    EXPECT_EQ(Launcher().Object().Name(), "GameBootstrap");
    EXPECT_EQ(Launcher().ExecutionOrder(), -1000);
    EXPECT_EQ(host.Engine().Find("SceneLauncher"), nullptr) << "the scene's own launcher destroyed itself";
    EXPECT_EQ(Launch::GameLaunchContext::Mode(), Launch::GameLaunchMode::NewGame);

    auto& device = host.Device();
    EXPECT_EQ(device.TargetFrameRate(), 30);
    EXPECT_FALSE(device.VerticalSync());
    EXPECT_EQ(device.Orientation(), Engine::ScreenOrientation::Portrait);
    EXPECT_EQ(device.ScreenSleepMode(), Engine::ScreenSleep::Never);
    // Comparing the whole history checks two things at once: the stored 0.4 was applied, and the
    // bootstrap scene's extra launcher added no second entry.
    EXPECT_EQ(host.AudioListener().VolumeHistory(), std::vector<float>{0.4f}) << "configured once";
}

TEST_F(GameBootstrapTest, BootstrapMovesToTheMainMenuAfterOneFrameWait) {
    Launch(Launch::SceneNames::Bootstrap);
    host.StepFrame(); // first frame: the routine waits
    EXPECT_EQ(Active(), "Bootstrap");
    EXPECT_FALSE(Launcher().IsLoading());
    host.StepFrame(); // after the wait: the load begins
    EXPECT_EQ(Active(), "Bootstrap");
    EXPECT_TRUE(Launcher().IsLoading());
    host.StepFrame();
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_FALSE(Launcher().IsLoading());
    EXPECT_EQ(host.Engine().Find("GameBootstrap"), &Launcher().Object()) << "the launcher survived the load";
    // Further frames would expose a start-up routine that loads the menu again; the build count
    // has to stay at 1.
    host.StepFrames(5);
    EXPECT_EQ(builds["MainMenu"], 1);
}

TEST_F(GameBootstrapTest, StartingInAnotherSceneLoadsNothing) {
    for (const std::string_view first : {Launch::SceneNames::MainMenu, Launch::SceneNames::Game}) {
        SCOPED_TRACE(first);
        // Each start scene gets a fresh host of its own; the fixture's host is never started in
        // this test.
        HeadlessHost local;
        int loads = 0;
        for (const char* name : {"Bootstrap", "MainMenu", "Game"}) {
            local.Engine().RegisterScene(name, [&](Engine::Scene&) { ++loads; });
        }
        GameBootstrap::InstallStartupHook(local.Engine());
        ASSERT_TRUE(local.Start(first));
        local.StepFrames(5);
        EXPECT_EQ(local.Engine().ActiveScene().Name(), first);
        // All three builders share one counter, so the 1 is the start scene itself and any later
        // load would make it 2.
        EXPECT_EQ(loads, 1);
        EXPECT_FALSE(GameBootstrap::Instance()->IsLoading());
    }
}

TEST_F(GameBootstrapTest, OneLoadAtATime) {
    Launch(Launch::SceneNames::MainMenu);
    host.StepFrame();
    Launcher().LoadScene("Game");
    Launcher().LoadScene("Game");
    EXPECT_TRUE(Launcher().IsLoading()) << "the load has begun inside the call";
    host.StepFrame();
    EXPECT_EQ(Active(), "Game");
    EXPECT_FALSE(Launcher().IsLoading());
    EXPECT_EQ(builds["Game"], 1);

    // Loading the scene that is already active is allowed and builds it anew, which takes its
    // count from 1 to 2. The menu's count stays at the 1 from the start.
    Launcher().LoadScene("Game");
    Launcher().LoadScene("MainMenu"); // dropped: "Game" is still loading
    host.StepFrames(3);
    EXPECT_EQ(Active(), "Game");
    EXPECT_EQ(builds["Game"], 2);
    EXPECT_EQ(builds["MainMenu"], 1);
}

TEST_F(GameBootstrapTest, BlankNamesAreIgnoredSilently) {
    Launch(Launch::SceneNames::MainMenu);
    host.StepFrame();
    // The last name mixes a tab with U+3000, the ideographic space, so blankness has to cover more
    // than ASCII whitespace.
    for (const char* name : {"", "   ", "\t\u3000"}) {
        SCOPED_TRACE(name);
        Launcher().LoadScene(name);
        EXPECT_FALSE(Launcher().IsLoading());
    }
    host.StepFrames(2);
    EXPECT_EQ(Active(), "MainMenu");
    EXPECT_TRUE(host.Engine().Log().Entries().empty());
}

TEST_F(GameBootstrapTest, ALoadThatCannotBeginIsLoggedAndDoesNotBlockTheNext) {
    Launch(Launch::SceneNames::MainMenu);
    host.StepFrame();
    // No builder is registered under this name, so the load fails inside the call. The loading
    // flag must be down again at once, or the next request would be dropped as a second load.
    Launcher().LoadScene("Credits");
    EXPECT_FALSE(Launcher().IsLoading());
    EXPECT_TRUE(host.Logged(Engine::LogLevel::Error, "无法加载场景：Credits"));
    Launcher().LoadScene("Game");
    host.StepFrame();
    EXPECT_EQ(Active(), "Game");
}

TEST_F(GameBootstrapTest, ASecondLauncherRemovesItsObjectAndDoesNotReconfigure) {
    Launch(Launch::SceneNames::MainMenu);
    host.StepFrame();
    GameBootstrap* registered = GameBootstrap::Instance();
    // 60 serves as a marker: configuring sets 30, so a second launcher that configured the device
    // would overwrite it.
    host.Device().SetTargetFrameRate(60);
    auto& other = host.Engine().CreateObject("Other");
    other.CreateChild("Child");
    // Taken before the component is added, since the object is destroyed during AddComponent
    // without a frame being stepped; the plain reference must not be used after that.
    Engine::Ref<Engine::GameObject> otherRef(other);
    other.AddComponent<GameBootstrap>();
    EXPECT_FALSE(otherRef) << "the whole object goes";
    EXPECT_EQ(GameBootstrap::Instance(), registered);
    EXPECT_EQ(host.Device().TargetFrameRate(), 60);
    EXPECT_EQ(host.AudioListener().VolumeHistory().size(), 1u);
}

TEST_F(GameBootstrapTest, AMenuCanCreateTheLauncherWhenNoneExists) {
    ASSERT_TRUE(
        host.Start(Launch::SceneNames::MainMenu)); // no start-up hook: the menu scene was opened directly
    ASSERT_EQ(GameBootstrap::Instance(), nullptr);
    auto& object = host.Engine().CreateObject("GameBootstrap");
    auto& launcher = object.AddComponent<GameBootstrap>();
    EXPECT_EQ(GameBootstrap::Instance(), &launcher);
    EXPECT_EQ(host.Device().TargetFrameRate(), 30);
    // The automatic move to the menu belongs to the bootstrap scene, so a launcher created here by
    // hand must stay idle until it is asked to load.
    host.StepFrames(3);
    EXPECT_EQ(Active(), "MainMenu") << "its first frame leaves the scenes as they are";
    launcher.LoadScene("Game");
    host.StepFrame();
    EXPECT_EQ(Active(), "Game");
    EXPECT_EQ(GameBootstrap::Instance(), &launcher);
}

TEST_F(GameBootstrapTest, ADestroyedLauncherIsNoLongerRegistered) {
    Launch(Launch::SceneNames::MainMenu);
    // Destroying takes effect on the registration immediately, with no frame in between, which
    // lets EnsureInstance create a replacement straight away.
    Launcher().Object().Destroy();
    EXPECT_EQ(GameBootstrap::Instance(), nullptr);
    GameBootstrap::EnsureInstance(host.Engine());
    ASSERT_NE(GameBootstrap::Instance(), nullptr);
    EXPECT_FALSE(GameBootstrap::Instance()->IsDestroyed());
}
