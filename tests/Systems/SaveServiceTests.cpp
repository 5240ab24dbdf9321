/*
 * Tests saving and loading of a game state on a real temporary directory: the exact text written,
 * how main file and backup rotate, what becomes of files that do not load, and which failures a
 * save survives. The plain fixture runs a service straight on the disk; the fault fixture puts a
 * call-recording file system in between, so a test can record the calls of an undisturbed save and
 * then repeat the save with one call failing or a stop after a given number of calls. The fault
 * tests usually judge the result through a second service on the plain disk or by raw bytes, so
 * injected faults do not disturb the check. Money serves as the age of a save there: 1 in the
 * backup, 2 in the main file, 3 in the save under test.
 */
#include "Base/ArgumentError.h"
#include "DiskFileSystem.h"
#include "FakePlatform.h"
#include "FaultInjectingFileSystem.h"
#include "Systems/SaveService.h"
#include "TemporaryDirectory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Quietwick::Systems {
namespace {

using Core::GameState;
using Engine::FaultInjectingFileSystem;
using Engine::FileCall;
using TestSupport::PathExists;
using TestSupport::ReadAll;
using TestSupport::TemporaryDirectory;
using TestSupport::WriteAll;

// Holds values that a save leaves unchanged: the exact-format test writes this state and expects
// the same numbers and lists in the text. The Chinese clue makes that test also show that text is
// written as raw UTF-8, not as escapes.
GameState SampleState() {
    GameState state;
    state.currentNight = 3;
    state.currentNodeId = "N03_door";
    state.money = 240;
    state.sanity = 72;
    state.anomaly = 15;
    state.flags = {"night1_complete", "night2_complete"};
    state.equipment = {"camera"};
    state.unlockedClues = {"红色雨衣"};
    state.executedActions = {"node:N03_start", "choice:N03_start:c1:0"};
    state.relations = {{"lin_qing", 20}, {"chen_mo", -5}};
    return state;
}

// Money is the tag by which tests tell saves apart; the other fields keep their defaults. Keep
// tags at 9999 or below, because a save caps money there and larger ones would become equal.
GameState StateWithMoney(int money) {
    GameState state;
    state.money = money;
    return state;
}

// The files a save set aside in directory, by name.
std::vector<std::string> DamagedFiles(const std::string& directory) {
    std::vector<std::string> names;
    // The iterator throws when the directory does not exist, so it must have been created before
    // this is called.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(SaveService::DamagedFilePrefix))
            names.push_back(name);
    }
    // Directory order is unspecified; sorting lets two listings be compared with ==, as the
    // set-aside test does before and after a second save.
    std::sort(names.begin(), names.end());
    return names;
}

// The members are built in declaration order and each needs the one before it: the directory's
// path comes from root, the service's from directory. SaveData itself does not exist at the start;
// a test that plants files there before the first save has to create it.
class SaveServiceTest : public ::testing::Test {
protected:
    TemporaryDirectory root;
    std::string directory = root / "SaveData";
    SaveService service{directory, Engine::DiskFileSystem()};

    // Raw bytes instead of a Load, so that a test can see whether a file was rewritten even when
    // both texts would load as the same state.
    std::string Main() const { return ReadAll(service.SavePath()); }
    std::string Backup() const { return ReadAll(service.BackupPath()); }
};

TEST(SaveServiceConstruction, RejectsABlankDirectoryAndCreatesNothing) {
    for (const char* blank : {"", "   ", "\u3000"}) {
        SCOPED_TRACE(blank);
        try {
            SaveService service(blank, Engine::DiskFileSystem());
            FAIL() << "accepted a blank directory";
        } catch (const Base::ArgumentError& error) {
            EXPECT_EQ(error.Text(), "存档目录不能为空。");
            EXPECT_EQ(error.ParamName(), "directory");
        }
    }
    TemporaryDirectory root;
    // Nothing creates the directory a, so the .. has to be folded away in the text of the path.
    SaveService service(root / "a/../SaveData", Engine::DiskFileSystem());
    EXPECT_EQ(service.Directory(), root / "SaveData");
    EXPECT_EQ(service.SavePath(), root / "SaveData/save.json");
    EXPECT_EQ(service.BackupPath(), root / "SaveData/save.backup.json");
    EXPECT_EQ(service.TemporaryPath(), root / "SaveData/save.tmp.json");
    // Constructing a service leaves the disk alone; the directory appears with the first
    // successful save.
    EXPECT_FALSE(PathExists(root / "SaveData"));
}

TEST(SaveServiceConstruction, DefaultDirectoryFollowsTheDataDirectory) {
    TemporaryDirectory root;
    FakeStorage storage(root.Path(), Engine::DiskFileSystem());
    SaveService service(storage);
    EXPECT_EQ(service.Directory(), root / "SaveData");
}

TEST(SaveServiceConstruction, WithoutADataDirectoryEverySaveFailsAndNothingLoads) {
    auto files = std::make_shared<FaultInjectingFileSystem>();
    // nullopt means the storage has no data directory to offer. The service can still be built,
    // with an empty directory name, and its methods report failure before they reach the file
    // system, as the empty call list at the end shows.
    FakeStorage storage(std::nullopt, files);
    SaveService service(storage);
    EXPECT_EQ(service.Directory(), "");
    EXPECT_FALSE(service.HasAnySave());
    GameState state = SampleState();
    const SaveOperationResult saved = service.Save(&state);
    EXPECT_FALSE(saved.Success());
    EXPECT_NE(saved.Error().find("存档写入失败："), std::string::npos) << saved.Error();
    EXPECT_FALSE(service.Load().Success());
    EXPECT_TRUE(files->Calls().empty()) << "nowhere to look, so nothing is touched";
}

TEST_F(SaveServiceTest, WritesTheExactFormat) {
    GameState state = SampleState();
    ASSERT_TRUE(service.Save(&state).Success());
    // Key order, the two-space indent, [] for an empty list and the final newline all belong to
    // the expected bytes, so a change in layout alone fails here even if the text would still
    // load.
    EXPECT_EQ(Main(), R"({
  "schemaVersion": 1,
  "currentNight": 3,
  "currentNodeId": "N03_door",
  "money": 240,
  "sanity": 72,
  "anomaly": 15,
  "flags": [
    "night1_complete",
    "night2_complete"
  ],
  "equipment": [
    "camera"
  ],
  "unlockedClues": [
    "红色雨衣"
  ],
  "unlockedEndings": [],
  "executedActions": [
    "node:N03_start",
    "choice:N03_start:c1:0"
  ],
  "relations": [
    {
      "guestId": "lin_qing",
      "value": 20
    },
    {
      "guestId": "chen_mo",
      "value": -5
    }
  ]
}
)");
    auto loaded = service.Load();
    ASSERT_TRUE(loaded.Success()) << loaded.Error();
    EXPECT_FALSE(loaded.LoadedFromBackup());
    EXPECT_EQ(*loaded.Data(), state);
    EXPECT_TRUE(loaded.Error().empty());
}

