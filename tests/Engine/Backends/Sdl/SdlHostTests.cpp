#include "Engine/Backends/Sdl/SdlHost.h"
#include "Engine/Graphics/PictureCodec.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/RectTransform.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

using namespace Quietwick::Engine;
namespace fs = std::filesystem;

namespace {

// Runs the host under SDL's offscreen driver: no display, a stepped clock.
struct SdlHostTest : testing::Test {
    // One folder a test: CTest runs them side by side.
    fs::path dir =
        fs::path(testing::TempDir()) / (std::string("sdl-host-") + std::to_string(getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    int clicks{0};

    SdlHostTest() { fs::create_directories(dir); }
    // A red canvas; a button in its top-left quarter turns it green when pressed.
    void Build(Sdl::SdlHost& host) {
        host.Engine().RegisterScene("Main", [this](Scene& scene) {
            GameObject& root = scene.CreateObject("Root");
            root.AddComponent<RectTransform>();
            Image& back = root.AddComponent<Image>();
            back.SetColor({255, 0, 0, 255});
            GameObject& go = root.CreateChild("Go");
            auto& rect = go.AddComponent<RectTransform>();
            rect.SetAnchorMin({0, 0.5f});
            rect.SetAnchorMax({0.5f, 1});
            go.AddComponent<Image>().SetColor({0, 0, 255, 255});
            go.AddComponent<Button>().AddClickHandler([this, &back] {
                ++clicks;
                back.SetColor({0, 255, 0, 255});
            });
        });
    }
    Sdl::SdlHostOptions Options(const std::string& script) {
        Sdl::SdlHostOptions options;
        options.videoDriver = "offscreen";
        options.windowWidth = 108;
        options.windowHeight = 192;
        options.audio = false;
        options.screenshotPath = (dir / "shot.png").string();
        if (!script.empty()) {
            options.inputPath = (dir / "input.txt").string();
            std::ofstream(options.inputPath) << script;
        }
        fs::remove(options.screenshotPath);
        return options;
    }
    ImageRgba8 Shot() {
        std::ifstream in(dir / "shot.png", std::ios::binary);
        std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ImageRgba8 image;
        std::string error;
        EXPECT_TRUE(PictureCodec::TryDecode(std::as_bytes(std::span(chars)), image, error)) << error;
        return image;
    }
};

} // namespace

TEST_F(SdlHostTest, ScreenshotOfTheFirstInteractiveFrame) {
    Sdl::SdlHost host(Options(""));
    Build(host);
    ASSERT_EQ(host.Run("Main"), 0);
    const ImageRgba8 shot = Shot();
    ASSERT_EQ(shot.width, 108);
    ASSERT_EQ(shot.height, 192);
    EXPECT_EQ(shot.At(20, 20), (Color{0, 0, 255, 255}));
    EXPECT_EQ(shot.At(100, 180), (Color{255, 0, 0, 255}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(SdlHostTest, ScreenshotAfterTheInputSteps) {
    Sdl::SdlHost host(Options("wait 3\npress Root/Go\ntap 100 100\n"));
    Build(host);
    ASSERT_EQ(host.Run("Main"), 0);
    EXPECT_EQ(clicks, 2) << "pressed by path, then tapped on the canvas";
    EXPECT_EQ(Shot().At(100, 180), (Color{0, 255, 0, 255}));
    EXPECT_GE(host.Engine().FrameCount(), 4u);
}

TEST_F(SdlHostTest, AFailingStepOrUnreadableScriptEndsWithOne) {
    {
        Sdl::SdlHost host(Options("press Root/Missing\n"));
        Build(host);
        testing::internal::CaptureStderr();
        EXPECT_EQ(host.Run("Main"), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "input line 1: no button at Root/Missing\n");
        EXPECT_FALSE(fs::exists(dir / "shot.png"));
    }
    Sdl::SdlHostOptions options = Options("");
    options.inputPath = (dir / "none.txt").string();
    Sdl::SdlHost host(options);
    Build(host);
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.Run("Main"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("none.txt"), std::string::npos);
}

TEST_F(SdlHostTest, NoDisplayMessageSaysHowToRunWithoutOne) {
    const std::string line = Sdl::SdlHost::NoDisplayMessage("x11 not available");
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("x11 not available"), std::string::npos);
    EXPECT_NE(line.find("SDL_VIDEODRIVER=offscreen"), std::string::npos);
    EXPECT_NE(line.find("--screenshot"), std::string::npos);
}

namespace {

// Pushes window-system events into SDL's queue on given frames, as a user would cause them,
// and notes what the engine saw.
class EventScript : public ComponentOf<EventScript> {
public:
    std::vector<std::string>* journal{nullptr};

protected:
    void Update() override {
        const auto frame = Engine().FrameCount();
        if (Engine().BackKeyPressed())
            journal->push_back("back@" + std::to_string(frame));
        SDL_Event event{};
        if (frame == 2) {
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = 20; // window points: the top-left quarter holds the button
            event.button.y = 20;
            SDL_PushEvent(&event);
            event.type = SDL_MOUSEBUTTONUP;
            SDL_PushEvent(&event);
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.which = SDL_TOUCH_MOUSEID; // the mouse copy of a touch counts once
            SDL_PushEvent(&event);
        } else if (frame == 3) {
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&event);
        } else if (frame == 5) {
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            SDL_PushEvent(&event);
            event.window.event = SDL_WINDOWEVENT_MINIMIZED;
            SDL_PushEvent(&event);
        } else if (frame == 7) {
            event.type = SDL_QUIT;
            SDL_PushEvent(&event);
        }
    }
    void OnApplicationFocus(bool focused) override { journal->push_back(focused ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { journal->push_back(paused ? "pause" : "resume"); }
};

} // namespace

TEST_F(SdlHostTest, WindowEventsBecomeTapsBackKeyFocusAndPause) {
    Sdl::SdlHostOptions options = Options("");
    options.screenshotPath.clear();
    options.inputPath = (dir / "input.txt").string();
    std::ofstream(options.inputPath) << "wait 100\n"; // keeps the windowless run going
    Sdl::SdlHost host(options);
    Build(host);
    std::vector<std::string> journal;
    host.Engine().AddStartupHook([&](Runtime& runtime) {
        GameObject& object = runtime.CreateObject("Events");
        runtime.SurviveSceneLoads(object);
        object.AddComponent<EventScript>().journal = &journal;
    });
    ASSERT_EQ(host.Run("Main"), 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"back@4", "blur", "pause"}));
    EXPECT_EQ(host.Engine().FrameCount(), 7u) << "the window's close ends the run";
}
