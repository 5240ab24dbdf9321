/*
 * Runs the game screen on a headless host and checks what a player would see, hear and find saved.
 * The fixture keeps a data directory, an audio mixer and an optional file system that outlast a
 * single host, so a test can write a save, call Open, act, and Open again to resume. Open builds
 * the host, registers the scenes, sets the launch mode and starts, in that order. Tests then tap
 * buttons by path and step simulated time, and read labels, logs and audio from the host. Saves
 * are read back through a separate SaveService on the real disk, so faults injected into the host
 * do not disturb the checks.
 */
#include "DiskFileSystem.h"
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Widgets/ScrollView.h"
#include "FaultInjectingFileSystem.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Launch/SceneNames.h"
#include "Systems/EquipmentService.h"
#include "Systems/GameSettingsService.h"
#include "Systems/NightSettlementService.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"
#include "UI/Game/GameScene.h"
#include "UI/Game/GameScreenController.h"
#include "UI/Game/StoryUpdateNotices.h"
#include "UI/Game/TypewriterText.h"
#include "UI/PrototypeAudioController.h"
#include "UI/SaveNotices.h"
#include "UI/Theme.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

using namespace Quietwick;
using Core::GameState;
using Engine::Headless::HeadlessHost;
using Launch::GameLaunchMode;
using Paths = UI::GameScenePaths;

namespace {

const std::filesystem::path FixtureRoot = std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "ui";
// Returned for a label that is not found, so a missing label cannot pass for one whose text is
// empty.
constexpr const char* Unset = "<missing>";

// One game screen on the real Game scene over the fixture nights, with a launcher and an
// empty main menu, saving into a data directory of its own.
struct GameScreenTest : testing::Test {
    // Declared before dataDirectory, which is initialised from its path; members are initialised
    // in the order they are declared.
    TestSupport::TemporaryDirectory data;
    std::filesystem::path dataDirectory{data.Path()};
    // Belongs to the fixture, not to a host, because Open hands the same mixer to one host after
    // another. Tests move the sound on by calling Render themselves.
    Engine::AudioMixer mixer{UI::PrototypeAudioController::SampleRate};
    std::unique_ptr<HeadlessHost> host;
    // Read when a host is built, so a test assigns it before Open; assigning it later does not
    // reach the host already running.
    std::shared_ptr<Engine::IFileSystem> fileSystem; // none: the real file calls

    // Drops the host while the mixer, the data directory and the file system still exist.
    // GoogleTest also calls this after a fatal assertion in the test body.
    void TearDown() override { host.reset(); }

    // Makes a new service at each call, so an answer comes from what is on the disk now and not
    // from the state held by the running screen.
    Systems::SaveService Saves() const {
        return Systems::SaveService((dataDirectory / "SaveData").string(), Engine::DiskFileSystem());
    }
    // Takes the state by value, so the caller's own copy can be altered and written again. A
    // failed ASSERT in a helper like this one returns from the helper alone; the test body runs
    // on.
    void WriteSave(GameState state) { ASSERT_TRUE(Saves().Save(&state).Success()); }
    // Gives the file's raw bytes, for checks that a save was not rewritten at all. A file that
    // cannot be opened reads as an empty string.
    std::string SaveText(const char* name = "save.json") const {
        std::ifstream file(dataDirectory / "SaveData" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // A load that fails is recorded as a non-fatal failure and yields a default GameState, so the
    // lines after it still run and may report further mismatches.
    GameState Saved() const {
        const auto loaded = Saves().Load();
        EXPECT_TRUE(loaded.Success()) << loaded.Error();
        return loaded.Data().value_or(GameState{});
    }

    void Open(GameLaunchMode mode, UI::GameSceneContent content = Fixtures(), bool canQuit = true) {
        // The old host goes before its successor is built, since both would use the same mixer and
        // data directory.
        host.reset();
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {FixtureRoot};
        options.dataDirectory = dataDirectory.string();
        options.fileSystem = fileSystem;
        host = std::make_unique<HeadlessHost>(options);
        host->Device().SetCanQuit(canQuit);
        host->Platform().UseMixer(mixer);
        Launch::GameBootstrap::InstallStartupHook(host->Engine());
        UI::RegisterGameScene(host->Engine(), std::move(content));
        // Gives the way back to the menu a scene to arrive in. It has no content, so tests can
        // check no more than the active scene's name.
        host->Engine().RegisterScene(std::string(Launch::SceneNames::MainMenu), [](Engine::Scene&) {});
        // The mode is set through a static call and is not part of the host, so each Open sets it
        // anew before Start; otherwise the mode of an earlier launch could still apply.
        Launch::GameLaunchContext::SetMode(mode);
        ASSERT_TRUE(host->Start(Launch::SceneNames::Game));
    }
    // The order of the names matters: the first file is night 1, the second night 2. A save on
    // night 3 is therefore out of range here.
    static UI::GameSceneContent Fixtures() { return {{"night1", "night2"}, "portraits"}; }

    std::string Text(const char* path) const { return host->LabelText(path).value_or(Unset); }
    // Takes the path of the button itself; its text sits in a child named Label.
    std::string ButtonLabel(const std::string& path) const {
        return host->LabelText(path + "/Label").value_or(Unset);
    }
    // Needs a started host with the controller in its scene, as the result of the search is
    // dereferenced unchecked. The reference must not be kept across another Open.
    const UI::PrototypeAudioController& Audio() const {
        return *host->Engine().FindFirst<UI::PrototypeAudioController>();
    }
    // The confirm chime and the door bell share this channel, so the answer does not say which one
    // sounds. Tests tell them apart by length: after Render(4000) the chime is over and the bell
    // still rings.
    bool ChimeSounding() const { return Audio().FeedbackChannel()->Source().IsPlaying(); }
    // Pulls the audio on far enough for every chime to end.
    void DrainAudio() { mixer.Render(20000); }
    // Lets the moment pass in which a tap after one that finished a line is ignored.
    void PassRevealDebounce() { host->StepSeconds(UI::GameScreenController::RevealDebounceSeconds); }
    // Taps continue twice: the first tap completes the reveal, the second goes on.
    void ContinueTwice() {
        // Expects a line that is still appearing. Were it already complete, this tap would go on
        // to the next node and the second tap would merely finish that node's line. Afterwards the
        // next line has just begun to appear.
        ASSERT_TRUE(host->Press(Paths::ContinueButton));
        PassRevealDebounce();
        ASSERT_TRUE(host->Press(Paths::ContinueButton));
    }
    // A fixed span of simulated time, not a check that the text is complete, so a fixture line
    // used with it has to finish within 2 seconds.
    void WaitForReveal() { host->StepSeconds(2.0); }
    // From a new game to the terminal node of night 1 through the choice "leave".
    void PlayNightOne() {
        Open(GameLaunchMode::NewGame);
        ContinueTwice();
        WaitForReveal();
        ASSERT_TRUE(host->Press(std::string(Paths::Choices) + "/Choice_leave"));
        WaitForReveal();
        // The label shows that the last node is reached and the night not settled yet; the
        // caller's next tap on this button settles it.
        ASSERT_EQ(ButtonLabel(Paths::ContinueButton), "夜班结算");
    }
};

} // namespace

// The announcement is made once, when the line first shows, and carries the whole text although
// the screen still reveals it bit by bit. Completing the reveal adds none.
TEST_F(GameScreenTest, ScreenReadersHearEachShownLineWholeWithItsSpeaker) {
    Open(GameLaunchMode::NewGame);
    // Bound by reference so that the later size checks see announcements added after this point.
    const auto& heard = host->Platform().HeadlessDeviceState().Announcements();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "夜班记录：凌晨一点，店里只剩冰柜的嗡嗡声。"); // before the reveal ends