// By money: save 1 leaves main 1 and no backup, save 2 leaves main 2 and backup 1, save 3 leaves
// main 3 and backup 2. The backup is compared with the bytes main held just before, so it must be
// the old file's exact text, not the old state written anew.
TEST_F(SaveServiceTest, FirstSaveCreatesOnlyTheMainFileAndLaterSavesKeepTheBackup) {
    EXPECT_FALSE(service.HasAnySave());
    GameState first = StateWithMoney(1);
    ASSERT_TRUE(service.Save(&first).Success());
    EXPECT_TRUE(PathExists(service.SavePath()));
    EXPECT_FALSE(PathExists(service.BackupPath()));
    EXPECT_FALSE(PathExists(service.TemporaryPath()));
    EXPECT_TRUE(service.HasAnySave());

    const std::string firstBytes = Main();
    GameState second = StateWithMoney(2);
    ASSERT_TRUE(service.Save(&second).Success());
    EXPECT_EQ(Backup(), firstBytes);
    EXPECT_EQ(service.Load().Data()->money, 2);
    EXPECT_FALSE(PathExists(service.TemporaryPath()));

    const std::string secondBytes = Main();
    GameState third = StateWithMoney(3);
    ASSERT_TRUE(service.Save(&third).Success());
    EXPECT_EQ(Backup(), secondBytes);
}

// Save changes the state it is given, through the pointer, so after a save memory and file agree.
// A schemaVersion of 7 is simply reset to 1 here, whereas a file that carries a version above 1 is
// refused by Load.
TEST_F(SaveServiceTest, SaveNormalisesTheCallersState) {
    GameState state;
    state.schemaVersion = 7;
    state.money = 12000;
    // Of two equal entries the later one stays: a, b, a loses its first a and becomes b, a.
    state.flags = {"a", "b", "a"};
    ASSERT_TRUE(service.Save(&state).Success());
    EXPECT_EQ(state.schemaVersion, 1);
    EXPECT_EQ(state.money, 9999);
    EXPECT_EQ(state.flags, (std::vector<std::string>{"b", "a"}));
    EXPECT_NE(Main().find("\"money\": 9999"), std::string::npos);
}

TEST_F(SaveServiceTest, MissingStateTouchesNothing) {
    auto result = service.Save(nullptr);
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.Error(), "不能保存空状态。");
    // The null check comes before the directory is created, so a refused call leaves no empty
    // folder behind.
    EXPECT_FALSE(PathExists(directory));
}

TEST_F(SaveServiceTest, NothingSavedFailsWithBothTexts) {
    auto result = service.Load();
    EXPECT_FALSE(result.Success());
    EXPECT_FALSE(result.Data());
    EXPECT_FALSE(result.LoadedFromBackup());
    // A failed load joins both reasons in one text, the main file's first. The test of bad main
    // files cuts this text apart by its fixed prefix and suffix, so a change of wording has to be
    // made in both places.
    EXPECT_EQ(result.Error(), "主存档不可用：文件不存在；备份不可用：文件不存在");
}

TEST_F(SaveServiceTest, LeftoverTemporaryFileIsIgnoredAndOverwritten) {
    ::mkdir(directory.c_str(), 0755);
    // The leftover is valid JSON that would load as money 5 if anyone looked at it. It is also
    // longer than the new save, so writing over it without truncating would leave a tail of x
    // after the new text and the load would fail.
    WriteAll(service.TemporaryPath(), "{\"money\": 5, \"padding\": \"" + std::string(5000, 'x') + "\"}");
    EXPECT_FALSE(service.HasAnySave());
    EXPECT_FALSE(service.Load().Success());
    GameState state = StateWithMoney(8);
    ASSERT_TRUE(service.Save(&state).Success());
    EXPECT_FALSE(PathExists(service.TemporaryPath()));
    EXPECT_EQ(service.Load().Data()->money, 8);
}

TEST_F(SaveServiceTest, BackupAloneIsLoadedAndLeftUntouchedByTheNextSave) {
    ::mkdir(directory.c_str(), 0755);
    WriteAll(service.BackupPath(), "{\"money\": 42}");
    EXPECT_TRUE(service.HasAnySave());
    auto loaded = service.Load();
    ASSERT_TRUE(loaded.Success());
    EXPECT_TRUE(loaded.LoadedFromBackup());
    EXPECT_EQ(loaded.Data()->money, 42);

    // There is no main file to rotate, so the backup must keep its 42. Its one-line text differs
    // from what the writer produces, so the byte comparison would also notice a rewrite with the
    // same value.
    GameState state = StateWithMoney(43);
    ASSERT_TRUE(service.Save(&state).Success());
    EXPECT_EQ(Backup(), "{\"money\": 42}");
    EXPECT_EQ(service.Load().Data()->money, 43);
}

TEST_F(SaveServiceTest, ReadsByNameWithDefaultsMigrationAndNormalisation) {
    struct Case {
        const char* name;
        std::string text;
        GameState expected;
    };
    GameState defaults;
    // 123456 is capped to 9999. From a, b, a, "" and null, the empty and null entries are dropped
    // and the first of the two a's goes, which leaves b, a.
    GameState capped;
    capped.money = 9999;
    capped.flags = {"b", "a"};
    // A null value inside a relation gives 0 and keeps the guest, while a null in place of a whole
    // relation is dropped, as the case before it expects.
    GameState withGuest;
    withGuest.relations = {{"g", 0}};
    GameState reordered;
    reordered.money = 5;
    reordered.currentNodeId = "中文节点";
    const Case cases[] = {
        {"absent keys take a new state's defaults (sanity 100)", "{}", defaults},
        {"version 0 migrates to 1", R"({"schemaVersion": 0})", defaults},
        {"negative version migrates to 1", R"({"schemaVersion": -4})", defaults},
        {"values are normalised", R"({"money": 123456, "flags": ["a", "b", "a", "", null]})", capped},
        {"byte-order mark, any key order, unknown keys, escapes",
         "\xEF\xBB\xBF { \"extra\": {\"x\": [1, 2]}, \"currentNodeId\": \"\\u4e2d\\u6587\\u8282\\u70b9\","
         " \"money\": 5 }",
         reordered},
        {"nulls keep the defaults", R"({"currentNodeId": null, "flags": null, "relations": [null]})",
         defaults},
        {"null integers keep the defaults", R"({"schemaVersion": null, "money": null, "sanity": null,
          "relations": [{"guestId": "g", "value": null}]})",
         withGuest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory holds no backup, so a main file that is wrongly refused makes the load
        // fail instead of being hidden by the fallback.
        TemporaryDirectory dir;
        SaveService local(dir.Path(), Engine::DiskFileSystem());
        WriteAll(local.SavePath(), c.text);
        auto loaded = local.Load();
        ASSERT_TRUE(loaded.Success()) << loaded.Error();
        EXPECT_FALSE(loaded.LoadedFromBackup());
        EXPECT_EQ(*loaded.Data(), c.expected);
    }
}

