/*
 * Starts the real menu scene on a headless engine, presses its buttons by object path and checks
 * what the player sees and what is saved, logged and launched. Each test works in a temporary data
 * directory, writes the save and preferences it needs there or on the host, and then opens the
 * menu, because the menu takes its first look at them as it starts. The launch mode is static
 * state shared by all tests in the process, so the set-up puts it back to NewGame before a menu
 * runs. A launch shows in two places: the mode changes at the press, and the active scene changes
 * some frames later.
 */
#include "DiskFileSystem.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Widgets/ScrollView.h"
#include "Engine/Widgets/Slider.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "SceneTestSupport.h"
#include "Systems/ArchiveCatalog.h"
#include "Systems/GameSettingsService.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"
#include "UI/Menu/MainMenuController.h"
#include "UI/Menu/MenuScenes.h"
#include "UI/Theme.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

using namespace Quietwick;
using Core::GameState;
using Engine::DiskFileSystem;
using Engine::LogLevel;
using Engine::Headless::HeadlessHost;
using Launch::GameLaunchContext;
using Launch::GameLaunchMode;
using Systems::GameSettingsService;
using Systems::SaveService;
using UI::MainMenuController;

namespace {

// Menu, Settings and Archive end in a slash and are prefixes for Path. The other constants are
// whole object paths, so a child of one of them needs its own "/" in front.
constexpr const char* Menu = "MainMenuCanvas/SafeArea/Menu/";
constexpr const char* ContinuePath = "MainMenuCanvas/SafeArea/Menu/ContinueButton";
constexpr const char* ChapterPath = "MainMenuCanvas/SafeArea/Menu/ChapterButton";
constexpr const char* ChapterList = "MainMenuCanvas/ChapterPanel/SafeArea/Card/List";
constexpr const char* Settings = "MainMenuCanvas/SettingsPanel/SafeArea/Card/Body/Content/";
constexpr const char* ArchiveContent = "MainMenuCanvas/ArchivePanel/SafeArea/Card/Page/Scroll/Content";
constexpr const char* NoticePath = "MainMenuCanvas/SafeArea/NoticeText";
constexpr const char* Archive = "MainMenuCanvas/ArchivePanel/SafeArea/Card/";

// Adds no separator, so the prefix must bring its slash. Building a std::string first is needed
// because two C strings cannot be joined with +.
std::string Path(const char* prefix, const char* name) {
    return std::string(prefix) + name;
}

// The real menu scene over a data directory of its own; "Game" is an empty stand-in.
struct MenuHarness {
    // Member order matters: the directory is built first and destroyed last, so it outlives the
    // host that works in it, and saveDirectory can be initialised from it.
    TestSupport::TemporaryDirectory data;
    HeadlessHost host;
    std::string saveDirectory = data / SaveService::DirectoryName;

    MenuHarness() {
        host.Platform().UseDataDirectory(data.Path());
        // The mode outlives each harness. Without this reset a Continue left by one test would
        // break those that expect the mode to be still NewGame after nothing was launched.
        GameLaunchContext::SetMode(GameLaunchMode::NewGame);
        // With this hook the launcher exists once the host starts. A host without it has no
        // GameBootstrap instance, the case AMenuOpenedWithoutTheLauncherCreatesOne sets up.
        Launch::GameBootstrap::InstallStartupHook(host.Engine());
        UI::RegisterMenuScenes(host.Engine());
        // An empty scene is enough, since the tests look only at the name of the scene that became
        // active.
        host.Engine().RegisterScene("Game", [](Engine::Scene&) {});
    }

    // Takes the state by value, so nothing done through the pointer reaches the caller's copy. A
    // failed ASSERT leaves just this helper; the calling test runs on with the failure recorded.
    void Save(GameState state) {
        ASSERT_TRUE(SaveService(saveDirectory, DiskFileSystem()).Save(&state).Success());
    }
    // A fresh service reads the file from disk, so the result is what was really written and not
    // what the menu holds in memory. ASSERT cannot be used in a function that returns a value,
    // hence EXPECT and a default state in place of a failed load.
    GameState Saved() const {
        const auto loaded = SaveService(saveDirectory, DiskFileSystem()).Load();
        EXPECT_TRUE(loaded.Success()) << loaded.Error();
        return loaded.Success() ? *loaded.Data() : GameState{};
    }
    // Call it after the save and preferences are arranged. The extra frame lets the scene's
    // components start before the test looks at them.
    void Open() {
        ASSERT_TRUE(host.Start("MainMenu"));
        host.StepFrame();
    }
    // Needs an open menu: the result of the search is dereferenced without a check.
    MainMenuController& Controller() { return *host.Engine().FindFirst<MainMenuController>(); }
    // A wrong path gives "<missing>", which fails the comparison with a readable message where
    // dereferencing an empty optional would be undefined.
    std::string Text(const std::string& path) { return host.LabelText(path).value_or("<missing>"); }
    std::string ButtonText(const std::string& path) { return Text(path + "/Label"); }
    // Loading runs over several frames, so three are stepped before the name is read. The same
    // wait serves tests that expect to stay: a load started by mistake would have time to show.
    std::string ActiveSceneAfterLoad() {
        host.StepFrames(3);
        return host.Engine().ActiveScene().Name();
    }
};

// Makes the harness members directly usable in TEST_F. Tests that run a table of cases use plain
// TEST and build one MenuHarness per case, so no save leaks from one case to the next.
struct MenuTest : testing::Test, MenuHarness {};

// A finished game whose executed actions span nights 1 and 3, chosen so that replaying chapter 3
// has entries to keep and entries to drop.
GameState Completed() {
    GameState state;
    state.currentNight = 5;
    state.flags = {"night1_complete", "night2_complete", "game_complete"};
    state.executedActions = {"node:N01_a", "node:N03_a", "choice:N03_a:N03_b:1", "settlement:night:3"};
    return state;
}

} // namespace