    ASSERT_TRUE(host->Press(Paths::ContinueButton)); // completes the reveal: nothing new to hear
    EXPECT_EQ(heard.size(), 1u);
    host->StepSeconds(0.5); // past the debounce after a finished line
    ASSERT_TRUE(host->Press(Paths::ContinueButton));
    WaitForReveal();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], Text(Paths::Speaker) + "：" + Text(Paths::Dialogue));
}

// Follows night 1 from N01_start to N01_guest. A node is saved as it is entered, with its effects
// already applied: on reaching N01_guest both the stats label and the save show anomaly 5, before
// a choice is made.
TEST_F(GameScreenTest, RendersAndAdvancesNodeByNodeSavingEachStep) {
    Open(GameLaunchMode::NewGame);
    EXPECT_EQ(Text(Paths::Speaker), "夜班记录"); // empty speaker
    EXPECT_EQ(Text(Paths::Dialogue), "凌晨一点，店里只剩冰柜的嗡嗡声。");
    EXPECT_EQ(Text(Paths::Night), "第 1 夜");
    EXPECT_EQ(Text(Paths::Stats), "营业额 0   精神 100   异常 0");
    EXPECT_EQ(ButtonLabel(Paths::ContinueButton), "继续  ›");
    EXPECT_FALSE(host->IsActive(Paths::Choices));
    EXPECT_FALSE(host->IsActive(Paths::Portrait));                     // no portrait named
    EXPECT_TRUE(Audio().DialogueVoiceChannel()->Source().IsPlaying()); // Voice/N01_start exists
    EXPECT_EQ(Saved().currentNodeId, "N01_start");

    // A tap during the reveal only completes the text.
    ASSERT_TRUE(host->Press(Paths::ContinueButton));
    EXPECT_EQ(host->LabelVisibleText(Paths::Dialogue), "凌晨一点，店里只剩冰柜的嗡嗡声。");
    // Completing the text also cuts its voice short, while the saved node stays the same.
    EXPECT_FALSE(Audio().DialogueVoiceChannel()->Source().IsPlaying());
    EXPECT_EQ(Saved().currentNodeId, "N01_start");

    // A second tap right after it (a double tap) does not skip the line just finished.
    ASSERT_TRUE(host->Press(Paths::ContinueButton));
    EXPECT_EQ(Saved().currentNodeId, "N01_start");
    PassRevealDebounce();
    ASSERT_TRUE(host->Press(Paths::ContinueButton));
    EXPECT_EQ(Text(Paths::Speaker), "雨衣女孩");
    EXPECT_TRUE(host->IsActive(Paths::Portrait));
    // A node without a voice file leaves a warning in the log and plays on.
    EXPECT_TRUE(host->Logged(Engine::LogLevel::Warning, "未找到剧情语音：Voice/N01_guest"));
    EXPECT_EQ(Text(Paths::Stats), "营业额 0   精神 100   异常 5");
    EXPECT_EQ(Saved().currentNodeId, "N01_guest");
    EXPECT_EQ(Saved().anomaly, 5);
    // A node with choices hides the continue button, so the player can leave it only through one
    // of them. The buttons are named Choice_ followed by the choice's id.
    EXPECT_FALSE(host->IsActive(Paths::ContinueButton));
    EXPECT_TRUE(host->IsActive(Paths::Choices));
    EXPECT_EQ(ButtonLabel(std::string(Paths::Choices) + "/Choice_look"), "再看她一眼");
    EXPECT_EQ(ButtonLabel(std::string(Paths::Choices) + "/Choice_leave"), "低头整理货架");
}