// Every kind of bad main file falls back to a good backup, with the main file's error
// kept for the joined failure text when the backup is bad too.
TEST_F(SaveServiceTest, BadMainFilesFallBackToTheBackup) {
    struct Case {
        const char* name;
        std::string text;  // written as the main file; "<dir>" makes it a directory
        std::string error; // expected main error, or a part of it
        bool exact;
    };
    // Where exact is false the given text need only occur in the error, as with the JSON library's
    // own parse messages. In the nesting case the object is level 1 and the first [ stands in
    // column 11 as level 2, so the 64th [, in column 74, is level 65 and the first past the limit.
    // The huge file is valid JSON padded with spaces, so its size is the one reason to refuse it.
    const Case cases[] = {
        {"0-byte file", "", "JSON 未生成有效状态", true},
        {"white space only", " \n\t ", "JSON 未生成有效状态", true},
        {"JSON null", "null", "JSON 未生成有效状态", true},
        {"newer version", R"({"schemaVersion": 2, "money": 1})", "存档版本 2 高于当前支持版本 1", true},
        {"invalid JSON", "{\"money\": 1", "parse error", false},
        {"cut short", "{\n  \"schemaVersion\": 1,\n  \"currentNight\": ", "parse error", false},
        {"invalid UTF-8", "{\"currentNodeId\": \"\xC3\x28\"}", "UTF-8", false},
        {"array at the top", "[1, 2]", "expected a JSON object, found array", true},
        {"string for an integer", R"({"money": "100"})", "\"money\": expected an integer, found string",
         true},
        {"fraction for an integer", R"({"money": 1.5})", "\"money\": expected an integer, found number 1.5",
         true},
        {"integer beyond 32 bits", R"({"money": 4294967296})",
         "\"money\": expected a 32-bit integer, found number 4294967296", true},
        {"number for a string", R"({"currentNodeId": 5})", "\"currentNodeId\": expected a string", false},
        {"object for a list", R"({"flags": {"a": 1}})", "\"flags\": expected an array of strings", false},
        {"number in a list", R"({"equipment": ["camera", 3]})", "\"equipment[]\": expected a string", false},
        {"relation of the wrong shape", R"({"relations": [["g", 1]]})", "\"relations[]\": expected an object",
         false},
        {"relation value as text", R"({"relations": [{"guestId": "g", "value": "1"}]})",
         "\"relations[].value\": expected an integer", false},
        {"nesting past 64", "{\"flags\": " + std::string(200, '[') + std::string(200, ']') + "}",
         "第 1 行第 74 列：嵌套超过 64 层。", true},
        {"huge file", "{\"flags\": [" + std::string(SaveService::MaxFileBytes, ' ') + "]}", "File too large",
         false},
        {"directory", "<dir>", "文件不存在", true},
        {"FIFO", "<fifo>", "文件不存在", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef __EMSCRIPTEN__
        if (c.text == "<fifo>")
            continue; // the wasm build's file layer makes a FIFO a plain file
#endif
        TemporaryDirectory dir;
        SaveService local(dir.Path(), Engine::DiskFileSystem());
        if (c.text == "<dir>")
            ::mkdir(local.SavePath().c_str(), 0755);
        else if (c.text == "<fifo>")
            ::mkfifo(local.SavePath().c_str(), 0644); // reading it would block forever
        else
            WriteAll(local.SavePath(), c.text);

        WriteAll(local.BackupPath(), R"({"money": 77})");
        auto loaded = local.Load();
        ASSERT_TRUE(loaded.Success()) << loaded.Error();
        EXPECT_TRUE(loaded.LoadedFromBackup());
        EXPECT_EQ(loaded.Data()->money, 77);

        // Emptying the backup makes the second load fail, and the joined failure text then shows
        // why the main file was refused. The backup's own part is always the empty-file message,
        // so it can be cut off as a fixed suffix.
        WriteAll(local.BackupPath(), "");
        auto failed = local.Load();
        ASSERT_FALSE(failed.Success());
        EXPECT_FALSE(failed.Data());
        const std::string prefix = "主存档不可用：";
        const std::string suffix = "；备份不可用：JSON 未生成有效状态";
        ASSERT_EQ(failed.Error().rfind(prefix, 0), 0u) << failed.Error();
        // Has to be an ASSERT: with a shorter text the unsigned subtractions below would wrap and
        // substr would throw instead of giving a readable failure.
        ASSERT_GE(failed.Error().size(), prefix.size() + suffix.size());
        EXPECT_EQ(failed.Error().substr(failed.Error().size() - suffix.size()), suffix) << failed.Error();
        const std::string mainError =
            failed.Error().substr(prefix.size(), failed.Error().size() - prefix.size() - suffix.size());
        if (c.exact) {
            EXPECT_EQ(mainError, c.error);
        } else {
            EXPECT_NE(mainError.find(c.error), std::string::npos) << mainError;
        }
    }
}

TEST_F(SaveServiceTest, ADirectoryInPlaceOfTheMainFileFailsTheSaveAndKeepsTheBackup) {
    ::mkdir(directory.c_str(), 0755);
    ::mkdir(service.SavePath().c_str(), 0755);
    // Checked before the backup is written, since a backup alone already makes HasAnySave true. A
    // directory under the save's name does not count as a save.
    EXPECT_FALSE(service.HasAnySave());
    WriteAll(service.BackupPath(), R"({"money": 9})");
    GameState state = StateWithMoney(10);
    auto result = service.Save(&state);
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.Error(), "存档写入失败：replace " + service.SavePath() + ": Is a directory");
    EXPECT_EQ(Backup(), R"({"money": 9})");
    // A save that fails at the last step, with its text already written, still has to clear away
    // its temporary file.
    EXPECT_FALSE(PathExists(service.TemporaryPath()));
}

TEST_F(SaveServiceTest, UnwritableTextIsASaveFailure) {
    GameState state;
    // The byte FF occurs in no valid UTF-8 text. The JSON library refuses such a string, and the
    // caller must get that as a failed result, with no file created.
    state.currentNodeId = "\xFF";
    auto result = service.Save(&state);
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.Error().rfind("存档写入失败：", 0), 0u);
    EXPECT_NE(result.Error().find("UTF-8"), std::string::npos) << result.Error();
    EXPECT_FALSE(PathExists(service.SavePath()));
}