TEST_F(MenuTest, LaunchGoesFromBootstrapToTheMenu) {
    ASSERT_TRUE(host.Start("Bootstrap"));
    EXPECT_TRUE(host.IsActive("BootstrapCanvas"));
    host.StepFrames(3);
    EXPECT_EQ(host.Engine().ActiveScene().Name(), "MainMenu");
    EXPECT_TRUE(host.IsActive(ContinuePath));
}

// Continue and chapter selection are separate conditions: a save in progress or a damaged one
// allows Continue alone, a completed game allows both, and no save allows neither.
TEST(MenuStates, ContinueAndChapterSelectionFollowTheSave) {
    struct Case {
        const char* what;
        std::function<void(MenuHarness&)> arrange;
        bool canContinue;
        bool chapters;
    };
    const Case cases[] = {
        {"no save", [](MenuHarness&) {}, false, false},
        {"a save in progress", [](MenuHarness& t) { t.Save(GameState{}); }, true, false},
        {"a completed game", [](MenuHarness& t) { t.Save(Completed()); }, true, true},
        {"a damaged save",
         [](MenuHarness& t) {
             // No service has saved in this case, so the directory is made by hand before the
             // broken file is put into it.
             std::filesystem::create_directories(t.saveDirectory);
             TestSupport::WriteAll(t.saveDirectory + "/save.json", "{ not json");
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MenuHarness t;
        c.arrange(t);
        t.Open();
        EXPECT_EQ(t.host.IsClickable(ContinuePath), c.canContinue);
        EXPECT_EQ(t.host.IsClickable(ChapterPath), c.chapters);
        EXPECT_EQ(t.ButtonText(ChapterPath), c.chapters ? "章节选择" : "章节选择（通关后）");
        // The sign colour on the one thing to do next, never on a button that cannot be used.
        const auto style = [&](const char* path) {
            return t.host.Engine().Find(path)->GetComponent<UI::Theme::ButtonLook>()->Style();
        };
        // The two styles are mirror images, so exactly one of the buttons is Primary: Continue
        // where it can be used, otherwise New Game.
        EXPECT_EQ(style(ContinuePath),
                  c.canContinue ? UI::Theme::ButtonStyle::Primary : UI::Theme::ButtonStyle::Secondary);
        EXPECT_EQ(style("MainMenuCanvas/SafeArea/Menu/NewGameButton"),
                  c.canContinue ? UI::Theme::ButtonStyle::Secondary : UI::Theme::ButtonStyle::Primary);
        // Calls the controller directly, past the button that cannot be clicked. The method has to
        // refuse by itself when chapters are locked.
        t.Controller().OpenChapterSelection();
        EXPECT_EQ(t.host.IsActive("MainMenuCanvas/ChapterPanel"), c.chapters);
    }
}

TEST(MenuStates, ContinueAndNewGameHandTheModeToTheGameScreen) {
    // Over a save, a new game asks first and starts on the confirmation's button.
    struct Case {
        const char* button;
        const char* confirm; // nullptr: no question is asked
        GameLaunchMode before, after;
    };
    const Case cases[] = {
        {"ContinueButton", nullptr, GameLaunchMode::NewGame, GameLaunchMode::Continue},
        {"NewGameButton", "MainMenuCanvas/NewGameConfirmationPanel/SafeArea/Card/ConfirmButton",
         GameLaunchMode::Continue, GameLaunchMode::NewGame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        MenuHarness t;
        t.Save(Completed());
        const std::string before = TestSupport::ReadAll(t.saveDirectory + "/save.json");
        t.Open();
        // The constructor has already set NewGame, so the case puts in the opposite of what it
        // expects. A press that left the mode alone would then fail the check.
        GameLaunchContext::SetMode(c.before);
        ASSERT_TRUE(t.host.Press(Path(Menu, c.button)));
        // The button whose press really starts the load: the confirmation's where a question is
        // asked, the menu's own where it is not.
        const std::string tapped = c.confirm != nullptr ? c.confirm : Path(Menu, c.button);
        if (c.confirm != nullptr) {
            EXPECT_EQ(GameLaunchContext::Mode(), c.before) << "nothing starts before the answer";
            ASSERT_TRUE(t.host.Press(tapped));
        }
        EXPECT_EQ(GameLaunchContext::Mode(), c.after);
        // Continue has no question and its button still takes the second press, so true is
        // expected. The confirmation button can no longer be pressed once it has been answered, so
        // there false is expected.
        EXPECT_EQ(t.host.Press(tapped), c.confirm == nullptr); // a double tap starts one load
        EXPECT_EQ(t.ActiveSceneAfterLoad(), "Game");
        EXPECT_EQ(TestSupport::ReadAll(t.saveDirectory + "/save.json"),
                  before); // the menu leaves the save alone
    }
}

// Uses only the fixture's data directory. The fixture's own host has the start-up hook but is
// never started here, so no launcher instance exists when the button is pressed.
TEST_F(MenuTest, AMenuOpenedWithoutTheLauncherCreatesOne) {
    HeadlessHost bare; // no start-up hook
    bare.Platform().UseDataDirectory(data.Path());
    UI::RegisterMenuScenes(bare.Engine());
    bare.Engine().RegisterScene("Game", [](Engine::Scene&) {});
    ASSERT_TRUE(bare.Start("MainMenu"));
    bare.StepFrame();
    ASSERT_EQ(Launch::GameBootstrap::Instance(), nullptr);
    ASSERT_TRUE(bare.Press(Path(Menu, "NewGameButton")));
    // Looked up before any further frame: the launcher is created by the press itself, and it then
    // carries the load to the end.
    ASSERT_NE(bare.Engine().Find("GameBootstrap"), nullptr);
    bare.StepFrames(3);
    EXPECT_EQ(bare.Engine().ActiveScene().Name(), "Game");
}

TEST_F(MenuTest, ChapterSelectionOffersFiveNightsOnceEvenWhenOpenedTwice) {
    Save(Completed());
    Open();
    // The second round shows that opening does not add to the list again: appended buttons would
    // make ten children in place of five.
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(host.Press(ChapterPath));
        const Engine::GameObject* list = host.Engine().Find(ChapterList);
        // The template is a sibling of the list under the card, not a child of it, so it does not
        // count among the five.
        ASSERT_EQ(list->ChildCount(), 5u);
        for (int night = 1; night <= 5; ++night) {
            const std::string path = std::string(ChapterList) + "/Chapter_" + std::to_string(night);
            EXPECT_TRUE(host.IsClickable(path)) << path;
            EXPECT_EQ(ButtonText(path), MainMenuController::GetNightTitle(night));
        }
        ASSERT_TRUE(host.Press("MainMenuCanvas/ChapterPanel/SafeArea/Card/CloseButton"));
        EXPECT_FALSE(host.IsActive("MainMenuCanvas/ChapterPanel"));
    }
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/ChapterPanel/SafeArea/Card/ChapterButtonTemplate"));
}

// Choosing night 3 takes currentNight from 5 to 3 and clears the node to resume at. Of the four
// executed actions, "node:N01_a" stays as part of an earlier night, "node:N03_a" and
// "choice:N03_a:N03_b:1" go so that the night can be played again, and "settlement:night:3" stays
// although it belongs to the replayed night.
TEST_F(MenuTest, AChosenChapterIsPreparedSavedAndLaunchedAsAContinue) {
    Save(Completed());
    Open();
    ASSERT_TRUE(host.Press(ChapterPath));
    ASSERT_TRUE(host.Press(std::string(ChapterList) + "/Chapter_3"));
    EXPECT_EQ(GameLaunchContext::Mode(), GameLaunchMode::Continue);
    const GameState saved = Saved();
    EXPECT_EQ(saved.currentNight, 3);
    EXPECT_EQ(saved.currentNodeId, "");
    EXPECT_TRUE(saved.HasFlag("chapter_replay_active"));
    EXPECT_EQ(saved.executedActions, (std::vector<std::string>{"node:N01_a", "settlement:night:3"}));
    EXPECT_EQ(ActiveSceneAfterLoad(), "Game");
}

TEST_F(MenuTest, AFailedReplaySaveIsLoggedAndStaysInTheMenu) {
    Save(Completed());
    Open();
    ASSERT_TRUE(host.Press(ChapterPath));
    // The order matters: the save must still be there when the panel opens, or no chapter could be
    // chosen. Only then is the directory replaced by a plain file of the same name, which makes
    // the write fail.
    std::filesystem::remove_all(saveDirectory);
    TestSupport::WriteAll(saveDirectory, "a file where the directory was");
    ASSERT_TRUE(host.Press(std::string(ChapterList) + "/Chapter_2"));
    EXPECT_TRUE(host.Logged(LogLevel::Error, "存档写入失败："));
    // NewGame is the value from the set-up. A failed save must not change the mode or start a
    // load, so the player stays where the notice can be read.
    EXPECT_EQ(GameLaunchContext::Mode(), GameLaunchMode::NewGame);
    EXPECT_EQ(ActiveSceneAfterLoad(), "MainMenu");
    EXPECT_TRUE(host.IsActive(NoticePath));
    EXPECT_EQ(Text(NoticePath), "进度没能保存：存档的位置被别的文件占着。");
}

// A save the menu cannot read keeps Continue open (it starts a new run); the player is
// told on the menu that the old save is kept.
TEST_F(MenuTest, AnUnreadableSaveIsToldOnTheMenu) {
    // The JSON lacks its closing brace, as a file cut short would.
    std::filesystem::create_directories(saveDirectory);
    TestSupport::WriteAll(saveDirectory + "/save.json", "{\"money\": 5");
    Open();
    EXPECT_TRUE(host.IsClickable(ContinuePath));
    EXPECT_TRUE(host.IsActive(NoticePath));
    EXPECT_EQ(Text(NoticePath), "存档读不出来，只能从第一夜重新开始。旧存档会原样保留。");
    EXPECT_EQ(Text(std::string(ContinuePath) + "/Label"), "从第一夜重新开始")
        << "the button says what it does";
    // Both rectangles are measured against the same canvas, so their edges can be compared
    // directly.
    const Engine::RectF notice = Engine::RectTransform::ScreenRect(
        *host.Engine().Find(NoticePath), Engine::RectTransform::CanvasRect(host.Engine()));
    const Engine::RectF column = Engine::RectTransform::ScreenRect(
        *host.Engine().Find(ContinuePath), Engine::RectTransform::CanvasRect(host.Engine()));
    EXPECT_GE(notice.x, column.x) << "no wider than the buttons";
    EXPECT_LE(notice.x + notice.width, column.x + column.width);
    EXPECT_TRUE(host.Logged(LogLevel::Warning, "存档无法读取：主存档不可用："));
}

TEST_F(MenuTest, NoNoticeWithAReadableSave) {
    Save(GameState{});
    Open();
    EXPECT_FALSE(host.IsActive(NoticePath));
}

TEST_F(MenuTest, TheTutorialShowsUntilDismissedOnce) {
    Open();
    EXPECT_TRUE(host.IsActive("MainMenuCanvas/TutorialPanel"));
    {
        // Its text scrolls, and the scroll bar has a lane of its own beside the text.
        Engine::Widget::ArrangeAll(host.Engine());
        // Read after the arrange pass above, so the rectangles reflect the final layout and not
        // sizes from before it.
        const auto canvas = Engine::RectTransform::CanvasRect(host.Engine());
        const Engine::GameObject& body =
            *host.Engine().Find("MainMenuCanvas/TutorialPanel/SafeArea/Card/BodyView/Scroll/Body");
        // The body is the scrolled content; the ScrollView sits on its parent.
        const auto* scroll = body.Parent()->GetComponent<Engine::ScrollView>();
        ASSERT_TRUE(scroll->CanScroll());
        const Engine::RectF text = Engine::RectTransform::ScreenRect(body, canvas);
        const Engine::RectF bar = Engine::RectTransform::ScreenRect(*scroll->Indicator(), canvas);
        // The right edge of the text may touch the left edge of the bar but not pass it.
        EXPECT_LE(text.x + text.width, bar.x);
    }
    ASSERT_TRUE(host.Press("MainMenuCanvas/TutorialPanel/SafeArea/Card/DismissButton"));
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/TutorialPanel"));
    // IsStored tells a written value from a default that a read would return anyway. The stored 1
    // is what keeps the tutorial closed after the reload below.
    EXPECT_TRUE(host.Preferences().IsStored(MainMenuController::TutorialSeenKey));
    EXPECT_EQ(host.Preferences().GetInt(MainMenuController::TutorialSeenKey, 0), 1);

    // The menu applies the stored master volume each time it starts, not only the launcher.
    host.Preferences().SetFloat(GameSettingsService::MasterVolumeKey, 0.2f);
    // The volume was put straight into the preferences, past the settings panel, so only a fresh
    // start of the menu can bring it to the listener. A null result would mean that no load began.
    ASSERT_NE(host.Engine().LoadSceneAsync("MainMenu"), nullptr);
    host.StepFrames(2);
    EXPECT_EQ(host.AudioListener().Volume(), 0.2f);
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/TutorialPanel"));
    EXPECT_TRUE(host.IsActive(ContinuePath));
}

TEST_F(MenuTest, SettingsAreWrittenOnEveryChangeButNotOnOpening) {
    host.Preferences().SetFloat(GameSettingsService::MasterVolumeKey, 0.4f);
    host.Preferences().SetFloat(GameSettingsService::AmbienceVolumeKey, 0.3f);
    Open();
    EXPECT_EQ(host.AudioListener().Volume(), 0.4f); // applied when the menu starts
    // Counted after the menu has opened, so writes made at start-up are left out. Opening the
    // panel sets the sliders from the stored values, and doing that must not count as a change and
    // write them back.
    const int writes = host.Preferences().WriteCount();
    const int flushes = host.Preferences().FlushCount();
    ASSERT_TRUE(host.Press(Path(Menu, "SettingsButton")));
    EXPECT_TRUE(host.IsActive("MainMenuCanvas/SettingsPanel"));
    EXPECT_EQ(host.Preferences().WriteCount(), writes);
    EXPECT_EQ(host.Preferences().FlushCount(), flushes);
    EXPECT_EQ(host.SliderValue(Path(Settings, "MasterVolumeSlider")), 0.4f);
    EXPECT_EQ(host.SliderValue(Path(Settings, "AmbienceVolumeSlider")), 0.3f);
    // No effects volume was stored, so the slider shows the default of 1.
    EXPECT_EQ(host.SliderValue(Path(Settings, "EffectsVolumeSlider")), 1.0f);
    EXPECT_EQ(ButtonText(Path(Settings, "TextSpeedButton")), "文字/语音速度：标准");
    EXPECT_EQ(ButtonText(Path(Settings, "VibrationButton")), "震动：开");
    EXPECT_EQ(ButtonText(Path(Settings, "LargeTextButton")), "正文字号：标准");

    struct Move {
        const char* slider;
        const char* key;
        float value;
    };
    const Move moves[] = {
        {"MasterVolumeSlider", GameSettingsService::MasterVolumeKey, 0.7f},
        {"AmbienceVolumeSlider", GameSettingsService::AmbienceVolumeKey, 0.0f},
        {"EffectsVolumeSlider", GameSettingsService::EffectsVolumeKey, 0.25f},
    };
    // Each change must be flushed once, neither left unsaved nor saved twice. Reading with -1 as
    // the default exposes a missing key even for the ambience volume, whose new value is 0.
    for (const auto& move : moves) {
        SCOPED_TRACE(move.slider);
        const int before = host.Preferences().FlushCount();
        host.SetSlider(Path(Settings, move.slider), move.value);
        EXPECT_EQ(host.Preferences().FlushCount(), before + 1);
        EXPECT_EQ(host.Preferences().GetFloat(move.key, -1.0f), move.value);
    }
    // Still the master value after all three moves: the ambience at 0 and the effects at 0.25 do
    // not reach the listener.
    EXPECT_EQ(host.AudioListener().Volume(), 0.7f);

    // The cycle begins at standard and comes back to it after three presses: fast, slow, standard.
    // The value stored at the end is therefore the one for standard, 1.
    const char* speeds[] = {"快", "慢", "标准"};
    for (const char* speed : speeds) {
        ASSERT_TRUE(host.Press(Path(Settings, "TextSpeedButton")));
        EXPECT_EQ(ButtonText(Path(Settings, "TextSpeedButton")), std::string("文字/语音速度：") + speed);
    }
    EXPECT_EQ(host.Preferences().GetInt(GameSettingsService::TextSpeedKey, -1), 1);
    ASSERT_TRUE(host.Press(Path(Settings, "VibrationButton")));
    EXPECT_EQ(ButtonText(Path(Settings, "VibrationButton")), "震动：关");
    EXPECT_EQ(host.Preferences().GetInt(GameSettingsService::VibrationKey, -1), 0);
    ASSERT_TRUE(host.Press(Path(Settings, "LargeTextButton")));
    EXPECT_EQ(ButtonText(Path(Settings, "LargeTextButton")), "正文字号：大");
    EXPECT_EQ(host.Preferences().GetInt(GameSettingsService::LargeTextKey, -1), 1);

    // Closing flushes once more, even though no setting has changed since the last press.
    const int beforeClose = host.Preferences().FlushCount();
    ASSERT_TRUE(host.Press("MainMenuCanvas/SettingsPanel/SafeArea/Card/CloseButton"));
    EXPECT_EQ(host.Preferences().FlushCount(), beforeClose + 1);
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/SettingsPanel"));
    EXPECT_EQ(GameSettingsService::Load(host.Preferences()).effectsVolume, 0.25f);
}

TEST_F(MenuTest, PoliciesOpenAndClose) {
    Open();
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/PolicyPanel"));
    ASSERT_TRUE(host.Press(Path(Menu, "PolicyButton")));
    EXPECT_TRUE(host.IsActive("MainMenuCanvas/PolicyPanel"));
    EXPECT_EQ(Text("MainMenuCanvas/PolicyPanel/SafeArea/Card/BodyView/Scroll/Body"), UI::PolicyText);
    ASSERT_TRUE(host.Press("MainMenuCanvas/PolicyPanel/SafeArea/Card/CloseButton"));
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/PolicyPanel"));
}

// A controller added to a bare object has none of the references that the menu scene would give
// it, so each call meets missing panels and widgets.
TEST(MenuWithoutBindings, EveryOperationIsANoOp) {
    TestSupport::TemporaryDirectory data;
    HeadlessHost host;
    GameState completed = Completed();
    ASSERT_TRUE(SaveService(data / SaveService::DirectoryName, DiskFileSystem()).Save(&completed).Success());
    auto& menu = host.Engine().CreateObject("Menu").AddComponent<MainMenuController>();
    // The save is there to be read; the panels and widgets are what is missing.
    menu.saveService = std::make_shared<SaveService>(data / SaveService::DirectoryName, DiskFileSystem());
    // The save service is assigned before this first frame, so it is in place when the component
    // starts.
    host.StepFrame();
    // No chapter panel has been opened, so there is no loaded state to prepare: the call logs an
    // error and returns.
    menu.SelectChapter(2);
    EXPECT_TRUE(host.Logged(LogLevel::Error, "章节选择缺少存档状态。"));
    menu.OpenChapterSelection(); // no panel: nothing is loaded
    menu.SelectChapter(2);
    // A chapter prepared by either call would have left night 2 in the file; the saved night 5
    // shows that nothing was written.
    EXPECT_EQ(SaveService(data / SaveService::DirectoryName, DiskFileSystem()).Load().Data()->currentNight,
              5);
    // For most of these calls the check is that they return at all. The volume is the exception:
    // it is stored even with no slider to show it.
    menu.DismissTutorial();
    menu.OpenSettings();
    menu.SetMasterVolume(0.5f);
    menu.CycleTextSpeed();
    menu.ToggleVibration();
    menu.ToggleLargeText();
    menu.CloseSettings();
    menu.OpenPolicies();
    menu.ClosePolicies();
    menu.OpenArchive();
    menu.ShowArchiveGuests();
    menu.ShowArchiveClues();
    menu.ShowArchiveEndings();
    menu.CloseArchive();
    menu.CloseChapterSelection();
    EXPECT_EQ(GameSettingsService::Load(host.Preferences()).masterVolume, 0.5f);
}

TEST(NightTitles, OutOfRangeNightsReadAsTheLastNight) {
    EXPECT_EQ(MainMenuController::GetNightTitle(1), "第 1 夜：不下雨的雨衣");
    EXPECT_EQ(MainMenuController::GetNightTitle(4), "第 4 夜：店长的电话");
    // Night 5 is the regular case. The others do not clamp to the nearest night: 0 and -1 also
    // give the fifth title, not the first.
    for (int night : {0, 5, 6, -1}) {
        EXPECT_EQ(MainMenuController::GetNightTitle(night), "第 5 夜：最后一班客人") << night;
    }
}

// The archive pages.

TEST_F(MenuTest, ArchiveWithoutASaveOrWithADamagedOne) {
    Open();
    ASSERT_TRUE(host.Press(Path(Menu, "ArchiveButton")));
    EXPECT_TRUE(host.IsActive("MainMenuCanvas/ArchivePanel"));
    const std::string empty = "尚无顾客档案。\n在夜班中观察异常，线索会自动记录在这里。";
    EXPECT_EQ(Text(ArchiveContent), empty);
    // The tab cannot be pressed, so the direct call that follows tests the method's own guard: the
    // text must stay as it is.
    EXPECT_FALSE(host.Press(Path(Archive, "CluesTab"))) << "no pages to switch to";
    Controller().ShowArchiveClues();
    EXPECT_EQ(Text(ArchiveContent), empty);

    // Valid JSON of the wrong kind: an array passes the parser and is refused because the save
    // must be an object.
    std::filesystem::create_directories(saveDirectory);
    TestSupport::WriteAll(saveDirectory + "/save.json", "[]");
    // Opening again while the panel is already open reads the save anew, so the message changes
    // from empty to damaged without a close in between.
    Controller().OpenArchive();
    // The player reads Chinese only; the reader's English detail goes to the log.
    const std::string damaged = Text(ArchiveContent);
    EXPECT_EQ(damaged, "档案读取失败：\n存档读不出来，原文件还留在存档文件夹里，没有被改动。");
    EXPECT_TRUE(host.Logged(LogLevel::Warning, "档案读取失败：主存档不可用：expected a JSON object"));
    EXPECT_FALSE(host.IsClickable(Path(Archive, "EndingsTab"))) << "no pages to switch to";
    Controller().ShowArchiveEndings();
    EXPECT_EQ(Text(ArchiveContent), damaged);
    ASSERT_TRUE(host.Press(Path(Archive, "CloseButton")));
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/ArchivePanel"));
}

TEST_F(MenuTest, ArchivePagesShowGuestsCluesAndEndings) {
    GameState state;
    // The third guest has no entry on purpose and is listed with relation 0. The three values also
    // cover three impressions: 12 is growing familiar, 0 is not yet known and -2 is wary.
    state.relations = {{"raincoat", 12}, {"courier", -2}};
    // The second id is not in the catalogue. It still counts as a clue and is shown by its id, so
    // a clue from newer content is not lost from the page.
    state.unlockedClues = {"dry_raincoat", "clue_from_a_new_night"};
    state.unlockedEndings = {"hidden_true_last_guest"};
    Save(state);
    Open();
    ASSERT_TRUE(host.Press(Path(Menu, "ArchiveButton")));
    EXPECT_EQ(Text(ArchiveContent),
              "核心顾客\n\n"
              "林晴（红色雨衣女孩）   关系 12\n印象：渐渐熟悉\n在无雨的夜晚寻找十七路末班车。\n\n"
              "陈默（重复购买的人）   关系 0\n印象：尚未熟识\n被困在第七杯咖啡之前的时间循环。\n\n"
              "周鹤（戴灰帽的快递员）   关系 -2\n印象：心存戒备\n七年前的售票员，仍在投递事故遗留物。");
    ASSERT_TRUE(host.Press(Path(Archive, "CluesTab")));
    EXPECT_EQ(Text(ArchiveContent), "已发现线索 2\n\n• 不会沾水的雨衣\n• clue_from_a_new_night");
    ASSERT_TRUE(host.Press(Path(Archive, "EndingsTab")));
    // All five endings have a row. Locked ones hide their title behind question marks, so the page
    // tells how many there are but not what they are.
    EXPECT_EQ(Text(ArchiveContent),
              "结局图鉴\n\n◇ ？？？\n\n◇ ？？？\n\n◇ ？？？\n\n◇ ？？？\n\n◆ 最后的乘客名单（隐藏）");

    // Pages read the state of the last opening; a later save shows on the next one.
    state.unlockedClues = {};
    state.unlockedEndings = {};
    // The file now has no clues, but switching tabs must still show two: tabs draw from the state
    // loaded when the archive was opened. The count falls to 0 only after OpenArchive reads the
    // file again.
    Save(state);
    ASSERT_TRUE(host.Press(Path(Archive, "CluesTab")));
    EXPECT_EQ(Text(ArchiveContent), "已发现线索 2\n\n• 不会沾水的雨衣\n• clue_from_a_new_night");
    Controller().OpenArchive();
    // rfind with position 0 can match only at the very start, so the result 0 means that the text
    // begins with the heading.
    EXPECT_EQ(Text(ArchiveContent).rfind("核心顾客\n\n", 0), 0u);
    ASSERT_TRUE(host.Press(Path(Archive, "CluesTab")));
    EXPECT_EQ(Text(ArchiveContent), "已发现线索 0\n\n• 暂无");
    ASSERT_TRUE(host.Press(Path(Archive, "EndingsTab")));
    EXPECT_EQ(Text(ArchiveContent), "结局图鉴\n\n◇ ？？？\n\n◇ ？？？\n\n◇ ？？？\n\n◇ ？？？\n\n◇ ？？？");
}

TEST(ArchiveCatalog, ClueNamesByExactId) {
    EXPECT_EQ(Systems::ArchiveCatalog::Clues.size(), 38u);
    std::set<std::string_view> ids;
    for (const auto& clue : Systems::ArchiveCatalog::Clues) {
        // insert reports false for an id already in the set, so a duplicate in the catalogue fails
        // here and names itself.
        EXPECT_TRUE(ids.insert(clue.id).second) << clue.id;
        EXPECT_EQ(MainMenuController::GetClueName(clue.id), clue.name);
    }
    EXPECT_EQ(MainMenuController::GetClueName("clerk_number_017"), "店员工号 S-017");
    // The lookup neither ignores case nor trims: a near miss is an unknown id and comes back
    // unchanged, as does the empty one.
    EXPECT_EQ(MainMenuController::GetClueName("Dry_Raincoat"), "Dry_Raincoat");
    EXPECT_EQ(MainMenuController::GetClueName("dry_raincoat "), "dry_raincoat ");
    EXPECT_EQ(MainMenuController::GetClueName(""), "");
}

// Phone behaviour: the back key, the question before a new game, the archive's tabs and pages.

TEST_F(MenuTest, TheBackKeyClosesThePanelOnTopAndOnTheBareMenuDoesNothing) {
    // A completed save is needed for two of the cases: the chapter button is locked without one,
    // and New Game asks its question only over a save.
    Save(Completed());
    Open();
    // The tutorial opens by itself on a first start. It is closed here so that each case has just
    // its own panel for the back key to close.
    ASSERT_TRUE(host.Press("MainMenuCanvas/TutorialPanel/SafeArea/Card/DismissButton"));
    struct Case {
        const char* opener;
        const char* panel;
    };
    const Case cases[] = {
        {"SettingsButton", "MainMenuCanvas/SettingsPanel"},
        {"ChapterButton", "MainMenuCanvas/ChapterPanel"},
        {"ArchiveButton", "MainMenuCanvas/ArchivePanel"},
        {"PolicyButton", "MainMenuCanvas/PolicyPanel"},
        {"NewGameButton", "MainMenuCanvas/NewGameConfirmationPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        ASSERT_TRUE(host.Press(Path(Menu, c.opener)));
        ASSERT_TRUE(host.IsActive(c.panel));
        host.PressBackKey();
        host.StepFrame();
        EXPECT_FALSE(host.IsActive(c.panel));
    }
    // Two panels open: back closes the one drawn on top, then the other.
    ASSERT_TRUE(host.Press(Path(Menu, "SettingsButton")));
    // Opened by a direct call while the settings are still open, which puts two panels up at once.
    Controller().OpenArchive();
    host.PressBackKey();
    host.StepFrame();
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/ArchivePanel"));
    EXPECT_TRUE(host.IsActive("MainMenuCanvas/SettingsPanel"));
    const int flushes = host.Preferences().FlushCount();
    host.PressBackKey();
    host.StepFrame();
    EXPECT_FALSE(host.IsActive("MainMenuCanvas/SettingsPanel"));
    EXPECT_EQ(host.Preferences().FlushCount(), flushes + 1) << "closed as its own button does: saved";

    // With no panel left, back must neither quit nor start a load. The three frames would let a
    // wrongly started one finish.
    host.PressBackKey();
    host.StepFrames(3);
    EXPECT_EQ(host.Engine().ActiveScene().Name(), "MainMenu");
    EXPECT_FALSE(host.Engine().Device().QuitRequested());
    EXPECT_EQ(GameLaunchContext::Mode(), GameLaunchMode::NewGame);
}

TEST(MenuStates, ANewGameAsksOnlyOverASaveAndCancelLeavesEverything) {
    {
        // This harness lives in its own block, so it is gone before the second one sets up its
        // host and resets the mode.
        MenuHarness t;
        t.Open();
        ASSERT_TRUE(t.host.Press(Path(Menu, "NewGameButton")));
        EXPECT_FALSE(t.host.IsActive("MainMenuCanvas/NewGameConfirmationPanel")) << "nothing to lose";
        EXPECT_EQ(t.ActiveSceneAfterLoad(), "Game");
    }
    MenuHarness t;
    t.Save(Completed());
    const std::string before = TestSupport::ReadAll(t.saveDirectory + "/save.json");
    t.Open();
    // Continue serves as a marker: had the new game started in spite of the cancel, the mode would
    // read NewGame.
    GameLaunchContext::SetMode(GameLaunchMode::Continue);
    ASSERT_TRUE(t.host.Press(Path(Menu, "NewGameButton")));
    EXPECT_TRUE(t.host.IsActive("MainMenuCanvas/NewGameConfirmationPanel"));
    EXPECT_EQ(t.Text("MainMenuCanvas/NewGameConfirmationPanel/SafeArea/Card/Question"),
              UI::NewGameWarningText);
    ASSERT_TRUE(t.host.Press("MainMenuCanvas/NewGameConfirmationPanel/SafeArea/Card/CancelButton"));
    EXPECT_FALSE(t.host.IsActive("MainMenuCanvas/NewGameConfirmationPanel"));
    EXPECT_EQ(GameLaunchContext::Mode(), GameLaunchMode::Continue);
    EXPECT_EQ(t.ActiveSceneAfterLoad(), "MainMenu");
    EXPECT_EQ(TestSupport::ReadAll(t.saveDirectory + "/save.json"), before);
}

TEST_F(MenuTest, TheOpenArchivePageIsMarkedAndTheTabsAreLiveOnlyWithASave) {
    // Looks the tab up at each call, so it reports the present state and can be used again after
    // every press.
    auto selected = [&](const char* tab) {
        return host.Engine().Find(Path(Archive, tab))->GetComponent<UI::Theme::ButtonLook>()->Selected();
    };
    Open();
    ASSERT_TRUE(host.Press(Path(Menu, "ArchiveButton")));
    // Without a save no page is open, so no tab may be marked either.
    for (const char* tab : {"GuestsTab", "CluesTab", "EndingsTab"}) {
        EXPECT_FALSE(host.IsClickable(Path(Archive, tab))) << tab;
        EXPECT_FALSE(selected(tab)) << tab;
    }
    Save(Completed());
    Controller().OpenArchive();
    // Guests stand at both ends: the first press is on the tab already open, and the last one
    // comes back to it from another page.
    const std::pair<const char*, const char*> pages[] = {{"GuestsTab", "核心顾客"},
                                                         {"CluesTab", "已发现线索"},
                                                         {"EndingsTab", "结局图鉴"},
                                                         {"GuestsTab", "核心顾客"}};
    EXPECT_TRUE(selected("GuestsTab")) << "opening shows the guests";
    for (const auto& [tab, heading] : pages) {
        SCOPED_TRACE(tab);
        ASSERT_TRUE(host.Press(Path(Archive, tab)));
        EXPECT_EQ(Text(ArchiveContent).rfind(heading, 0), 0u);
        for (const char* other : {"GuestsTab", "CluesTab", "EndingsTab"}) {
            // Exactly the pressed tab is marked. The string_view makes this a comparison of
            // characters, not of pointers.
            EXPECT_EQ(selected(other), std::string_view(other) == tab) << other;
        }
    }
}

TEST_F(MenuTest, AllThirtyEightCluesScrollToTheLastLine) {
    GameState state = Completed();
    for (const auto& clue : Systems::ArchiveCatalog::Clues) {
        state.unlockedClues.AddUnique(std::string(clue.id));
    }
    Save(state);
    // Set before the menu opens, so that it is laid out for this screen from the start. The safe
    // area leaves out 16 pixels at one end and 24 at the other: 800 - 16 - 760.
    host.Device().SetScreen(360, 800, {0, 16, 360, 760}); // a notched 9:20 phone
    Open();
    ASSERT_TRUE(host.Press("MainMenuCanvas/TutorialPanel/SafeArea/Card/DismissButton"));
    ASSERT_TRUE(host.Press(Path(Menu, "ArchiveButton")));
    ASSERT_TRUE(host.Press(Path(Archive, "CluesTab")));
    host.StepFrame();
    const std::string page = Path(Archive, "Page/Scroll");
    auto* view = host.Engine().Find(page)->GetComponent<Engine::ScrollView>();
    ASSERT_TRUE(view->CanScroll()) << "38 lines do not fit";

    const Engine::RectF canvas = Engine::RectTransform::CanvasRect(host.Engine());
    const Engine::RectF viewport = Engine::RectTransform::ScreenRect(*host.Engine().Find(page), canvas);
    const Engine::RectF close =
        Engine::RectTransform::ScreenRect(*host.Engine().Find(Path(Archive, "CloseButton")), canvas);
    // With y pointing up, the top of the button is its y plus its height, and the page's y is its
    // lower edge.
    EXPECT_GE(viewport.y, close.y + close.height) << "the page ends above the button";
    // The last line's extent, bottom and top, in reference pixels.
    auto lastLine = [&] {
        // Measured afresh at each call, because scrolling moves the content rectangle. The
        // baseline is counted down from the label's top, so it is subtracted. The line is then
        // taken to reach 0.3 of the font size below it and 0.9 above: at size 30 that is 9 down
        // and 27 up.
        auto* label = host.Engine().Find(ArchiveContent)->GetComponent<Engine::Label>();
        const Engine::TextLayout& layout = label->Layout();
        const Engine::RectF content = Engine::RectTransform::ScreenRect(label->Object(), canvas);
        const float top = content.y + content.height; // the label's top edge, y up
        const float baseline = top - layout.lines.back().baseline;
        return std::pair{baseline - label->FontSize() * 0.3f, baseline + label->FontSize() * 0.9f};
    };
    EXPECT_LT(lastLine().first, viewport.y) << "the last clue starts below the page";

    // Far more turns than the page needs, so the offset has to stop at its maximum and not run
    // past the end.
    host.Pointer().Wheel(host.Engine(), {540, viewport.y + viewport.height / 2}, -100);
    host.StepFrame();
    EXPECT_FLOAT_EQ(view->Offset(), view->MaxOffset());
    const auto [bottom, top] = lastLine();
    EXPECT_GE(bottom, viewport.y) << "the last line is on the page";
    EXPECT_LE(top, viewport.y + viewport.height);
    // The leading line break in the expected text makes sure that the clue is a whole line and not
    // the tail of another one.
    EXPECT_TRUE(Text(ArchiveContent).ends_with("\n• 沈青的旧工牌")) << "that line is the last clue";

    // All pages share this one ScrollView, so the offset left by the long clue list has to be
    // reset when the tab changes.
    ASSERT_TRUE(host.Press(Path(Archive, "EndingsTab")));
    EXPECT_EQ(view->Offset(), 0) << "another page starts at its top";
}

TEST_F(MenuTest, EverythingToReadOrTapIsLargeEnoughForAPhone) {
    Save(Completed());
    host.Device().SetScreen(360, 800, {0, 16, 360, 760});
    Open();
    ASSERT_TRUE(host.Press(Path(Menu, "ChapterButton"))); // the chapter buttons exist once opened
    // Comparing with an empty list, rather than checking for emptiness, makes a failure print the
    // objects that are too small.
    EXPECT_EQ(UI::Testing::TooSmallForAPhone(host), std::vector<std::string>{});
}

// The menu reads the save in the ids of the shipped nights: a replay prepared from a save of
// older nights is saved migrated, and the save as they wrote it is kept aside first.
TEST(MenuStoryUpdate, AChapterOfAnOlderSaveIsPreparedInTheCurrentIdsAndTheOldSaveKept) {
    // Built by hand because MenuHarness creates its host without options, and this test needs
    // another asset root.
    TestSupport::TemporaryDirectory data;
    Engine::Headless::HeadlessOptions options;
    options.assetRoots = {std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "compat" / "menu"};
    options.dataDirectory = data.Path();
    HeadlessHost host(options);
    GameLaunchContext::SetMode(GameLaunchMode::NewGame);
    Launch::GameBootstrap::InstallStartupHook(host.Engine());
    UI::RegisterMenuScenes(host.Engine());
    host.Engine().RegisterScene("Game", [](Engine::Scene&) {});
    const std::string saves = data / SaveService::DirectoryName;
    GameState old = Completed();
    ASSERT_TRUE(SaveService(saves, DiskFileSystem()).Save(&old).Success());

    ASSERT_TRUE(host.Start("MainMenu"));
    host.StepFrame();
    ASSERT_TRUE(host.Press(ChapterPath));
    ASSERT_TRUE(host.Press(std::string(ChapterList) + "/Chapter_3"));
    const GameState saved = *SaveService(saves, DiskFileSystem()).Load().Data();
    EXPECT_EQ(saved.storyVersion, 2);
    // Two steps show here. The replay of night 3 drops that night's node and choice, as with a
    // current save, and the migration turns "node:N01_a" into "node:N01_first". The settlement key
    // is the same under both.
    EXPECT_EQ(saved.executedActions, (std::vector<std::string>{"node:N01_first", "settlement:night:3"}));
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(saves))
        if (entry.path().filename().string().starts_with(SaveService::BeforeUpdatePrefix))
            kept.push_back(entry.path().string());
    // Stops the test when nothing was kept, since front() on an empty vector is undefined. More
    // than one file would mean the same save was put aside twice.
    ASSERT_EQ(kept.size(), 1u);
    std::optional<GameState> before;
    std::string error;
    std::ifstream file(kept.front());
    // An ASSERT, because the optional is dereferenced next and holds a state only if the text
    // could be read.
    ASSERT_TRUE(Systems::SaveService::TryReadState(std::string(std::istreambuf_iterator<char>(file), {}),
                                                   before, error))
        << error;
    // The kept file still has the old ids and all four actions, so it was put aside before the
    // migration and the chapter preparation changed the state.
    EXPECT_EQ(*before, Completed());
}