TEST_F(GameScreenTest, ChoicesShowReadyOnceTheLineIsCompleteAndTheBellRingsOncePerNode) {
    Open(GameLaunchMode::NewGame);
    ContinueTwice();
    const std::string look = std::string(Paths::Choices) + "/Choice_look";
    mixer.Render(4000); // longer than the confirm chime, shorter than the door bell
    EXPECT_TRUE(ChimeSounding()) << "the door bell rings when the node first shows";
    // The look component is read again after each frame below, so this pointer relies on the
    // choice button staying the same object during the reveal. It is not used after the choice is
    // pressed.
    const auto* waiting = host->Engine().Find(look)->GetComponent<UI::Theme::ButtonLook>();
    EXPECT_TRUE(waiting->Waiting());

    int frames = 0;
    // The limit of 200 frames turns a reveal that never ends into a failed assertion below instead
    // of an endless loop.
    while (waiting->Waiting() && frames < 200) {
        host->StepFrame();
        ++frames;
    }
    ASSERT_FALSE(waiting->Waiting()) << "ready once the line is complete";
    // The door bell may still be sounding from the node's first showing. Without draining it, the
    // next check could take the bell for the confirm chime.
    DrainAudio();
    ASSERT_TRUE(host->Press(look)); // leads back to the same node
    EXPECT_TRUE(ChimeSounding()) << "the confirm chime";
    // Long enough to end the confirm chime; a second bell would outlast it and still be heard.
    mixer.Render(4000);
    EXPECT_FALSE(ChimeSounding()) << "no second bell for the same node";
    EXPECT_TRUE(Saved().HasClue("wet_footprints"));
    // The node adds 5, so a second run of its effects on the way back would show 10.
    EXPECT_EQ(Saved().anomaly, 5) << "the node's effects ran once";

    // A choice taken before is refused with the session's message and nothing is saved.
    WaitForReveal();
    ASSERT_TRUE(host->Press(look));
    EXPECT_EQ(Text(Paths::Speaker), "系统提示");
    EXPECT_EQ(Text(Paths::Dialogue), "该选项结果已经执行，已阻止重复提交。");
}

TEST_F(GameScreenTest, SavesOnBackgroundAndFocusLossAndResumesAtTheSameNode) {
    Open(GameLaunchMode::NewGame);
    ContinueTwice();
    // The flag background picks which signal is sent, and value is its argument. The two have
    // opposite senses: leaving the game is true for background but false for focus, and leaving is
    // what has to save.
    const struct {
        const char* what;
        bool background;
        bool value;
        bool saves;
    } events[] = {
        {"sent to the background", true, true, true},
        {"back in the foreground", true, false, false},
        {"focus lost", false, false, true},
        {"focus regained", false, true, false},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.what);
        // Starting each row without saves means that one found afterwards can only come from the
        // event just sent.
        std::filesystem::remove_all(dataDirectory / "SaveData");
        e.background ? host->SendBackground(e.value) : host->SendFocus(e.value);
        EXPECT_EQ(Saves().HasAnySave(), e.saves);
    }

    // The last row removed the saves and wrote none, so this writes the one that Continue resumes
    // from. Without it the screen would start a new game.
    host->SendBackground(true);
    Open(GameLaunchMode::Continue);
    EXPECT_EQ(Text(Paths::Speaker), "雨衣女孩");
    EXPECT_EQ(Saved().anomaly, 5) << "a resumed node does not apply its effects again";
    mixer.Render(4000);
    EXPECT_TRUE(ChimeSounding()) << "a new screen rings the bell again";
}

// Unlike Press, whose effect on the panels is checked at once, each back key is followed by a
// frame step before the panels are read.
TEST_F(GameScreenTest, BackKeyTogglesPauseAndClosesTheQuitConfirmationFirst) {
    Open(GameLaunchMode::NewGame);
    host->PressBackKey();
    host->StepFrame();
    EXPECT_TRUE(host->IsActive(Paths::PausePanel));
    host->PressBackKey();
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::PausePanel));

    host->PressBackKey();
    host->StepFrame();
    // Clears the save written so far, so that the next check proves the quit button itself saves.
    std::filesystem::remove_all(dataDirectory / "SaveData");
    ASSERT_TRUE(host->Press(Paths::QuitButton));
    EXPECT_TRUE(Saves().HasAnySave()) << "saved before asking";
    EXPECT_FALSE(host->IsActive(Paths::PausePanel));
    EXPECT_TRUE(host->IsActive(Paths::QuitConfirmationPanel));
    host->PressBackKey();
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::QuitConfirmationPanel));
    // Closing the confirmation leads straight back to the game and not to the pause panel it was
    // opened from, hence the extra back key before the next attempt to quit.
    EXPECT_FALSE(host->IsActive(Paths::PausePanel));

    host->PressBackKey();
    host->StepFrame();
    ASSERT_TRUE(host->Press(Paths::QuitButton));
    ASSERT_TRUE(host->Press(Paths::ConfirmQuitButton));
    EXPECT_TRUE(host->Device().QuitRequested());
}