// A save file that does not load is never overwritten: before a save would replace it, it
// moves to a name of its own, byte for byte, and an unreadable main file never becomes the
// backup.
TEST_F(SaveServiceTest, UnreadableMainFilesAreSetAsideAndNeverBecomeTheBackup) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"newer version", R"({"schemaVersion": 2, "money": 50})"},
        {"cut short", "{\n  \"schemaVersion\": 1,\n  \"money\": 4"},
        {"not JSON", "\x89PNG garbage"},
        {"over the size limit", "{\"flags\": [" + std::string(SaveService::MaxFileBytes, ' ') + "]}"},
    };
    for (const auto& c : cases) {
        // Both rounds guard the backup. Without one there must still be none after the save, since
        // the damaged main file is not rotated; with one, its money 77 must survive although a
        // normal save would have replaced it.
        for (bool goodBackup : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (goodBackup ? ", good backup" : ", no backup"));
            TemporaryDirectory dir;
            SaveService local(dir.Path(), Engine::DiskFileSystem());
            WriteAll(local.SavePath(), c.text);
            if (goodBackup)
                WriteAll(local.BackupPath(), R"({"money": 77})");

            GameState state = StateWithMoney(5);
            const auto result = local.Save(&state);
            ASSERT_TRUE(result.Success()) << result.Error();
            const auto damaged = DamagedFiles(dir.Path());
            ASSERT_EQ(damaged.size(), 1u);
            // SetAside gives bare file names, not paths, so it can be compared with the directory
            // listing directly.
            EXPECT_EQ(result.SetAside(), damaged);
            EXPECT_TRUE(damaged[0].ends_with(".json")) << damaged[0];
            EXPECT_EQ(ReadAll(dir / damaged[0]), c.text);
            EXPECT_EQ(local.Load().Data()->money, 5);
            if (goodBackup)
                EXPECT_EQ(ReadAll(local.BackupPath()), R"({"money": 77})");
            else
                EXPECT_FALSE(PathExists(local.BackupPath()));

            // The next save rotates the new main file as usual and leaves the kept file alone.
            const std::string firstBytes = ReadAll(local.SavePath());
            GameState next = StateWithMoney(6);
            const auto again = local.Save(&next);
            ASSERT_TRUE(again.Success()) << again.Error();
            EXPECT_TRUE(again.SetAside().empty());
            EXPECT_EQ(ReadAll(local.BackupPath()), firstBytes);
            EXPECT_EQ(DamagedFiles(dir.Path()), damaged);
        }
    }
}

TEST_F(SaveServiceTest, AnUnreadableBackupIsSetAsideBeforeTheRotationWouldOverwriteIt) {
    GameState first = StateWithMoney(1);
    ASSERT_TRUE(service.Save(&first).Success());
    const std::string mainBytes = Main();
    // Version 3 is above the supported 1, so this well-formed JSON still counts as unreadable. The
    // rotation goes ahead once the file has been moved away: the backup then holds the first
    // save's bytes.
    WriteAll(service.BackupPath(), R"({"schemaVersion": 3})");
    GameState second = StateWithMoney(2);
    const auto result = service.Save(&second);
    ASSERT_TRUE(result.Success()) << result.Error();
    ASSERT_EQ(result.SetAside().size(), 1u);
    EXPECT_EQ(ReadAll(directory + "/" + result.SetAside()[0]), R"({"schemaVersion": 3})");
    EXPECT_EQ(Backup(), mainBytes);
}

TEST_F(SaveServiceTest, SetAsideNamesNeverCollide) {
    ::mkdir(directory.c_str(), 0755);
    std::vector<std::string> names;
    // The saves follow each other at once, so a name made from a coarse time alone would repeat
    // and one kept file would replace another. The number in each text shows that each name still
    // leads to its own file.
    for (int i = 0; i < 3; ++i) {
        WriteAll(service.SavePath(), "broken " + std::to_string(i));
        GameState state = StateWithMoney(i);
        const auto result = service.Save(&state);
        ASSERT_TRUE(result.Success()) << result.Error();
        ASSERT_EQ(result.SetAside().size(), 1u);
        names.push_back(result.SetAside()[0]);
    }
    EXPECT_EQ(DamagedFiles(directory).size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadAll(directory + "/" + names[i]), "broken " + std::to_string(i));
}

// The reader refuses files over MaxFileBytes, so the writer never writes one.
TEST_F(SaveServiceTest, AStateTooLargeToReadBackFailsAndKeepsTheSave) {
    GameState small = StateWithMoney(1);
    ASSERT_TRUE(service.Save(&small).Success());
    const std::string before = Main();
    // The limit has to hold for the text as written, not for a compact estimate. The 200000 keys
    // are about 2.89 million bytes; compact JSON adds 3 bytes to each, but the pretty form adds 8
    // (four spaces, two quotes, a comma and a newline), which gives about 4.49 million against a
    // limit of 4194304.
    GameState huge;
    // About 3.4 MB as compact JSON, more than 4 MiB pretty-printed.
    for (int i = 0; i < 200000; ++i)
        huge.executedActions.PushBack("node:N05_" + std::to_string(i));
    const auto result = service.Save(&huge);
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.Problem(), SaveProblem::TooLarge);
    EXPECT_EQ(result.Error().rfind("存档写入失败：the save would be ", 0), 0u) << result.Error();
    EXPECT_EQ(Main(), before);
    EXPECT_FALSE(PathExists(service.TemporaryPath()));
}

// Nothing planted in the save folder redirects a write or gets replaced: a link at the
// temporary name is removed without following it; a link, directory or FIFO at a save
// file's name stops the save (which says why) and is left as it is.
TEST_F(SaveServiceTest, PlantedLinksAndNonFilesAreNeverWrittenThrough) {
    TemporaryDirectory outside;
    const std::string target = outside / "victim.txt";
    WriteAll(target, "precious");
    ::mkdir(directory.c_str(), 0755);
    // An ordinary open for writing would follow this link and put the save's text into victim.txt.
    // The bytes of that file are therefore what the test watches.
    ASSERT_EQ(::symlink(target.c_str(), service.TemporaryPath().c_str()), 0);
    GameState state = StateWithMoney(4);
    ASSERT_TRUE(service.Save(&state).Success());
    EXPECT_EQ(ReadAll(target), "precious");
    EXPECT_EQ(service.Load().Data()->money, 4);

    for (const std::string& name : {service.SavePath(), service.BackupPath()}) {
        SCOPED_TRACE(name);
        TemporaryDirectory dir;
        SaveService local(dir.Path(), Engine::DiskFileSystem());
        // The names in the loop belong to the fixture's directory and merely choose between main
        // and backup; the link is planted under the matching name in a directory of its own.
        const std::string path = name == service.SavePath() ? local.SavePath() : local.BackupPath();
        // One save makes a main file but no backup. The unlink below thus removes a file in the
        // first round and finds nothing in the second, and in both the name is free for the link.
        GameState first = StateWithMoney(1);
        ASSERT_TRUE(local.Save(&first).Success());
        ::unlink(path.c_str());
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        // In the first round this reads through the link and gives the victim's text; in the
        // second it gives the first save. Either way the bytes must be the same after the refused
        // save.
        const std::string mainBefore = ReadAll(local.SavePath());
        GameState next = StateWithMoney(2);
        const auto result = local.Save(&next);
        EXPECT_FALSE(result.Success());
        EXPECT_EQ(result.Problem(), SaveProblem::InTheWay);
        EXPECT_NE(result.Error().find("a symbolic link, not a regular file"), std::string::npos)
            << result.Error();
        EXPECT_EQ(ReadAll(target), "precious");
        EXPECT_EQ(ReadAll(local.SavePath()), mainBefore);
        // is_symlink looks at the link itself, where a plain existence check would follow it. With
        // an error code it returns false for a missing file instead of throwing, so the
        // expectation fails cleanly.
        std::error_code ignored;
        EXPECT_TRUE(std::filesystem::is_symlink(path, ignored));
        EXPECT_FALSE(PathExists(local.TemporaryPath()));
    }

#ifndef __EMSCRIPTEN__ // the wasm build's file layer makes a FIFO a plain file
    // Opening a FIFO for reading blocks until someone opens it for writing, which nobody does
    // here. A save that tried a blocking open before looking at the file's type would hang the
    // test.
    TemporaryDirectory dir;
    SaveService local(dir.Path(), Engine::DiskFileSystem());
    ::mkfifo(local.SavePath().c_str(), 0644);
    GameState next = StateWithMoney(2);
    const auto result = local.Save(&next);
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.Problem(), SaveProblem::InTheWay);
    EXPECT_EQ(result.Error(),
              "存档写入失败：replace " + local.SavePath() + ": it is a FIFO, not a regular file");
