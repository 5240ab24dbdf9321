/*
 * Tests exporting and importing a save from the settings panel, from the button press to the files
 * on disk. Each test builds a harness with its own temporary data directory, a headless host and a
 * fake file exchange, writes a save, opens the settings and presses the rows. The exchange keeps
 * the exported text, which a test can hand back as the file to import. Outcomes are read from the
 * labels, the screen reader announcements, the save itself and the copies put aside before an
 * import.
 */
#include "DiskFileSystem.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Launch/GameBootstrap.h"
#include "Launch/GameLaunchContext.h"
#include "Systems/GameSettingsService.h"
#include "Systems/SaveService.h"
#include "Systems/SaveTransfer.h"
#include "TemporaryDirectory.h"
#include "UI/Menu/MenuScenes.h"
#include "UI/SaveTransferRows.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using namespace Quietwick;
using Core::GameState;
using Engine::FileExchangeResult;
using Systems::SaveService;
using UI::SaveTransferRows;

namespace {

// Rows and Card end in a slash and are prefixes for Path; the other three are complete paths used
// as they stand.
constexpr const char* Rows = "MainMenuCanvas/SettingsPanel/SafeArea/Card/Body/Content/";
constexpr const char* Status = "MainMenuCanvas/SettingsPanel/SafeArea/Card/Body/Content/SaveTransferStatus";
constexpr const char* Question = "MainMenuCanvas/ImportConfirmationPanel";
constexpr const char* Card = "MainMenuCanvas/ImportConfirmationPanel/SafeArea/Card/";
constexpr const char* Notice = "MainMenuCanvas/SafeArea/NoticeText";

std::string Path(const char* prefix, const char* name) {
    return std::string(prefix) + name;
}

// Keeps what the game offered; answers a request with the file a test put there.
class FakeFileExchange final : public Engine::IFileExchange {
public:
    // Calls back before returning, so the status line is already set when the button press
    // returns. The name is passed back as the place, and the export message shows it.
    void Offer(std::string_view name, std::string_view contents,
               std::function<void(FileExchangeResult)> done) override {
        offered = std::string(contents);
        FileExchangeResult result;
        result.outcome = FileExchangeResult::Outcome::Done;
        result.where = std::string(name);
        done(std::move(result));
    }
    // A failure set by the test wins over nextFile. The size argument plays no part here, and the
    // answer again comes before the call returns.
    void Request(std::size_t, std::function<void(FileExchangeResult)> done) override {
        FileExchangeResult result = nextFailure.value_or(FileExchangeResult{});
        if (!nextFailure) {
            result.outcome = FileExchangeResult::Outcome::Done;
            result.contents = nextFile;
        }
        done(std::move(result));
    }

    std::string offered;
    std::string nextFile;
    std::optional<FileExchangeResult> nextFailure; // answered instead of nextFile
};

GameState AtNode(const char* node, int night) {
    GameState state;
    state.currentNight = night;
    state.currentNodeId = node;
    return state;
}

// Member order matters: saveDirectory is built from data, so data must be declared first. That
// also makes the temporary directory the last member destroyed, after the host that uses it.
struct TransferHarness {
    TestSupport::TemporaryDirectory data;
    Engine::Headless::HeadlessHost host;
    FakeFileExchange exchange;
    std::string saveDirectory = data / SaveService::DirectoryName;