// The night is settled on entering the panel and completed when a piece is picked, before the
// player moves on. Until then the continue button refuses; afterwards the piece can still be
// exchanged.
TEST_F(GameScreenTest, ASettledNightOffersUpgradesAndLeadsIntoTheNextNight) {
    PlayNightOne();
    ASSERT_TRUE(host->Press(Paths::ContinueButton));
    EXPECT_TRUE(host->IsActive(Paths::SettlementPanel));
    EXPECT_EQ(Text(Paths::Stats), "营业额 50   精神 100   异常 5");
    EXPECT_EQ(Saved().money, 50);
    EXPECT_TRUE(Saved().HasExecuted("settlement:night:1"));
    EXPECT_EQ(ButtonLabel(Paths::SettlementContinueButton), "请先选择一项设备");
    // False here means that the button cannot be clicked: the night has no way forward until a
    // piece is picked.
    EXPECT_FALSE(host->Press(Paths::SettlementContinueButton));
    host->PressBackKey();
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(Paths::PausePanel)) << "no pause over the settlement";

    GameState expected = Saved();
    // Settle works on a local copy that is already marked as settled, so the comparison also
    // requires a repeated call to give the same receipt as the first.
    const std::string summary = Systems::NightSettlementService::Settle(expected).Summary();
    EXPECT_EQ(Text(Paths::SettlementSummary), summary);
    // Worked out from the state, apart from the screen. The comparison below thus needs the same
    // state to yield the same pieces again.
    const auto offer = Systems::EquipmentService::GetUpgradeCandidates(&expected, 3);
    ASSERT_EQ(offer.size(), 3u);
    for (const auto& piece : offer) {
        SCOPED_TRACE(piece.Id());
        EXPECT_EQ(ButtonLabel(std::string(Paths::Upgrades) + "/Upgrade_" + piece.Id()),
                  piece.Name() + "\n<size=36><color=#A3AEBA>" + piece.Description() + "</color></size>");
    }

    // Taking the second piece shows that the button pressed decides, not the order of the offer.
    const std::string picked = std::string(Paths::Upgrades) + "/Upgrade_" + offer[1].Id();
    ASSERT_TRUE(host->Press(picked));
    EXPECT_TRUE(host->IsClickable(std::string(Paths::Upgrades) + "/Upgrade_" + offer[0].Id()))
        << "the pick may change until the night closes";
    // The pick alone has closed the night on disk: the flag is set, the night is 2 and the node id
    // is empty, which stands for the start of a night. Quitting at this point would lose nothing.
    const GameState saved = Saved();
    EXPECT_TRUE(saved.HasEquipment(offer[1].Id()));
    EXPECT_TRUE(saved.HasFlag("night1_complete"));
    EXPECT_EQ(saved.currentNight, 2);
    EXPECT_EQ(saved.currentNodeId, "");
    // The prompt to pick gives way to what was picked, and the piece taken stays marked.
    const std::string prompt = "\n\n选择一项设备升级。";
    // Must hold before closing cuts the prompt off by length; with another ending, the cut would
    // take away part of the receipt itself.
    ASSERT_TRUE(summary.ends_with(prompt));
    const auto closing = [&](const Systems::EquipmentDefinition& piece) {
        return summary.substr(0, summary.size() - prompt.size()) + "\n\n已获得设备：" + piece.Name() +
               "\n第 1 夜已完成，进度已保存。\n进入下一夜前，仍可改选设备。";
    };
    EXPECT_EQ(Text(Paths::SettlementSummary), closing(offer[1]));
    {
        // The receipt shows its end, where the pick and the save are told.
        host->StepFrame();
        const auto* scroll =
            host->Engine().Find(Paths::SettlementSummary)->Parent()->GetComponent<Engine::ScrollView>();
        // Checked first because for a text that fits its view, equal offsets would not show that
        // anything had scrolled.
        ASSERT_TRUE(scroll->CanScroll()) << "the receipt is longer than its view on a 9:16 phone";
        EXPECT_FLOAT_EQ(scroll->Offset(), scroll->MaxOffset());
    }
    EXPECT_EQ(ButtonLabel(Paths::SettlementContinueButton), "进入第 2 夜");
    // Finds the button by path at each call instead of keeping a pointer, so it also works if the
    // screen replaces its buttons after a pick.
    const auto selected = [&](const Systems::EquipmentDefinition& piece) {
        return host->Engine()
            .Find(std::string(Paths::Upgrades) + "/Upgrade_" + piece.Id())
            ->GetComponent<UI::Theme::ButtonLook>()
            ->Selected();
    };
    EXPECT_TRUE(selected(offer[1]));
    EXPECT_FALSE(selected(offer[0]));
    // The taken card's description is lighter, to read on its chosen face.
    EXPECT_EQ(ButtonLabel(picked),
              offer[1].Name() + "\n<size=36><color=#D5DEE6>" + offer[1].Description() + "</color></size>");

    // A second thought: the other piece instead, the night still completed once.
    ASSERT_TRUE(host->Press(std::string(Paths::Upgrades) + "/Upgrade_" + offer[0].Id()));
    // The exchange gives up the first piece and takes the other, and the night stays 2: picking
    // again does not advance it a second time.
    const GameState changed = Saved();
    EXPECT_TRUE(changed.HasEquipment(offer[0].Id()));
    EXPECT_FALSE(changed.HasEquipment(offer[1].Id()));
    EXPECT_EQ(changed.currentNight, 2);
    EXPECT_EQ(Text(Paths::SettlementSummary), closing(offer[0]));
    EXPECT_TRUE(selected(offer[0]));
    EXPECT_FALSE(selected(offer[1]));

    ASSERT_TRUE(host->Press(Paths::SettlementContinueButton));
    host->StepFrame();
    // The scene has the same name as before, so the speaker and the night number below are what
    // prove that the next night opened.
    EXPECT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::Game);
    EXPECT_EQ(Text(Paths::Speaker), "店长");
    EXPECT_EQ(Text(Paths::Night), "第 2 夜");
}