#endif
}

// The fault-injection tests run a save over an existing main file and backup.
class SaveServiceFaultTest : public ::testing::Test {
protected:
    // Shared with the service in each slot, so a test can arm faults and read the recorded calls
    // after that service has been built.
    std::shared_ptr<FaultInjectingFileSystem> fs = std::make_shared<FaultInjectingFileSystem>();

    // A directory holding two earlier saves (money 1 in the backup, 2 in the main file),
    // and a service over it that goes through the fault-injecting file system.
    struct Slot {
        // The two earlier saves go through a separate service on the plain disk, so they are
        // neither recorded nor hit by faults. It also means that the service under test did not
        // write these files and has to read and check them on its first save.
        explicit Slot(std::shared_ptr<FaultInjectingFileSystem> fs)
            : service(root / "SaveData", std::move(fs)) {
            SaveService plain(root / "SaveData", Engine::DiskFileSystem());
            GameState older = StateWithMoney(1), old = StateWithMoney(2);
            EXPECT_TRUE(plain.Save(&older).Success());
            EXPECT_TRUE(plain.Save(&old).Success());
            mainBefore = ReadAll(plain.SavePath());
            backupBefore = ReadAll(plain.BackupPath());
        }

        // root has to stay before service: the constructor's initialiser uses it to form the
        // service's directory.
        TemporaryDirectory root;
        SaveService service;
        std::string mainBefore;
        std::string backupBefore;
    };

    // The Reset follows the construction, so index 0 is the first call of whatever the test does
    // next. It also drops faults armed earlier; slots of one test share fs, so making a second
    // slot disarms what was set for the first.
    std::unique_ptr<Slot> MakeSlot() {
        auto slot = std::make_unique<Slot>(fs);
        fs->Reset();
        return slot;
    }

    // Where the save is complete, at the close of its directory sync: the calls after it
    // only note what the save left.
    static std::size_t CompleteAfter(const std::vector<Engine::FileCallRecord>& calls) {
        // The last matching close wins, because the directory may be opened and closed more than
        // once. With no match the result is calls.size(), one past the last index.
        std::size_t closed = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].call == FileCall::Close && calls[i].path.ends_with("/SaveData"))
                closed = i;
        }
        return closed;
    }

    // Calls of an undisturbed save, and the index of the exchange among them.
    std::vector<Engine::FileCallRecord> ProtocolCalls() {
        // The indexes can be used on another slot because each starts from the same two saves. The
        // full paths cannot, as each slot has its own root, so tests compare just the endings of
        // paths.
        auto slot = MakeSlot();
        GameState state = StateWithMoney(3);
        EXPECT_TRUE(slot->service.Save(&state).Success());
        auto calls = fs->Calls();
        fs->Reset();
        return calls;
    }
};

TEST_F(SaveServiceFaultTest, EveryFailingCallBeforeTheSwapLeavesBothFilesAsTheyWere) {
    const auto calls = ProtocolCalls();
    std::size_t swapIndex = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].call == FileCall::RenameExchange)
            swapIndex = i;
    }
    ASSERT_LT(swapIndex, calls.size()) << "the save did not exchange names";
    // A refused exchange means that the recorded calls after it are those of the copying path, to
    // which the index rules below do not apply.
    if (calls[swapIndex].result != 0)
        GTEST_SKIP() << "this file system cannot exchange names (no renameat2 in the wasm build); every save "
                        "copies the backup instead";

    // Each pair of error code and call index starts from a new slot, so that one round's damage
    // cannot reach the next and the save repeats the recorded calls up to the one that fails.
    for (int errorCode : {EIO, ENOSPC, EACCES}) {
        for (std::size_t index = 0; index < calls.size(); ++index) {
            // Closing a save file after reading it to check it has nothing left to lose.
            if (calls[index].call == FileCall::Close && (calls[index].path.ends_with("/save.json") ||
                                                         calls[index].path.ends_with("/save.backup.json")))
                continue;
            const std::string call = Engine::FileCallName(calls[index].call);
            SCOPED_TRACE(call + " (call " + std::to_string(index) + ") fails with " +
                         std::to_string(errorCode));
            auto slot = MakeSlot();
            fs->FailCall(index, errorCode);
            GameState state = StateWithMoney(3);
            auto result = slot->service.Save(&state);
            EXPECT_FALSE(PathExists(slot->service.TemporaryPath()));
            auto loaded = SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load();
            ASSERT_TRUE(loaded.Success());
            EXPECT_FALSE(loaded.LoadedFromBackup());

            if (index > CompleteAfter(calls)) {
                // Only what the save left is looked at now; a failure there costs the next
                // save a read, never this one.
                ASSERT_EQ(calls[index].call, FileCall::Stat);
                EXPECT_TRUE(result.Success()) << result.Error();
                EXPECT_EQ(loaded.Data()->money, 3);
                continue;
            }
            // Of the three codes EIO alone leads to the copying path at this call. ENOSPC and
            // EACCES at the exchange fail the save and are checked further down, where both files
            // must be unchanged.
            if (index == swapIndex && errorCode == EIO) {
                // An I/O error of the exchange falls back to copying; the save succeeds.
                EXPECT_TRUE(result.Success()) << result.Error();
                EXPECT_EQ(ReadAll(slot->service.BackupPath()), slot->mainBefore);
                EXPECT_EQ(loaded.Data()->money, 3);
                continue;
            }
            // FailCall spoils this one call, so the second try goes through. A move that keeps
            // failing ends differently, with a warning and an older backup, and has its own test.
            if (index == swapIndex + 1) {
                // The new save is in place; moving the previous one over the backup is tried
                // again, and a passing fault does not fail the save.
                ASSERT_EQ(calls[index].call, FileCall::Rename);
                EXPECT_TRUE(result.Success()) << result.Error();
                EXPECT_EQ(ReadAll(slot->service.BackupPath()), slot->mainBefore);
                EXPECT_EQ(loaded.Data()->money, 3);
                continue;
            }
            // What gets this far must have failed. Up to and including the exchange, both names
            // still hold their old files. After it, until the close of the directory sync, a
            // failed result goes together with a new save already in place, so failure does not
            // mean that the old save is still the main file.
            ASSERT_FALSE(result.Success());
            EXPECT_EQ(result.Error().rfind("存档写入失败：" + call + " ", 0), 0u) << result.Error();
            EXPECT_NE(result.Error().find(std::generic_category().message(errorCode)), std::string::npos);
            if (index <= swapIndex) {
                EXPECT_EQ(ReadAll(slot->service.SavePath()), slot->mainBefore);
                EXPECT_EQ(ReadAll(slot->service.BackupPath()), slot->backupBefore);
            } else {
                // After the swap the new save is in place; the backup is the previous or
                // an older save, never newer than the main file.
                EXPECT_EQ(loaded.Data()->money, 3);
                const std::string backup = ReadAll(slot->service.BackupPath());
                EXPECT_TRUE(backup == slot->mainBefore || backup == slot->backupBefore);
            }
        }
    }
}

