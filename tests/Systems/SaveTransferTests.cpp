/*
 * Checks that a save and its settings survive a round trip through one exported JSON text, that
 * unusable files are refused with a fixed message, and that an import never loses the save it
 * replaces. Data goes from Write to text, from TryRead into a SaveTransferFile, and from Import
 * into a SaveService on disk and a preferences store. The tests share no state: the helpers build
 * fresh samples on every call, and a test that writes to disk declares its TemporaryDirectory
 * before the service that uses it.
 */
#include "DiskFileSystem.h"
#include "Engine/Storage/MemoryPreferences.h"
#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "Systems/SaveFileFormat.h"
#include "Systems/SaveTransfer.h"
#include "TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace Quietwick::Systems {
namespace {

using Core::GameState;
using TestSupport::ReadAll;
using TestSupport::TemporaryDirectory;

// The node id differs from the ones the later tests save first ("N05_end", "N01_start"), so
// loading shows which save is on disk.
GameState SampleState() {
    GameState state;
    state.currentNight = 3;
    state.currentNodeId = "N03_door";
    state.money = 240;
    state.flags = {"night1_complete", "night2_complete"};
    state.unlockedClues = {"红色雨衣"};
    state.relations = {{"lin_qing", 20}};
    return state;
}

// The unknown key is here on purpose: it proves that an export carries only recognised settings,
// not everything in the store.
Engine::MemoryPreferences SamplePreferences() {
    Engine::MemoryPreferences preferences;
    preferences.SetFloat(GameSettingsService::MasterVolumeKey, 0.25f);
    preferences.SetInt(GameSettingsService::TextSpeedKey, 2);
    preferences.SetInt(ReaderSettingsService::AutoAdvanceKey, 1);
    preferences.SetInt("not_a_setting", 7);
    return preferences;
}

// An export with one part replaced (or removed, for a null value).
std::string Edited(const char* key, nlohmann::json value) {
    // Starting from a valid export and changing one top-level part means a refusal can only be due
    // to that part.
    auto root = nlohmann::json::parse(SaveTransfer::Write(SampleState(), SamplePreferences()));
    // Since null means removal, this helper cannot build an export whose part is a JSON null.
    if (value.is_null())
        root.erase(key);
    else
        root[key] = std::move(value);
    return root.dump();
}

// Looks at the directory itself, not below it. The iteration order is unspecified, so comparing
// the result with a fixed list is only reliable for at most one match.
std::vector<std::string> FilesStartingWith(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().starts_with(prefix))
            names.push_back(entry.path().filename().string());
    return names;
}

TEST(SaveTransfer, AnExportReadsBackToTheSameSaveAndSettings) {
    const auto preferences = SamplePreferences();
    const std::string text = SaveTransfer::Write(SampleState(), preferences);
    const auto root = nlohmann::json::parse(text);
    EXPECT_EQ(root["format"], SaveTransfer::FormatTag);
    // The save travels as the save file's own text.
    GameState normalised = SampleState();
    // The export holds the normalised state, so the expected text has to be normalised too.
    normalised.Normalize();
    EXPECT_EQ(root["save"], SaveFileFormat::Write(normalised));
    EXPECT_FALSE(root["preferences"].contains("not_a_setting"));

    SaveTransferFile file;
    std::string error;
    ASSERT_TRUE(SaveTransfer::TryRead(text, file, error)) << error;
    EXPECT_EQ(SaveFileFormat::Write(file.save), SaveFileFormat::Write(normalised));
    // The store and the save directory both start out empty, so whatever is found after the import
    // was put there by it.
    Engine::MemoryPreferences imported;
    TemporaryDirectory root2;
    SaveService service{root2 / "SaveData", Engine::DiskFileSystem()};
    std::string kept;
    ASSERT_TRUE(SaveTransfer::Import(file, service, imported, kept).Success());
    EXPECT_TRUE(kept.empty()); // nothing was there to keep
    // The fallback of -1 matches none of the exported values, so a setting that was not imported
    // fails here instead of passing by default.
    EXPECT_FLOAT_EQ(imported.GetFloat(GameSettingsService::MasterVolumeKey, -1), 0.25f);
    EXPECT_EQ(imported.GetInt(GameSettingsService::TextSpeedKey, -1), 2);
    EXPECT_EQ(imported.GetInt(ReaderSettingsService::AutoAdvanceKey, -1), 1);
    EXPECT_TRUE(imported.IsStored(GameSettingsService::TextSpeedKey));
    EXPECT_FALSE(imported.HasKey("not_a_setting"));
    EXPECT_EQ(service.Load().Data()->currentNodeId, "N03_door");
}

// An export as this version writes it stays importable by every later one.
TEST(SaveTransfer, AKeptExportStillReads) {
    SaveTransferFile file;
    std::string error;
    ASSERT_TRUE(SaveTransfer::TryRead(
        ReadAll(std::string(QUIETWICK_FIXTURES_DIR) + "/save-exports/export.json"), file, error))
        << error;
    // The expected state comes from a separate save fixture, not from the current writer.
    // Regenerating the fixtures with newer code would remove the check on old exports.
    std::optional<GameState> expected;
    ASSERT_TRUE(SaveService::TryReadState(
        ReadAll(std::string(QUIETWICK_FIXTURES_DIR) + "/saves/every_field_as_written.json"), expected,
        error));
    EXPECT_TRUE(file.save == *expected);
    EXPECT_EQ(file.preferences.size(), 2u);
}