// A save that fails once, as the upgrade is taken, must not roll the night back: the next
// night opens from the state in memory, and the save catches up at the next step.
TEST_F(GameScreenTest, AFailedSaveAtTheSettlementKeepsTheNightAndTheUpgrade) {
    // Shared by the test and the fixture, so faults can be switched on and off while the host is
    // running.
    auto faulty = std::make_shared<Engine::FaultInjectingFileSystem>();
    fileSystem = faulty;
    PlayNightOne();
    ASSERT_TRUE(host->Press(Paths::ContinueButton));
    // Read before the faults begin. It holds the settled night without a piece, and this is what
    // the disk goes on holding while the upgrade's save fails.
    GameState settled = Saved();
    const auto offer = Systems::EquipmentService::GetUpgradeCandidates(&settled, 3);
    ASSERT_FALSE(offer.empty());

    // Every fsync made through the host now fails as on a full disk, which selects the DiskFull
    // wording below. Saved() still works, as it does not use this file system.
    faulty->FailEvery(Engine::FileCall::Fsync, ENOSPC);
    ASSERT_TRUE(host->Press(std::string(Paths::Upgrades) + "/Upgrade_" + offer[0].Id()));
    EXPECT_NE(Text(Paths::SettlementSummary)
                  .find("第 1 夜已完成，" + UI::SaveNotices::NotSaved(Systems::SaveProblem::DiskFull)),
              std::string::npos)
        << Text(Paths::SettlementSummary);
    ASSERT_FALSE(Saved().HasEquipment(offer[0].Id())) << "the fault hit the upgrade's save";
    // Moving on is allowed although the pick exists in memory only. Reading the save again here
    // would bring back night 1 without the piece.
    ASSERT_TRUE(host->Press(Paths::SettlementContinueButton));
    host->StepFrame();
    EXPECT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::Game);
    EXPECT_EQ(Text(Paths::Night), "第 2 夜");
    EXPECT_EQ(Text(Paths::Speaker), "店长");
    EXPECT_TRUE(host->IsActive(Paths::Notice)) << "the player hears that saving still fails";

    faulty->Reset(); // the disk recovers: the next step's checkpoint holds the second night
    // Advances a node and so triggers a save, which carries everything missed so far: the piece,
    // the completed night and the new position.
    ContinueTwice();
    const GameState saved = Saved();
    EXPECT_EQ(saved.currentNight, 2);
    EXPECT_TRUE(saved.HasEquipment(offer[0].Id()));
    EXPECT_TRUE(saved.HasFlag("night1_complete"));
    EXPECT_FALSE(host->IsActive(Paths::Notice));
}

// A main save the disk fails to read, again and again, as the game continues: the screen
// goes on from the backup, keeps the main file under a name of its own and says so.
TEST_F(GameScreenTest, AMainSaveThatCannotBeReadIsKeptAndThePlayerIsTold) {
    GameState older;
    // Saved first, this state becomes the backup when the second save is written.
    older.currentNodeId = ""; // the night's start
    WriteSave(older);
    GameState newer = older;
    newer.currentNodeId = "N01_guest";
    newer.money = 30;
    WriteSave(newer);
    const std::filesystem::path saves = dataDirectory / "SaveData";
    std::ifstream in(saves / "save.json");
    const std::string newerBytes(std::istreambuf_iterator<char>(in), {});

    auto faulty = std::make_shared<Engine::FaultInjectingFileSystem>();
    // Fails reads of the main file alone: save.backup.json does not contain "/save.json", so the
    // backup stays readable.
    faulty->FailEvery(Engine::FileCall::Read, "/save.json", EIO);
    fileSystem = faulty;
    Open(GameLaunchMode::Continue);
    // Directory entries come in no fixed order; if several names matched, the last one seen would
    // be taken.
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(saves)) {
        if (entry.path().filename().string().starts_with("save.unread-"))
            kept = entry.path().filename().string();
    }
    ASSERT_FALSE(kept.empty()) << "the unread main file was not kept";
    EXPECT_TRUE(Text(Paths::Notice).find(UI::SaveNotices::KeptUnread(kept)) != std::string::npos)
        << Text(Paths::Notice);

    faulty->Reset(); // the disk recovers; the saves go on from the backup's state
    ContinueTwice();
    host->Engine().NotifyPause(true); // one more checkpoint: the backup has rotated twice
    std::ifstream keptFile(saves / kept);
    // The bytes match the newer save, with its money of 30, so neither the fallback to the backup
    // nor the later saves wrote over the kept file.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptFile), {}), newerBytes);
}

TEST_F(GameScreenTest, AnEndingCompletesTheRunAndReturnsToTheMenu) {
    GameState state;
    state.currentNight = 2;
    // This one clue is the number counted in the ending's text below.
    state.unlockedClues.AddUnique("wet_footprints");
    WriteSave(state);
    Open(GameLaunchMode::Continue);
    ContinueTwice();
    WaitForReveal();
    EXPECT_EQ(ButtonLabel(Paths::ContinueButton), "查看结局");
    ASSERT_TRUE(host->Press(Paths::ContinueButton));
    EXPECT_TRUE(host->IsActive(Paths::SettlementPanel));
    EXPECT_FALSE(host->IsActive(Paths::Upgrades));
    host->StepFrame();
    EXPECT_FALSE(host->IsActive(std::string(Paths::SettlementSummary) + "/Paper"))
        << "an ending is no receipt";
    EXPECT_EQ(Text(Paths::SettlementSummary), "《结局：灯下》\n\n你关掉了最后一盏灯。\n\n已收集线索 1 条\n"
                                              "结局已记入档案，可在主菜单重玩已解锁章节。");
    const GameState saved = Saved();
    EXPECT_TRUE(saved.HasFlag("game_complete"));
    EXPECT_TRUE(saved.HasEnding("lights_out"));
    EXPECT_EQ(saved.money, 0) << "an ending is not settled";
    EXPECT_EQ(ButtonLabel(Paths::SettlementContinueButton), "返回主菜单");
    ASSERT_TRUE(host->Press(Paths::SettlementContinueButton));
    host->StepFrame();
    EXPECT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::MainMenu);
}