TEST_F(SaveServiceFaultTest, UnsupportedExchangeUsesTheFallback) {
    // renameat2 gives EINVAL when the file system does not know the exchange flag and ENOSYS when
    // the kernel lacks the call. None of these codes may reach the player as a failed save.
    for (int errorCode : {EINVAL, ENOSYS, EOPNOTSUPP}) {
        SCOPED_TRACE(errorCode);
        auto slot = MakeSlot();
        fs->FailEvery(FileCall::RenameExchange, errorCode);
        GameState state = StateWithMoney(3);
        auto result = slot->service.Save(&state);
        ASSERT_TRUE(result.Success()) << result.Error();
        EXPECT_EQ(ReadAll(slot->service.BackupPath()), slot->mainBefore);
        EXPECT_EQ(SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load().Data()->money, 3);
        EXPECT_FALSE(PathExists(slot->service.TemporaryPath()));
    }
}

TEST_F(SaveServiceFaultTest, AFailingFallbackReportsAndLeavesAWholeMainFile) {
    // The copying path makes other calls than the exchange, so its own sequence is recorded first;
    // indexes from ProtocolCalls would point at the wrong calls.
    std::vector<Engine::FileCallRecord> calls;
    {
        auto slot = MakeSlot();
        fs->FailEvery(FileCall::RenameExchange, EINVAL);
        GameState state = StateWithMoney(3);
        ASSERT_TRUE(slot->service.Save(&state).Success());
        calls = fs->Calls();
    }
    // The calls before the exchange are the same whether or not it works, so the loop below starts
    // just after it. The search relies on the recorded save having tried the exchange.
    std::size_t exchange = 0;
    while (calls[exchange].call != FileCall::RenameExchange)
        ++exchange;
    for (std::size_t index = exchange + 1; index <= CompleteAfter(calls); ++index) {
        // Closing the main file after reading it has nothing left to lose; its error is ignored.
        if (calls[index].call == FileCall::Close && calls[index].path.ends_with("/save.json"))
            continue;
        SCOPED_TRACE(std::string(Engine::FileCallName(calls[index].call)) + " " + calls[index].path);
        auto slot = MakeSlot();
        fs->FailEvery(FileCall::RenameExchange, EINVAL);
        // The exchange is failed here as it was during the recording, so this index still names
        // the same call when the second fault is added.
        fs->FailCall(index, ENOSPC);
        GameState state = StateWithMoney(3);
        auto result = slot->service.Save(&state);
        EXPECT_FALSE(result.Success());
        EXPECT_EQ(result.Error().rfind("存档写入失败：", 0), 0u);
        EXPECT_FALSE(PathExists(slot->service.TemporaryPath()));
        // The fallback has a temporary name of its own for the copy that becomes the backup, so a
        // failed save has two leftovers to clear away.
        EXPECT_FALSE(PathExists(slot->service.BackupTemporaryPath()));
        auto loaded = SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load();
        ASSERT_TRUE(loaded.Success());
        EXPECT_FALSE(loaded.LoadedFromBackup()); // the main file is whole, old or new
        const std::string backup = ReadAll(slot->service.BackupPath());
        EXPECT_TRUE(backup == slot->mainBefore || backup == slot->backupBefore) << "backup: " << backup;
    }
}

TEST_F(SaveServiceFaultTest, ACrashBetweenAnyTwoCallsLeavesTheOldOrTheNewSave) {
    const auto calls = ProtocolCalls();
    for (bool exchangeSupported : {true, false}) {
        // Zero stops the save before its first call. The count comes from an undisturbed save, and
        // the copying path may need more calls, hence the margin; a stop beyond the last call is
        // just a save that completes.
        for (std::size_t crashAt = 0; crashAt <= calls.size() + 4; ++crashAt) {
            SCOPED_TRACE("crash after " + std::to_string(crashAt) + " calls, exchange " +
                         (exchangeSupported ? "supported" : "unsupported"));
            auto slot = MakeSlot();
            if (!exchangeSupported)
                fs->FailEvery(FileCall::RenameExchange, EINVAL);
            // The result of the save is dropped on purpose: a process that dies reports nothing,
            // so the files left on disk are all that counts.
            fs->CrashAfter(crashAt);
            GameState state = StateWithMoney(3);
            (void)slot->service.Save(&state);
            fs->Reset();

            SaveService after(slot->service.Directory(), Engine::DiskFileSystem());
            auto loaded = after.Load();
            ASSERT_TRUE(loaded.Success()) << loaded.Error();
            EXPECT_FALSE(loaded.LoadedFromBackup());
            const int mainMoney = loaded.Data()->money;
            EXPECT_TRUE(mainMoney == 2 || mainMoney == 3) << mainMoney;
            // The backup is whole in the fallback too (never a copy cut short), and never
            // newer than main.
            WriteAll(after.SavePath(), "");
            auto fromBackup = after.Load();
            ASSERT_TRUE(fromBackup.Success()) << fromBackup.Error();
            EXPECT_TRUE(fromBackup.LoadedFromBackup());
            // Equal values are allowed: the fallback puts its copy of the main file in the
            // backup's place before the new save takes the main name, so a stop in between leaves
            // 2 in both.
            EXPECT_LE(fromBackup.Data()->money, mainMoney);
            EXPECT_GE(fromBackup.Data()->money, 1);
        }
    }
}