TEST(SaveTransfer, HostileFilesAreRefusedWithAMessageForThePlayer) {
    GameState newer = SampleState();
    newer.schemaVersion = GameState::CurrentSchemaVersion + 1;
    std::string nested;
    // The brackets are never closed. The text must also stay within MaxFileBytes, or it would get
    // the size message instead.
    for (int i = 0; i < 100000; ++i)
        nested += '[';
    const std::string notOurs = "无法导入：这不是本游戏导出的存档文件。";
    const std::string damaged = "无法导入：存档文件已损坏或不完整。";
    const std::string newerGame = "无法导入：这个存档来自更新版本的游戏，请先更新游戏。";
    // The messages depend on the order of checks. The oversized text is only spaces, so it is not
    // JSON either, yet it must get the size message: size is judged before content. A wrong format
    // tag means the file is not ours; with the right tag, a missing or malformed part means
    // damage. File format and save schema are versioned separately, so one above the current
    // number gives a different message for each.
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", notOurs},
        {"not JSON", "这不是 JSON {", notOurs},
        {"a bare save file", SaveFileFormat::Write(SampleState()), notOurs},
        {"deep nesting", nested, notOurs},
        {"another format", Edited("format", "someone-else"), notOurs},
        {"oversized", std::string(SaveTransfer::MaxFileBytes + 1, ' '),
         "无法导入：文件太大，不是本游戏的存档。"},
        {"newer file format", Edited("version", SaveTransfer::FormatVersion + 1),
         "无法导入：这个文件来自更新版本的游戏，请先更新游戏。"},
        {"newer save", Edited("save", SaveFileFormat::Write(newer)), newerGame},
        {"no save", Edited("save", nullptr), damaged},
        {"no preferences", Edited("preferences", nullptr), damaged},
        {"no version", Edited("version", nullptr), damaged},
        {"save not a string", Edited("save", nlohmann::json::object()), damaged},
        {"damaged save", Edited("save", "{\"money\": \"lots\"}"), damaged},
        {"empty save", Edited("save", ""), damaged},
        {"setting of the wrong type", Edited("preferences", {{GameSettingsService::TextSpeedKey, "fast"}}),
         damaged},
        {"negative setting", Edited("preferences", {{GameSettingsService::VibrationKey, -1}}), damaged},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Fresh for each case, so a message left by the previous one cannot satisfy the check.
        SaveTransferFile file;
        std::string error;
        EXPECT_FALSE(SaveTransfer::TryRead(testCase.text, file, error));
        EXPECT_EQ(error, testCase.message);
    }
}

TEST(SaveTransfer, ImportKeepsTheReplacedSaveAsideAndWritesThroughTheService) {
    TemporaryDirectory root;
    SaveService service{root / "SaveData", Engine::DiskFileSystem()};
    GameState current;
    current.currentNight = 5;
    current.currentNodeId = "N05_end";
    ASSERT_TRUE(service.Save(&current).Success());
    // Taken before the import so that both copies of the old save can be compared byte for byte.
    const std::string before = ReadAll(service.SavePath());

    SaveTransferFile file;
    std::string error;
    ASSERT_TRUE(SaveTransfer::TryRead(SaveTransfer::Write(SampleState(), SamplePreferences()), file, error));
    Engine::MemoryPreferences preferences;
    std::string kept;
    ASSERT_TRUE(SaveTransfer::Import(file, service, preferences, kept).Success());
    ASSERT_TRUE(kept.starts_with(SaveService::BeforeImportPrefix)) << kept;
    // Exactly one file is set aside, and kept is its bare name, which is why the directory is
    // joined on below.
    EXPECT_EQ(FilesStartingWith(service.Directory(), SaveService::BeforeImportPrefix),
              std::vector<std::string>{kept});
    EXPECT_EQ(ReadAll(service.Directory() + "/" + kept), before);
    EXPECT_EQ(service.Load().Data()->currentNodeId, "N03_door");
    // The replaced save is also the backup, as after any save.
    EXPECT_EQ(ReadAll(service.BackupPath()), before);
}

TEST(SaveTransfer, AFailedImportLeavesTheSaveAndSettingsAsTheyWere) {
    TemporaryDirectory root;
    const std::string directory = root / "SaveData";
    SaveService service{directory, Engine::DiskFileSystem()};
    GameState current;
    current.currentNodeId = "N01_start";
    // Has to succeed before the temporary path is blocked, because saving needs that path.
    ASSERT_TRUE(service.Save(&current).Success());
    const std::string before = ReadAll(service.SavePath());
    // A directory holding the temporary file's name makes the write fail.
    std::filesystem::create_directory(service.TemporaryPath());
    // The entry inside matters: an empty directory could be cleared by a plain remove, a filled
    // one cannot.
    std::filesystem::create_directory(service.TemporaryPath() + "/x");

    SaveTransferFile file;
    std::string error;
    ASSERT_TRUE(SaveTransfer::TryRead(SaveTransfer::Write(SampleState(), SamplePreferences()), file, error));
    Engine::MemoryPreferences preferences;
    std::string kept;
    EXPECT_FALSE(SaveTransfer::Import(file, service, preferences, kept).Success());
    EXPECT_EQ(ReadAll(service.SavePath()), before);
    // Settings may only be applied once the save is written. Otherwise a failed import would leave
    // the new settings beside the old save.
    EXPECT_FALSE(preferences.HasKey(GameSettingsService::TextSpeedKey));
}

} // namespace
} // namespace Quietwick::Systems
