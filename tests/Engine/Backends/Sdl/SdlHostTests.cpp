#include "Engine/Backends/Sdl/SdlHost.h"
#include "Engine/Graphics/PictureCodec.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/RectTransform.h"
#include "TemporaryDirectory.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace Quietwick::Engine;
namespace fs = std::filesystem;

namespace {

// Runs the host under SDL's offscreen driver: no display, a stepped clock.
struct SdlHostTest : testing::Test {
    // One folder a test: CTest runs them side by side.
    Quietwick::TestSupport::TemporaryDirectory root;
    // Initialised from root, so it has to stay declared after it.
    fs::path dir{root.Path()};
    int clicks{0};
    // A red canvas; a button in its top-left quarter turns it green when pressed.
    void Build(Sdl::SdlHost& host) {
        // Inside this lambda root is the scene object and hides the fixture's temporary folder of
        // the same name.
        host.Engine().RegisterScene("Main", [this](Scene& scene) {
            GameObject& root = scene.CreateObject("Root");
            root.AddComponent<RectTransform>();
            Image& back = root.AddComponent<Image>();
            back.SetColor({255, 0, 0, 255});
            GameObject& go = root.CreateChild("Go");
            auto& rect = go.AddComponent<RectTransform>();
            // Anchors count upwards from the bottom, so y from 0.5 to 1 is the upper half. In the
            // 108 by 192 window the button covers x below 54 and y below 96, counted from the top.
            rect.SetAnchorMin({0, 0.5f});
            rect.SetAnchorMax({0.5f, 1});
            go.AddComponent<Image>().SetColor({0, 0, 255, 255});
            // The handler keeps a reference to the background image. The button is a child of the
            // image's object, so the two belong to the same scene.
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
        // An empty script leaves inputPath unset, so the run has no input steps at all rather than
        // an empty file of them.
        if (!script.empty()) {
            options.inputPath = (dir / "input.txt").string();
            std::ofstream(options.inputPath) << script;
        }
        // A picture left by an earlier run in the same test would otherwise be mistaken for a new
        // one.
        fs::remove(options.screenshotPath);
        return options;
    }
    ImageRgba8 Shot() {
        std::ifstream in(dir / "shot.png", std::ios::binary);
        std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ImageRgba8 image;
        std::string error;
        // A fatal assertion cannot be used in a function that returns a value, so a failed decode
        // is reported and the image is returned as it is.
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
    // The first point lies inside the button and the second outside it, where the untouched
    // background must still be red.
    EXPECT_EQ(shot.At(20, 20), (Color{0, 0, 255, 255}));
    EXPECT_EQ(shot.At(100, 180), (Color{255, 0, 0, 255}));
    EXPECT_EQ(clicks, 0);
}

TEST_F(SdlHostTest, ScreenshotAfterTheInputSteps) {
    // The tap is in canvas units, not window points: at (100, 100) in the window it would miss the
    // button, which ends at x 54 and y 96.
    Sdl::SdlHost host(Options("wait 3\npress Root/Go\ntap 100 100\n"));
    Build(host);
    ASSERT_EQ(host.Run("Main"), 0);
    EXPECT_EQ(clicks, 2) << "pressed by path, then tapped on the canvas";
    EXPECT_EQ(Shot().At(100, 180), (Color{0, 255, 0, 255}));
    // Three waited frames and at least one more for the steps after them.
    EXPECT_GE(host.Engine().FrameCount(), 4u);
}

TEST_F(SdlHostTest, AFailingStepOrUnreadableScriptEndsWithOne) {
    {
        Sdl::SdlHost host(Options("press Root/Missing\n"));
        Build(host);
        testing::internal::CaptureStderr();
        EXPECT_EQ(host.Run("Main"), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "input line 1: no button at Root/Missing\n");
        // The failed step ends the run before the screenshot is taken, so a caller cannot take an
        // old or half-finished picture for a result.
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

// An input script is a small regular file: a directory, a FIFO without a writer or a huge
// file is refused with a message before anything runs, instead of playing as an empty
// script, hanging, or filling memory.
TEST_F(SdlHostTest, InputsThatAreNotSmallFilesAreRefused) {
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    { std::ofstream(dir / "huge.txt") << "wait 1\n"; }
    // Five times 2 to the power of 30 bytes, computed in uintmax_t because the value does not fit
    // in 32 bits.
    fs::resize_file(dir / "huge.txt", std::uintmax_t{5} << 30); // sparse: no disk used
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"folder", "Is a directory"},
        {"fifo", "not a regular file (a FIFO)"},
        {"huge.txt", "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sdl::SdlHostOptions options = Options("");
        options.inputPath = (dir / c.name).string();
        Sdl::SdlHost host(options);
        Build(host);
        testing::internal::CaptureStderr();
        EXPECT_EQ(host.Run("Main"), 1);
        const std::string line = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // line begins with the text.
        EXPECT_EQ(line.rfind("cannot read the input file: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
        EXPECT_EQ(host.Engine().FrameCount(), 0u);
    }
}

// A screenshot replaces a regular file or creates one; a link, FIFO or directory at the
// path (or at its temporary name) is neither replaced nor written through.
TEST_F(SdlHostTest, ScreenshotsReplaceOnlyRegularFiles) {
    const fs::path victim = dir / "victim.txt";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, dir / "link.png");
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.png");
    for (const char* name : {"link.png", "fifo.png", "folder.png"}) {
        SCOPED_TRACE(name);
        for (bool fromScript : {false, true}) {
            Sdl::SdlHostOptions options =
                Options(fromScript ? std::string("screenshot ") + (dir / name).string() : "");
            if (!fromScript)
                options.screenshotPath = (dir / name).string();
            Sdl::SdlHost host(options);
            Build(host);
            testing::internal::CaptureStderr();
            EXPECT_EQ(host.Run("Main"), 1);
            const std::string line = testing::internal::GetCapturedStderr();
            EXPECT_NE(line.find("cannot write the screenshot: not replacing " + (dir / name).string()),
                      std::string::npos)
                << line;
        }
    }
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
    EXPECT_EQ(fs::status(dir / "fifo.png").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");

    // Files beside the screenshot that look like a temporary of it (a link, a user's file)
    // are neither followed nor removed; the screenshot leaves no temporary of its own.
    fs::create_symlink(victim, dir / "shot.png.tmp");
    std::ofstream(dir / (".shot.png." + std::to_string(::getpid()) + "-1.tmp")) << "mine";
    Sdl::SdlHost host(Options(""));
    Build(host);
    ASSERT_EQ(host.Run("Main"), 0);
    EXPECT_EQ(Shot().width, 108);
    std::ifstream again(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "shot.png.tmp"));
    std::ifstream user(dir / (".shot.png." + std::to_string(::getpid()) + "-1.tmp"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(user), {}), "mine");
    EXPECT_FALSE(fs::exists(dir / (".shot.png." + std::to_string(::getpid()) + "-2.tmp")));
}

// A log file that cannot be opened (here a FIFO planted at its name) does not block the
// start, and the log goes to stderr instead of nowhere, starting with why.
TEST_F(SdlHostTest, WithoutItsFileTheLogGoesToStderr) {
    ASSERT_EQ(::mkfifo((dir / "quietwick.log").c_str(), 0644), 0);
    Sdl::SdlHostOptions options = Options("");
    options.dataDirectory = dir;
    options.logToStderr = false;
    // Starts before the host is built, so text written by its constructor is caught too.
    testing::internal::CaptureStderr();
    Sdl::SdlHost host(options);
    Build(host);
    // Logged before Run, to show that early lines reach stderr as well.
    host.Engine().Log().Warning("a line for the player's log");
    EXPECT_EQ(host.Run("Main"), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("[warning] cannot open the log file " + (dir / "quietwick.log").string() +
                          ": not a regular file\n"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("a line for the player's log"), std::string::npos) << errors;
}

TEST_F(SdlHostTest, NoDisplayMessageSaysHowToRunWithoutOne) {
    const std::string line = Sdl::SdlHost::NoDisplayMessage("x11 not available");
    // The message has to fit on one line and still carry the reason and both ways out.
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
    // Set by the startup hook right after the component is added. The methods below use it without
    // a check, so it must be set before the first frame.
    std::vector<std::string>* journal{nullptr};

protected:
    void Update() override {
        const auto frame = Engine().FrameCount();
        // Read before this frame's events are pushed. The key pushed in frame 3 is therefore seen
        // in frame 4, which gives back@4 in the journal.
        if (Engine().BackKeyPressed())
            journal->push_back("back@" + std::to_string(frame));
        SDL_Event event{};
        if (frame == 2) {
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = 20; // window points: the top-left quarter holds the button
            event.button.y = 20;
            SDL_PushEvent(&event);
            // The same event object is reused, so the release keeps the button and position of the
            // press.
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
            // Focus loss goes in before minimising, and the journal must keep that order.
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
    // Without a screenshot to take, the run is ended by the quit event pushed in frame 7, well
    // before the 100 waited frames are over.
    options.screenshotPath.clear();
    options.inputPath = (dir / "input.txt").string();
    std::ofstream(options.inputPath) << "wait 100\n"; // keeps the windowless run going
    Sdl::SdlHost host(options);
    Build(host);
    std::vector<std::string> journal;
    host.Engine().AddStartupHook([&](Runtime& runtime) {
        GameObject& object = runtime.CreateObject("Events");
        // The object is created at startup, before Main is loaded, and has to outlast that load to
        // push its events.
        runtime.SurviveSceneLoads(object);
        object.AddComponent<EventScript>().journal = &journal;
    });
    ASSERT_EQ(host.Run("Main"), 0);
    // Two presses were pushed, but the second is marked as coming from touch and must not count.
    EXPECT_EQ(clicks, 1);
    // Neither focus nor resume appears, since no event gives the window back before it is closed.
    EXPECT_EQ(journal, (std::vector<std::string>{"back@4", "blur", "pause"}));
    EXPECT_EQ(host.Engine().FrameCount(), 7u) << "the window's close ends the run";
}