TEST_F(SaveServiceFaultTest, LoadFallsBackWhenTheMainFileCannotBeRead) {
    auto slot = MakeSlot();
    // The leading slash matters: /save.json does not occur in /save.backup.json, so the backup
    // stays readable.
    fs->FailEvery(FileCall::Read, "/save.json", EIO);
    auto loaded = slot->service.Load();
    ASSERT_TRUE(loaded.Success());
    EXPECT_TRUE(loaded.LoadedFromBackup());
    EXPECT_TRUE(loaded.MainReadFailed());
    EXPECT_EQ(loaded.Data()->money, 1);

    // The fault on the main file is still armed, so now neither file can be read and the error
    // names a different call and reason for each.
    fs->FailEvery(FileCall::Open, "/save.backup.json", EACCES);
    auto failed = slot->service.Load();
    // The C library words the errors (glibc: "Input/output error", the wasm build's: "I/O error").
    EXPECT_EQ(failed.Error(), "主存档不可用：read " + slot->service.SavePath() + ": " +
                                  std::generic_category().message(EIO) + "；备份不可用：open " +
                                  slot->service.BackupPath() + ": " +
                                  std::generic_category().message(EACCES));
}

// A read error that passes is read through; one that lasts gives the backup, and the main
// file, which may be newer, is kept under a name no save writes to, so the saves that go on
// from the backup cannot rotate it away.
TEST_F(SaveServiceFaultTest, AMainFileThatCannotBeReadIsNeverLostToTheBackupsLine) {
    {
        auto slot = MakeSlot();
        // One failure fewer than the attempts a load makes, so the last attempt succeeds and the
        // newer save, money 2, is used.
        fs->FailTimes(FileCall::Read, "/save.json", EIO, SaveService::MainReadAttempts - 1);
        const auto loaded = slot->service.Load();
        ASSERT_TRUE(loaded.Success());
        EXPECT_FALSE(loaded.LoadedFromBackup());
        EXPECT_FALSE(loaded.MainReadFailed());
        EXPECT_EQ(loaded.Data()->money, 2);
    }
    auto slot = MakeSlot();
    // Now no attempt succeeds. The load gives money 1 from the backup although the main file on
    // disk holds the newer 2, and MainReadFailed tells the caller so.
    fs->FailEvery(FileCall::Read, "/save.json", EIO);
    const auto loaded = slot->service.Load();
    ASSERT_TRUE(loaded.Success());
    ASSERT_TRUE(loaded.MainReadFailed());
    EXPECT_EQ(loaded.Data()->money, 1);
    // A damaged main file is no read failure: it is set aside by the save that replaces it.
    {
        auto damaged = MakeSlot();
        WriteAll(damaged->service.SavePath(), "{\"money\": ");
        EXPECT_FALSE(damaged->service.Load().MainReadFailed());
    }

    std::string name;
    std::string error;
    ASSERT_TRUE(slot->service.TryKeepMainAside(name, error)) << error;
    EXPECT_TRUE(name.starts_with(SaveService::UnreadFilePrefix)) << name;
    fs->Reset(); // the disk recovers
    // Two saves are enough to push an old main file into the backup and then out of it; the third
    // goes past that, so only the name set aside can still hold the old bytes.
    for (int money : {11, 12, 13}) {
        GameState state = StateWithMoney(money);
        ASSERT_TRUE(slot->service.Save(&state).Success());
    }
    EXPECT_EQ(ReadAll(slot->service.Directory() + "/" + name), slot->mainBefore);
}

// A service does not read again the files its own last save left, while they are those
// very files; a file anyone replaced or rewrote since is read and checked in full, so an
// unreadable one is still set aside and never rotated into the backup.
TEST_F(SaveServiceFaultTest, ASaveReadsOnlyWhatChangedSinceTheLastSaveOfThisService) {
    auto slot = MakeSlot();
    // Counts reads of the two save files alone. The temporary file's name ends differently, so
    // work on it does not count.
    const auto readsOfSaves = [&] {
        int reads = 0;
        for (const auto& call : fs->Calls())
            reads += call.call == FileCall::Read &&
                     (call.path.ends_with("/save.json") || call.path.ends_with("/save.backup.json"));
        return reads;
    };
    GameState state = StateWithMoney(3);
    ASSERT_TRUE(slot->service.Save(&state).Success());
    EXPECT_GT(readsOfSaves(), 0) << "files this service did not write are read";
    fs->Reset();
    state.money = 4;
    ASSERT_TRUE(slot->service.Save(&state).Success());
#ifndef __EMSCRIPTEN__ // no file identity in the page's memory file system: every save reads
    EXPECT_EQ(readsOfSaves(), 0) << "the files the last save left are read again";
#endif
    EXPECT_EQ(SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load().Data()->money, 4);

    // Replaced under another inode, and rewritten in place at the same size.
    const std::string main = slot->service.SavePath();
    // As long as the real save, so a comparison of sizes would not notice the change; the rename
    // brings in a different inode.
    const std::string garbage(ReadAll(main).size(), '#');
    WriteAll(main + ".other", garbage);
    ASSERT_EQ(std::rename((main + ".other").c_str(), main.c_str()), 0);
    state.money = 5;
    auto replaced = slot->service.Save(&state);
    ASSERT_TRUE(replaced.Success()) << replaced.Error();
    ASSERT_EQ(replaced.SetAside().size(), 1u) << "a replaced main file is checked";
    EXPECT_EQ(ReadAll(slot->service.Directory() + "/" + replaced.SetAside()[0]), garbage);
    EXPECT_NE(ReadAll(slot->service.BackupPath()), garbage);

    // The rewrite below keeps both inode and size, which leaves the time stamps to tell the files
    // apart. Without the pause they could equal those noted after the last save.
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // past a coarse clock's tick
    const std::string sameSize(ReadAll(main).size(), '%');
    {
        // Opening with in and out keeps the existing file and does not truncate it, so the inode
        // stays the same. The inner scope closes the stream, which flushes the bytes before the
        // next save looks at the file.
        std::ofstream inPlace(main, std::ios::binary | std::ios::in | std::ios::out);
        inPlace << sameSize;
    }
    state.money = 6;
    auto rewritten = slot->service.Save(&state);
    ASSERT_TRUE(rewritten.Success()) << rewritten.Error();
    ASSERT_EQ(rewritten.SetAside().size(), 1u) << "a main file rewritten in place is checked";
    EXPECT_NE(ReadAll(slot->service.BackupPath()), sameSize);
    EXPECT_EQ(SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load().Data()->money, 6);
}