// A replay uses the same panel as a settlement but skips its rewards: no money, no settlement mark
// and no completion flag. What the choices changed on the way is kept, and the replay flag is
// cleared.
TEST_F(GameScreenTest, AReplayedNightEndsWithACompletionNoteAndNoReward) {
    GameState state;
    state.flags.AddUnique("chapter_replay_active");
    state.flags.AddUnique("game_complete");
    WriteSave(state);
    Open(GameLaunchMode::Continue);
    ContinueTwice();
    WaitForReveal();
    ASSERT_TRUE(host->Press(std::string(Paths::Choices) + "/Choice_leave"));
    WaitForReveal();
    ASSERT_TRUE(host->Press(Paths::ContinueButton));
    EXPECT_EQ(Text(Paths::SettlementSummary),
              "第 1 夜回放完成。\n\n本次阅读中获得的线索与关系变化已保留，不重复发放结算奖励。");
    const GameState saved = Saved();
    EXPECT_FALSE(saved.HasFlag("chapter_replay_active"));
    EXPECT_FALSE(saved.HasFlag("night1_complete"));
    EXPECT_FALSE(saved.HasExecuted("settlement:night:1"));
    EXPECT_EQ(saved.money, 0);
    // A night played for the first time leads from 1 to 2; the replay of night 1 in a completed
    // game leaves the saved night at 5.
    EXPECT_EQ(saved.currentNight, 5);
    EXPECT_EQ(saved.anomaly, 5) << "what the replay changed stays";
    EXPECT_EQ(ButtonLabel(Paths::SettlementContinueButton), "返回主菜单");
}

TEST_F(GameScreenTest, WithEverythingOwnedASingleContinueCompletesTheNight) {
    GameState state;
    for (const auto& piece : Systems::EquipmentService::GetAll()) {
        state.equipment.AddUnique(piece.Id());
    }
    // Starts at the last node, so the first tap completes its line and the second opens the
    // settlement.
    state.currentNodeId = "N01_end";
    WriteSave(state);
    Open(GameLaunchMode::Continue);
    ContinueTwice();
    const std::string only =
        std::string(Paths::Upgrades) + "/" + UI::GameScreenController::NoUpgradeButtonName;
    EXPECT_EQ(host->Engine().Find(Paths::Upgrades)->ChildCount(), 2u) << "the template and one button";
    EXPECT_EQ(ButtonLabel(only), "继续\n<size=36><color=#A3AEBA>店里的设备已经全部配齐。</color></size>");
    const std::string summary = Text(Paths::SettlementSummary);
    EXPECT_EQ(summary.find("选择一项设备升级。"), std::string::npos) << "nothing is left to pick";
    ASSERT_TRUE(host->Press(only));
    const GameState saved = Saved();
    // Equals the number of pieces GetAll returns, so this figure has to follow when a piece is
    // added or removed.
    EXPECT_EQ(saved.equipment.size(), 8u);
    EXPECT_TRUE(saved.HasFlag("night1_complete"));
    EXPECT_EQ(saved.currentNight, 2);
    EXPECT_EQ(saved.currentNodeId, "");
    // There is no prompt to cut off this time, and no line about changing the pick, since there is
    // no other piece to change to.
    EXPECT_EQ(Text(Paths::SettlementSummary), summary + "\n\n第 1 夜已完成，进度已保存。");
    EXPECT_EQ(ButtonLabel(Paths::SettlementContinueButton), "进入第 2 夜");
    EXPECT_FALSE(host->Press(only)) << "picked once";
}

// In each case the screen shows one message for the player, while the log names the exact cause.
// The broken launch must not touch the save, even at a moment that otherwise writes one.
TEST_F(GameScreenTest, ANightThatCannotStartSaysSoInChineseAndLeadsBackToTheMenu) {
    const struct {
        const char* what;
        std::vector<std::string> nights;
        int savedNight;
        std::string logged;
    } cases[] = {
        {"no night files", {}, 1, "未绑定分夜剧情 JSON。"},
        {"night above the files", {"night1", "night2"}, 3, "存档夜晚 3 超出已配置范围。"},
        {"file missing", {"missing_night"}, 1, "第 1 夜剧情未绑定。"},
        {"a night file the reader rejects", {"null_night"}, 1, "剧情 JSON 未生成有效数据库。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous host goes first, so that nothing it might still write can land in the
        // emptied directory.
        host.reset();
        std::filesystem::remove_all(dataDirectory / "SaveData"); // no backup to fall back on
        GameState state;
        state.currentNight = c.savedNight;
        state.money = 42;
        WriteSave(state);
        const std::string before = SaveText();
        Open(GameLaunchMode::Continue, {c.nights, "portraits"});
        EXPECT_EQ(Text(Paths::Speaker), "系统提示");
        EXPECT_EQ(Text(Paths::Dialogue), UI::StoryUpdateNotices::NightDoesNotOpen);
        EXPECT_TRUE(host->Logged(Engine::LogLevel::Error, c.logged)) << "the detail is in the log";
        EXPECT_EQ(ButtonLabel(Paths::ContinueButton), UI::StoryUpdateNotices::BackToMenu);
        // Going to the background normally saves; here the file has to stay the same byte for
        // byte.
        host->SendBackground(true);
        EXPECT_EQ(SaveText(), before) << "the save is left as it was";
        ASSERT_TRUE(host->Press(Paths::ContinueButton));
        host->StepFrame();
        EXPECT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::MainMenu);
    }
    // In a new game the fresh state replaces the save even when the night cannot start.
    Open(GameLaunchMode::NewGame, {{}, "portraits"});
    host->PressBackKey();
    host->StepFrame();
    ASSERT_TRUE(host->Press(Paths::MenuButton));
    // The last case left a save with money 42, so 0 shows that the new game's state has replaced
    // it.
    EXPECT_EQ(Saved().money, 0);
    host->StepFrame();
    EXPECT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::MainMenu);
}

// A rule the game cannot evaluate whatever the state (here a misspelt meter) is told in the
// log, with its place, as the night is read; the night still plays.
TEST_F(GameScreenTest, ATypoInARequirementIsLoggedWithItsPlaceWhenTheNightIsRead) {
    Open(GameLaunchMode::NewGame, {{"typo_night"}, "portraits"});
    EXPECT_EQ(Text(Paths::Speaker), "店长");
    // The place is given as night, node id, option and condition, with the numbers counted from 1.
    EXPECT_TRUE(
        host->Logged(Engine::LogLevel::Warning, "剧情规则有误（第 1 夜 T_start 的第 1 个选项，条件 1）"));
    EXPECT_FALSE(host->Logged(Engine::LogLevel::Warning, "第 2 个选项")) << "the sound rule is not reported";
}