    // The data directory and the exchange are set before any scene starts, since the settings rows
    // depend on whether there is an exchange. The launch mode is set through a static call, so
    // setting it here replaces whatever an earlier test left.
    explicit TransferHarness(bool withExchange = true) {
        host.Platform().UseDataDirectory(data.Path());
        if (withExchange)
            host.Platform().UseFileExchange(&exchange);
        Launch::GameLaunchContext::SetMode(Launch::GameLaunchMode::NewGame);
        Launch::GameBootstrap::InstallStartupHook(host.Engine());
        UI::RegisterMenuScenes(host.Engine());
        // An empty scene is enough, as these tests stay in the menu.
        host.Engine().RegisterScene("Game", [](Engine::Scene&) {});
    }
    // Writes through its own SaveService and not through the host, which lets a test change the
    // save while the settings are open. ASSERT macros need a function returning void, and a
    // failure here ends this helper, not the calling test.
    void Save(GameState state) {
        ASSERT_TRUE(SaveService(saveDirectory, Engine::DiskFileSystem()).Save(&state).Success());
    }
    std::string MainFile() const {
        return TestSupport::ReadAll(saveDirectory + "/" + SaveService::SaveFileName);
    }
    std::string SavedNode() const {
        const auto loaded = SaveService(saveDirectory, Engine::DiskFileSystem()).Load();
        return loaded.Success() ? loaded.Data()->currentNodeId : "<none>";
    }
    void OpenSettings() {
        ASSERT_TRUE(host.Start("MainMenu"));
        host.StepFrame();
        ASSERT_TRUE(host.Press("MainMenuCanvas/SafeArea/Menu/SettingsButton"));
        host.StepFrame();
    }
    const std::vector<std::string>& Heard() { return host.Device().Announcements(); }
    std::string Text(const std::string& path) { return host.LabelText(path).value_or("<missing>"); }
    // Needs the save directory to exist, because directory_iterator throws otherwise, so call Save
    // first. The order of the names is unspecified.
    std::vector<std::string> KeptBeforeImport() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(saveDirectory))
            if (entry.path().filename().string().starts_with(SaveService::BeforeImportPrefix))
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST(SaveTransferRows, AnExportImportedAfterMorePlayBringsThatSaveBackAndKeepsTheNewerAside) {
    TransferHarness t;
    t.Save(AtNode("N02_shelf", 2));
    // Text speed is 2 when exported and 0 when the import starts, so reading 2 at the end shows
    // that the export carries preferences as well as the save. The -1 default there would reveal a
    // missing key.
    t.host.Preferences().SetInt(Systems::GameSettingsService::TextSpeedKey, 2);
    t.OpenSettings();
    ASSERT_TRUE(t.host.Press(Path(Rows, "ExportButton")));
    EXPECT_EQ(t.Text(Status), std::string("已导出存档：") + Systems::SaveTransfer::FileName);
    ASSERT_FALSE(t.exchange.offered.empty());

    t.Save(AtNode("N04_back", 4)); // played on after the export
    // The raw text of the newer save, to be compared with the copy that the import puts aside.
    const std::string newer = t.MainFile();
    t.host.Preferences().SetInt(Systems::GameSettingsService::TextSpeedKey, 0);
    t.exchange.nextFile = t.exchange.offered;
    ASSERT_TRUE(t.host.Press(Path(Rows, "ImportButton")));
    t.host.StepFrame();
    ASSERT_TRUE(t.host.IsActive(Question));
    EXPECT_EQ(t.SavedNode(), "N04_back") << "nothing replaced before the player confirms";
    // A screen reader is offered only the dialog's buttons: it hears the question.
    ASSERT_FALSE(t.Heard().empty());
    EXPECT_TRUE(t.Heard().back().starts_with("导入存档？导入的存档会替换当前进度。")) << t.Heard().back();

    ASSERT_TRUE(t.host.Press(Path(Card, "ConfirmButton")));
    t.host.StepFrame();
    EXPECT_FALSE(t.host.IsActive(Question));
    EXPECT_EQ(t.SavedNode(), "N02_shelf");
    EXPECT_EQ(t.host.Preferences().GetInt(Systems::GameSettingsService::TextSpeedKey, -1), 2);
    const auto kept = t.KeptBeforeImport();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(TestSupport::ReadAll(t.saveDirectory + "/" + kept[0]), newer);
    EXPECT_EQ(t.Text(Notice), std::string(SaveTransferRows::ImportedText) + "原存档另存为 " + kept[0]);
    // Searches the whole list because the notice need not be the last thing announced.
    EXPECT_NE(std::find(t.Heard().begin(), t.Heard().end(), t.Text(Notice)), t.Heard().end())
        << "the import's line is not heard";
    EXPECT_TRUE(t.host.IsClickable("MainMenuCanvas/SafeArea/Menu/ContinueButton"));
}

TEST(SaveTransferRows, AFileThatCannotBeImportedIsRefusedWithItsReasonAndTheSaveIsUntouched) {
    // Leaves the outcome at its default and fills in only the place and the reason, both of which
    // appear in the message.
    FileExchangeResult missing;
    missing.where = "/data/exports/quietwick-save.json";
    missing.error = "找不到要导入的文件。";
    // The first case is a well-formed export whose inner save is broken, so it passes the format
    // check and fails on the save. The second fails on the format itself. The third never gets
    // contents, and its message adds the path in brackets after the reason.
    const struct {
        const char* name;
        std::string file;
        std::optional<FileExchangeResult> failure;
        std::string shown;
    } cases[] = {
        {"a damaged save inside",
         R"({"format": "quietwick-save-export", "version": 1, "save": "{ broken", "preferences": {}})",
         std::nullopt, "无法导入：存档文件已损坏或不完整。"},
        {"not an export", "hello", std::nullopt, "无法导入：这不是本游戏导出的存档文件。"},
        {"no file there", "", missing, "无法导入：找不到要导入的文件。（/data/exports/quietwick-save.json）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case, so neither announcements nor copies put aside carry over
        // from the one before.
        TransferHarness t;
        t.Save(AtNode("N03_door", 3));
        const std::string before = t.MainFile();
        t.OpenSettings();
        t.exchange.nextFile = c.file;
        t.exchange.nextFailure = c.failure;
        ASSERT_TRUE(t.host.Press(Path(Rows, "ImportButton")));
        t.host.StepFrame();
        EXPECT_EQ(t.Text(Status), c.shown);
        ASSERT_FALSE(t.Heard().empty());
        EXPECT_EQ(t.Heard().back(), c.shown);
        EXPECT_FALSE(t.host.IsActive(Question));
        // Compares the whole text of the save, so even a rewrite with the same node but other
        // contents would be noticed.
        EXPECT_EQ(t.MainFile(), before);
        EXPECT_TRUE(t.KeptBeforeImport().empty());
    }
}

TEST(SaveTransferRows, DecliningTheQuestionKeepsTheSave) {
    for (const bool byBackKey : {false, true}) {
        SCOPED_TRACE(byBackKey ? "the back key" : "取消");
        TransferHarness t;
        t.Save(AtNode("N02_shelf", 2));
        t.OpenSettings();
        ASSERT_TRUE(t.host.Press(Path(Rows, "ExportButton")));
        // The save now differs from the exported one, so an import that went ahead despite the
        // refusal would change the main file.
        t.Save(AtNode("N05_end", 5));
        const std::string before = t.MainFile();
        t.exchange.nextFile = t.exchange.offered;
        ASSERT_TRUE(t.host.Press(Path(Rows, "ImportButton")));
        t.host.StepFrame();
        ASSERT_TRUE(t.host.IsActive(Question));
        if (byBackKey)
            t.host.PressBackKey();
        else
            ASSERT_TRUE(t.host.Press(Path(Card, "CancelButton")));
        t.host.StepFrame();
        EXPECT_FALSE(t.host.IsActive(Question));
        // Back closes only the question; the settings stay open beneath it.
        EXPECT_TRUE(t.host.IsActive("MainMenuCanvas/SettingsPanel"));
        EXPECT_EQ(t.MainFile(), before);
        EXPECT_TRUE(t.KeptBeforeImport().empty());
    }
}

TEST(SaveTransferRows, WithoutAFileExchangeThereAreNoRows) {
    // Passing false skips UseFileExchange. The settings still have to open, which OpenSettings
    // asserts, but the export row must not be active.
    TransferHarness t(false);
    t.OpenSettings();
    EXPECT_FALSE(t.host.IsActive(Path(Rows, "ExportButton")));
    EXPECT_FALSE(t.host.IsActive(Question));
}

} // namespace