// Some file systems cannot sync a directory and say so with EINVAL; their entries are
// kept all the same, so the save stands.
TEST_F(SaveServiceFaultTest, ADirectorySyncTheFileSystemDoesNotOfferIsNoFailure) {
    // ENOTSUP and EOPNOTSUPP are one number on Linux but may differ elsewhere, so both are listed.
    for (int errorCode : {EINVAL, ENOTSUP, EOPNOTSUPP}) {
        SCOPED_TRACE(errorCode);
        auto slot = MakeSlot();
        fs->FailEvery(FileCall::Fsync, "/SaveData", errorCode);
        GameState state = StateWithMoney(3);
        const auto result = slot->service.Save(&state);
        ASSERT_TRUE(result.Success()) << result.Error();
        EXPECT_EQ(ReadAll(slot->service.BackupPath()), slot->mainBefore);
        // Makes sure that the save really tried to sync the directory. If it had skipped the sync,
        // the fault would not have been met and the success above would prove nothing.
        bool syncedDirectory = false;
        for (const auto& call : fs->Calls())
            syncedDirectory |= call.call == FileCall::Fsync && call.path.ends_with("/SaveData");
        EXPECT_TRUE(syncedDirectory);
    }
    auto slot = MakeSlot();
    fs->FailEvery(FileCall::Fsync, "/SaveData", EIO);
    GameState state = StateWithMoney(3);
    EXPECT_FALSE(slot->service.Save(&state).Success()) << "a real I/O error still fails";
}

// After the exchange the new state is saved. When the previous main file cannot be moved
// over the backup, it stays under the temporary name, the save reports success with a
// warning, and the next save rotates as usual.
TEST_F(SaveServiceFaultTest, AFailedBackupMoveAfterTheSwapKeepsThePreviousSaveAndReportsSuccess) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "no renameat2 in the wasm build: there is no swap, every save copies the backup";
#endif
    auto slot = MakeSlot();
    // After the exchange the temporary name holds the previous main file, so this hits its move
    // over the backup. The exchange is a different kind of call and still works, and FailEvery
    // also defeats the second try.
    fs->FailEvery(FileCall::Rename, "/save.tmp.json", EACCES);
    GameState state = StateWithMoney(3);
    const auto result = slot->service.Save(&state);
    ASSERT_TRUE(result.Success()) << result.Error();
    EXPECT_NE(result.Warning().find("the backup is older"), std::string::npos) << result.Warning();
    // Three saves are now on disk: money 3 in the main file, 2 under the temporary name and 1 in
    // the backup.
    EXPECT_EQ(SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load().Data()->money, 3);
    EXPECT_EQ(ReadAll(slot->service.TemporaryPath()), slot->mainBefore);
    EXPECT_EQ(ReadAll(slot->service.BackupPath()), slot->backupBefore);

    fs->Reset();
    const std::string thirdBytes = ReadAll(slot->service.SavePath());
    // The next save rotates main and backup only: 4 becomes the main file and 3 the backup. The
    // save with money 2 is no longer under any of the three names.
    GameState next = StateWithMoney(4);
    const auto again = slot->service.Save(&next);
    ASSERT_TRUE(again.Success()) << again.Error();
    EXPECT_TRUE(again.Warning().empty());
    EXPECT_EQ(ReadAll(slot->service.BackupPath()), thirdBytes);
    EXPECT_FALSE(PathExists(slot->service.TemporaryPath()));
}

// Without name exchange the previous main file is copied over the backup; an oversized
// main file (which Load refuses) is set aside by name instead of read, so it cannot block
// the saves after it.
TEST_F(SaveServiceFaultTest, WithoutExchangeAnOversizedMainFileDoesNotBlockSaving) {
    auto slot = MakeSlot();
    // Valid JSON apart from its length, so the size limit is what makes the main file unreadable.
    const std::string oversized = "{\"flags\": [" + std::string(SaveService::MaxFileBytes + 10, ' ') + "]}";
    WriteAll(slot->service.SavePath(), oversized);
    fs->FailEvery(FileCall::RenameExchange, EINVAL);
    // The first save has to move the oversized file away and the second finds a normal main file,
    // so just one file may have been set aside at the end.
    for (int money : {3, 4}) {
        GameState state = StateWithMoney(money);
        const auto result = slot->service.Save(&state);
        ASSERT_TRUE(result.Success()) << result.Error();
        EXPECT_EQ(SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load().Data()->money,
                  money);
    }
    const auto damaged = DamagedFiles(slot->service.Directory());
    ASSERT_EQ(damaged.size(), 1u);
    // The full size shows that the kept file was not cut at the read limit.
    EXPECT_EQ(std::filesystem::file_size(slot->service.Directory() + "/" + damaged[0]), oversized.size());
    EXPECT_EQ(SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load().Data()->money, 4);
}

TEST_F(SaveServiceFaultTest, WithoutHardLinksAnUnreadableMainFileIsMovedAside) {
    auto slot = MakeSlot();
    WriteAll(slot->service.SavePath(), "{ broken");
    // EPERM is what link reports on a file system without hard links. The damaged file must then
    // get its new name another way and still keep its bytes.
    fs->FailEvery(FileCall::Link, EPERM);
    GameState state = StateWithMoney(3);
    const auto result = slot->service.Save(&state);
    ASSERT_TRUE(result.Success()) << result.Error();
    ASSERT_EQ(result.SetAside().size(), 1u);
    EXPECT_EQ(ReadAll(slot->service.Directory() + "/" + result.SetAside()[0]), "{ broken");
    EXPECT_EQ(ReadAll(slot->service.BackupPath()), slot->backupBefore);
    EXPECT_EQ(SaveService(slot->service.Directory(), Engine::DiskFileSystem()).Load().Data()->money, 3);
}

// A failed save says what kind of trouble it met, for the player.
TEST_F(SaveServiceFaultTest, AFailedSaveNamesItsProblem) {
    struct Case {
        FileCall call;
        int error;
        SaveProblem problem;
    };
    // EDQUOT, a used-up quota, counts as a full disk, because the remedy for the player is the
    // same: free some space. An error with no such remedy, like EIO, falls under Other.
    const Case cases[] = {
        {FileCall::Write, ENOSPC, SaveProblem::DiskFull},  {FileCall::Write, EDQUOT, SaveProblem::DiskFull},
        {FileCall::Open, EROFS, SaveProblem::NotWritable}, {FileCall::Open, EACCES, SaveProblem::NotWritable},
        {FileCall::Fsync, EIO, SaveProblem::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Engine::FileCallName(c.call)) + " " + std::to_string(c.error));
        auto slot = MakeSlot();
        // Limited to the temporary file, so the existing saves can still be read and checked and
        // the reported problem comes from writing the new one.
        fs->FailEvery(c.call, "/save.tmp.json", c.error);
        GameState state = StateWithMoney(3);
        const auto result = slot->service.Save(&state);
        EXPECT_FALSE(result.Success());
        EXPECT_EQ(result.Problem(), c.problem);
    }
}

TEST_F(SaveServiceFaultTest, ADirectoryThatCannotBeCreatedIsASaveFailure) {
    TemporaryDirectory root;
    // Neither a nor SaveData exists, so the parent has to be made first and the expected error
    // names a, not the save directory.
    SaveService service(root / "a/SaveData", fs);
    fs->FailEvery(FileCall::MakeDirectory, EACCES);
    GameState state;
    auto result = service.Save(&state);
    EXPECT_FALSE(result.Success());
    EXPECT_EQ(result.Error(), "存档写入失败：mkdir " + (root / "a") + ": Permission denied");
}

} // namespace
} // namespace Quietwick::Systems