TEST_F(GameScreenTest, ContinueUsesTheSaveThenItsBackupThenANewState) {
    const auto corrupt = [&](const char* file) {
        // The temporary stream closes at the end of the statement, so the damaged text is on the
        // disk before the host starts.
        std::ofstream(dataDirectory / "SaveData" / file, std::ios::trunc) << "{ not json";
    };
    GameState older;
    older.currentNodeId = "N01_guest";
    older.money = 7;
    const struct {
        const char* what;
        bool save, corruptMain, corruptBackup;
        int money;
        const char* warning;
    } cases[] = {
        {"no save at all", false, false, false, 0, nullptr},
        {"main file damaged", true, true, false, 7, "主存档不可用，已从最近备份恢复。"},
        {"both damaged", true, true, true, 0, "继续游戏失败，将创建新存档：主存档不可用："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dataDirectory);
        if (c.save) {
            WriteSave(older);
            WriteSave(older); // the first becomes the backup
        }
        if (c.corruptMain) {
            corrupt("save.json");
        }
        if (c.corruptBackup) {
            corrupt("save.backup.json");
        }
        host.reset();
        Open(GameLaunchMode::Continue);
        EXPECT_EQ(Saved().money, c.money);
        if (c.warning != nullptr) {
            EXPECT_TRUE(host->Logged(Engine::LogLevel::Warning, c.warning));
        } else {
            // Having no save is not a failure, so the new state is created without that warning.
            EXPECT_FALSE(host->Logged(Engine::LogLevel::Warning, "继续游戏失败"));
        }
    }
}

// A save that cannot be written is told on the screen, once and unobtrusively, with the
// reason; the quit confirmation says whether the progress is saved; saving again clears it.
TEST_F(GameScreenTest, FailingSavesAreToldOnTheScreenAndTheQuitPanelSaysTheTruth) {
    // A directory in the main file's place lets the save get as far as its last step, where
    // replacing save.json fails.
    std::filesystem::create_directories(dataDirectory / "SaveData" / "save.json"); // in the way
    Open(GameLaunchMode::NewGame);
    const std::string notice = "进度没能保存：存档的位置被别的文件占着。之后每一步都会再试。";
    EXPECT_TRUE(host->IsActive(Paths::Notice));
    EXPECT_EQ(Text(Paths::Notice), notice);
    EXPECT_TRUE(host->Logged(Engine::LogLevel::Error, "存档写入失败：replace "));
    ContinueTwice();
    // Saving has failed again by now, yet the notice reads as before: repeated failures do not
    // pile up on the screen.
    EXPECT_EQ(Text(Paths::Notice), notice);

    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::QuitButton));
    EXPECT_EQ(Text(Paths::QuitQuestion),
              "确定退出游戏吗？\n最近的进度没能保存（存档的位置被别的文件占着），退出后会丢失。");
    {
        // All of its lines clear of the buttons below.
        Engine::Widget::ArrangeAll(host->Engine());
        const Engine::GameObject& question = *host->Engine().Find(Paths::QuitQuestion);
        const auto canvas = Engine::RectTransform::CanvasRect(host->Engine());
        const Engine::RectF room = Engine::RectTransform::ScreenRect(question, canvas);
        const Engine::RectF button =
            Engine::RectTransform::ScreenRect(*host->Engine().Find(Paths::CancelQuitButton), canvas);
        // The text needs its own height plus a margin of 16 to fit the room given to it.
        EXPECT_LE(question.GetComponent<Engine::Label>()->PreferredHeight() + 16, room.height);
        EXPECT_GE(room.y, button.y + button.height) << "the question's room ends above the buttons (y up)";
    }
    ASSERT_TRUE(host->Press(Paths::CancelQuitButton));

    // Back to the menu from a night that is not saved asks first, as quitting does.
    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::MenuButton));
    EXPECT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::Game);
    EXPECT_TRUE(host->IsActive(Paths::QuitConfirmationPanel));
    EXPECT_EQ(Text(Paths::QuitQuestion),
              "返回主菜单吗？\n最近的进度没能保存（存档的位置被别的文件占着），返回后会丢失。");
    // Quitting and returning to the menu share one confirmation panel, so the label of its confirm
    // button changes with the question; further down it has to read as quitting again.
    EXPECT_EQ(ButtonLabel(Paths::ConfirmQuitButton), "返回主菜单");
    ASSERT_TRUE(host->Press(Paths::CancelQuitButton));

    // remove also deletes an empty directory, which clears the way for the file.
    std::filesystem::remove(dataDirectory / "SaveData" / "save.json");
    host->Engine().NotifyPause(true); // the next checkpoint
    EXPECT_FALSE(host->IsActive(Paths::Notice));
    // The first save that succeeds holds the current node: progress made while saving failed was
    // kept in memory.
    EXPECT_EQ(Saved().currentNodeId, "N01_guest");
    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::QuitButton));
    EXPECT_EQ(Text(Paths::QuitQuestion), "确定退出游戏吗？\n进度已自动保存。");
    EXPECT_EQ(ButtonLabel(Paths::ConfirmQuitButton), "退出");
    ASSERT_TRUE(host->Press(Paths::CancelQuitButton));
    // Saved again, the menu is one tap away.
    ASSERT_TRUE(host->Press(Paths::PauseButton));
    ASSERT_TRUE(host->Press(Paths::MenuButton));
    host->StepFrame();
    EXPECT_EQ(host->Engine().ActiveScene().Name(), Launch::SceneNames::MainMenu);
}

// Continue with a save that does not load starts night 1, and the first checkpoint keeps
// the old file under a name of its own; the player is told so on the screen.
TEST_F(GameScreenTest, AnUnreadableSaveIsKeptAndThePlayerIsTold) {
    std::filesystem::create_directories(dataDirectory / "SaveData");
    // Well-formed JSON that the game still does not accept as a save, which makes this a different
    // case from a file of garbage.
    std::ofstream(dataDirectory / "SaveData" / "save.json") << R"({"schemaVersion": 2, "money": 900})";
    Open(GameLaunchMode::Continue);
    EXPECT_TRUE(host->Logged(Engine::LogLevel::Warning, "继续游戏失败，将创建新存档："));
    EXPECT_EQ(Saved().currentNight, 1);
    std::string kept;
    for (const auto& entry : std::filesystem::directory_iterator(dataDirectory / "SaveData")) {
        if (entry.path().filename().string().starts_with("save.damaged-"))
            kept = entry.path().filename().string();
    }
    ASSERT_FALSE(kept.empty());
    std::ifstream in(dataDirectory / "SaveData" / kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), R"({"schemaVersion": 2, "money": 900})");
    // Told in Chinese, the file's name only in the log; dismissed, it stays away.
    const std::string told = "旧存档读不出来，已另外保存一份原样的备份，不会被覆盖。";
    EXPECT_TRUE(host->IsActive(Paths::Notice));
    EXPECT_EQ(Text(Paths::Notice), told);
    EXPECT_TRUE(host->Logged(Engine::LogLevel::Warning, kept));
    ContinueTwice();
    EXPECT_EQ(Text(Paths::Notice), told);
    ASSERT_TRUE(host->Press(Paths::NoticeDismissButton));
    EXPECT_FALSE(host->IsActive(Paths::NoticePanel));
    host->Engine().NotifyPause(true); // another checkpoint
    EXPECT_FALSE(host->IsActive(Paths::NoticePanel));
}

TEST_F(GameScreenTest, LargeTextEnlargesTheDialogueAndSpeaker) {
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        host.reset();
        // Built by hand because the preference has to be set after the host exists and before the
        // scene starts, and Open does both in one go.
        Engine::Headless::HeadlessOptions options;
        options.assetRoots = {FixtureRoot};
        options.dataDirectory = dataDirectory.string();
        options.fileSystem = fileSystem;
        host = std::make_unique<HeadlessHost>(options);
        host->Preferences().SetInt(Systems::GameSettingsService::LargeTextKey, large ? 1 : 0);
        UI::RegisterGameScene(host->Engine(), Fixtures());
        ASSERT_TRUE(host->Start(Launch::SceneNames::Game));
        // The two labels grow by different amounts: the dialogue from 40 to 46, the speaker from
        // 36 to 40.
        EXPECT_EQ(host->LabelFontSize(Paths::Dialogue), large ? 46.0f : 40.0f);
        EXPECT_EQ(host->LabelFontSize(Paths::Speaker), large ? 40.0f : 36.0f);
    }
}

// Where the app cannot end itself (a browser page), the pause menu offers no quit, and
// the back key there still only closes what is open.
TEST_F(GameScreenTest, APlatformThatCannotQuitOffersNoQuit) {
    for (const bool canQuit : {true, false}) {
        SCOPED_TRACE(canQuit);
        Open(GameLaunchMode::NewGame, Fixtures(), canQuit);
        ASSERT_TRUE(host->Press(Paths::PauseButton));
        // Only the quit button follows the platform's ability; the way to the menu stays in both
        // cases.
        EXPECT_EQ(host->IsClickable(Paths::QuitButton), canQuit);
        EXPECT_TRUE(host->IsClickable(Paths::MenuButton));
        host->PressBackKey();
        host->StepFrame();
        EXPECT_FALSE(host->IsActive(Paths::PausePanel));
        EXPECT_FALSE(host->Device().QuitRequested());
    }
}

// A voice that arrives after its line appeared (the web fetches a night's voices when it is
// first played) starts while the line is still appearing.
TEST_F(GameScreenTest, AVoiceThatArrivesWhileItsLineAppearsStillPlays) {
    // Works on a copy, since renaming folders in the shared fixtures would disturb other tests.
    TestSupport::TemporaryDirectory assets;
    std::filesystem::copy(std::filesystem::path(QUIETWICK_FIXTURES_DIR) / "ui", assets.Path(),
                          std::filesystem::copy_options::recursive);
    // With the folder under another name, the loader finds no voice when the line first shows.
    std::filesystem::rename(assets / "Voice", assets / "Later");
    host.reset();
    Engine::Headless::HeadlessOptions options;
    // Open always uses the shared fixture root, so a host on the copied assets is set up here.
    options.assetRoots = {assets.Path()};
    options.dataDirectory = dataDirectory.string();
    host = std::make_unique<HeadlessHost>(options);
    host->Platform().UseMixer(mixer);
    UI::RegisterGameScene(host->Engine(), {{"reader_night1", "reader_night2"}, "portraits"});
    Launch::GameLaunchContext::SetMode(GameLaunchMode::NewGame);
    ASSERT_TRUE(host->Start(Launch::SceneNames::Game));
    const auto& voice =
        host->Engine().FindFirst<UI::PrototypeAudioController>()->DialogueVoiceChannel()->Source();
    // A late voice is started only while its line is still appearing, so the test means something
    // only if the reveal is running here.
    ASSERT_TRUE(host->Engine().FindFirst<UI::TypewriterText>()->IsPlaying());
    EXPECT_FALSE(voice.IsPlaying()) << "no voice yet";

    std::filesystem::rename(assets / "Later", assets / "Voice"); // the package arrived
    // Two retry intervals leave room for at least one new attempt after the folder is back.
    host->StepSeconds(2 * UI::GameScreenController::VoiceRetrySeconds);
    EXPECT_TRUE(voice.IsPlaying());
    // Compares the clip as well, so that another sound on the voice channel would not pass for
    // this line's voice.
    EXPECT_TRUE(voice.Clip() ==
                *host->Engine().Service<Engine::AssetLoader>().LoadAudioClip("Voice/N01_start"));
}
