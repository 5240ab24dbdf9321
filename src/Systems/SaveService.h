#pragma once

#include "Base/Result.h"
#include "Core/GameState.h"
#include "Engine/Platform/FileSystem.h"
#include "Engine/Platform/Storage.h"
#include "Systems/StoryMigrations.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quietwick::Systems {

// Why a save failed, in the terms the player is told.
enum class SaveProblem {
    None,
    DiskFull,    // no space left (or over quota)
    NotWritable, // the folder or file refuses writing (read-only, no permission)
    InTheWay,    // a directory, link, FIFO or other non-file holds a save file's name
    TooLarge,    // the state would make a file larger than the reader accepts
    Other,
};

// Outcome of a write. Error is empty on success.
class SaveOperationResult {
public:
    static SaveOperationResult Ok() { return SaveOperationResult(true, {}); }
    static SaveOperationResult Fail(std::string error) {
        return SaveOperationResult(false, std::move(error));
    }

    bool Success() const { return _success; }
    const std::string& Error() const { return _error; }
    // A success with something short of a failure, for the log: the previous save could
    // not become the backup, so the backup is older than it should be. Empty otherwise.
    const std::string& Warning() const { return _warning; }
    // Unreadable save files this save moved out of the way instead of overwriting, by file
    // name ("save.damaged-20250614-031522.json"), also when the save then failed.
    const std::vector<std::string>& SetAside() const { return _setAside; }
    // For a failure: what kind of trouble stopped it.
    SaveProblem Problem() const { return _problem; }

    SaveOperationResult WithWarning(std::string warning) && {
        _warning = std::move(warning);
        return std::move(*this);
    }
    SaveOperationResult WithSetAside(std::vector<std::string> names) && {
        _setAside = std::move(names);
        return std::move(*this);
    }
    SaveOperationResult WithProblem(SaveProblem problem) && {
        _problem = problem;
        return std::move(*this);
    }

private:
    SaveOperationResult(bool success, std::string error) : _success(success), _error(std::move(error)) {}

    bool _success;
    std::string _error;
    std::string _warning;
    std::vector<std::string> _setAside;
    SaveProblem _problem{SaveProblem::None};
};

// Outcome of a read: a migrated, normalised state on success, none on failure.
class SaveLoadResult {
public:
    static SaveLoadResult Ok(Core::GameState data, bool fromBackup) {
        return SaveLoadResult(true, fromBackup, std::move(data), {});
    }
    static SaveLoadResult Fail(std::string error) {
        return SaveLoadResult(false, false, std::nullopt, std::move(error));
    }

    bool Success() const { return _success; }
    bool LoadedFromBackup() const { return _loadedFromBackup; }
    // The state came from the backup because the main file could not be read (the file
    // layer failed, again and again): not damaged, it may hold newer progress. Keep it aside
    // (SaveService::TryKeepMainAside) before a save could rotate it away.
    bool MainReadFailed() const { return _mainReadFailed; }
    const std::optional<Core::GameState>& Data() const { return _data; }
    const std::string& Error() const { return _error; }
    // What the story migrations changed in the loaded state (nothing without migrations).
    const StoryMigrationReport& StoryMigration() const { return _storyMigration; }

    SaveLoadResult WithStoryMigration(StoryMigrationReport report) && {
        _storyMigration = std::move(report);
        return std::move(*this);
    }

    SaveLoadResult WithMainReadFailed() && {
        _mainReadFailed = true;
        return std::move(*this);
    }

private:
    SaveLoadResult(bool success, bool fromBackup, std::optional<Core::GameState> data, std::string error)
        : _success(success), _loadedFromBackup(fromBackup), _data(std::move(data)), _error(std::move(error)) {
    }

    bool _success;
    bool _loadedFromBackup;
    bool _mainReadFailed{false};
    std::optional<Core::GameState> _data;
    std::string _error;
    StoryMigrationReport _storyMigration;
};

// The single save slot: "save.json", its backup "save.backup.json" (the previous save,
// byte for byte) and "save.tmp.json", through which every write passes. A save is
// durable when it reports success, and at no instant, crash or power cut included, is
// "save.json" absent (once written), partial, or older than the backup.
//
// Nothing the service cannot read is ever overwritten: a save file that does not load
// (damaged, cut short, too large, from a newer version) is set aside under a name of its
// own, "save.damaged-<time>.json", before a save would replace it, so an unreadable main
// file never becomes the backup. A save file that is not a plain file (a directory,
// symbolic link, FIFO) is left alone, and saving fails until it is gone.
//
// The service remembers which files its own last save left (see _writtenMain), so that a
// save at every step does not re-read and parse two files it wrote itself.
class SaveService {
public:
    static constexpr const char* SaveFileName = "save.json";
    static constexpr const char* BackupFileName = "save.backup.json";
    static constexpr const char* TemporaryFileName = "save.tmp.json";
    // Where names cannot be exchanged, the previous save is copied here, then renamed over
    // the backup, so that the backup is never a file being written.
    static constexpr const char* BackupTemporaryFileName = "save.backup.tmp.json";
    static constexpr const char* DirectoryName = "SaveData";
    static constexpr const char* DamagedFilePrefix = "save.damaged-";
    static constexpr const char* BeforeUpdatePrefix = "save.before-update-";
    static constexpr const char* BeforeImportPrefix = "save.before-import-";
    static constexpr const char* UnreadFilePrefix = "save.unread-";
    // How often Load reads a main file the file layer fails on before it takes the backup.
    static constexpr int MainReadAttempts = 4;
    // Larger files are refused unread, and no larger one is written; a real save is a few
    // kilobytes.
    static constexpr std::size_t MaxFileBytes = 4 << 20;

    // The platform's data directory joined with "SaveData", over its file system. Without a
    // data directory every Save fails and every Load finds nothing.
    explicit SaveService(Engine::IStorage& storage);
    // A blank directory throws Base::ArgumentError ("directory"). Creates nothing on disk.
    SaveService(std::string_view directory, std::shared_ptr<Engine::IFileSystem> fileSystem);

    const std::string& Directory() const { return _directory; }
    std::string SavePath() const { return Join(SaveFileName); }
    std::string BackupPath() const { return Join(BackupFileName); }
    std::string TemporaryPath() const { return Join(TemporaryFileName); }
    std::string BackupTemporaryPath() const { return Join(BackupTemporaryFileName); }

    // "save.json" or "save.backup.json" exists as a file; the temporary file does not count.
    bool HasAnySave() const;

    // Normalises *state in place (schemaVersion set to the current one) and writes it.
    // nullptr fails with "不能保存空状态。" without touching the disk.
    SaveOperationResult Save(Core::GameState* state);

    // The main file, else the backup. Never writes. A main file the file layer fails to read
    // is tried a few times before the backup is (a passing I/O error must not lose a step).
    // With story migrations, the state is led to their story version in memory; the next
    // Save writes it.
    SaveLoadResult Load() const;
    // The backup alone, as Load reads it: for a main save whose night cannot be started.
    SaveLoadResult LoadBackup() const;

    // The migrations Load applies. None: states load with the story version they carry.
    void SetStoryMigrations(std::shared_ptr<const StoryMigrations> migrations) {
        _storyMigrations = std::move(migrations);
    }

    // Keeps the file a load read, as it was, under "save.before-update-<time>.json", for a
    // state the game changed on loading (a story update): the next saves replace the file.
    // Never overwrites anything; kept names the file on success.
    Base::Result<std::string> KeepLoadedFile(const SaveLoadResult& loaded);
    bool TryKeepLoadedFile(const SaveLoadResult& loaded, std::string& kept, std::string& error);

    // Copies the main file (else the backup) to "save.before-import-<time>.json" before an
    // imported save replaces it, so the progress it held can be recovered. No save on disk:
    // true with kept empty. Never overwrites anything.
    Base::Result<std::string> KeepBeforeImport();
    bool TryKeepBeforeImport(std::string& kept, std::string& error);

    // Moves the main file to a name of its own, "save.unread-<time>.json", that no save ever
    // writes to, for a main file Load could not read: whatever it holds survives the saves
    // that follow (the next one finds no main file and leaves the backup as it is). Nothing
    // is read, so a file the disk cannot read moves all the same. The name goes to name.
    Base::Result<std::string> KeepMainAside();
    bool TryKeepMainAside(std::string& name, std::string& error);

    // The text of one save file read as Load reads it: checked, migrated and normalised.
    static Base::Result<Core::GameState> ReadState(std::string_view text);
    static bool TryReadState(std::string_view text, std::optional<Core::GameState>& data, std::string& error);

private:
    // What a save file's name holds, as a save sees it before replacing anything.
    enum class FileCheck { Missing, InTheWay, Readable, Unreadable, Failed };
    struct WriteOutcome;

    std::string Join(const char* name) const;
    Base::Result<void> Write(Core::GameState& state, WriteOutcome& outcome);
    Base::Result<void> Replace(WriteOutcome& outcome);
    Base::Result<void> ReplaceWithFallback();
    Base::Result<void> SetAside(const std::string& path, bool keepName, WriteOutcome& outcome);
    // The name the file was given.
    Base::Result<std::string> LinkAside(const std::string& path, const char* prefix, bool keepName);
    void TryDeleteTemporaryFile();
    Base::Result<std::string> CopyAside(const std::string& source, const char* prefix);

    // Failed: the file layer could not tell (the file may be fine); Unreadable: it was read
    // and does not load. error says why for every result but Missing and Readable.
    // A file that is still the one `known` describes counts as Readable unread; data then
    // stays empty.
    static FileCheck CheckFile(Engine::IFileSystem& fileSystem, const std::string& path,
                               std::optional<Core::GameState>& data, Base::Error& error,
                               const std::optional<Engine::FileStatus>& known = std::nullopt);
    void RememberWrittenFiles();
    static bool TryLoadFile(Engine::IFileSystem& fileSystem, const std::string& path,
                            std::optional<Core::GameState>& data, std::string& error);
    static void Migrate(Core::GameState& data);
    SaveLoadResult Migrated(Core::GameState data, bool fromBackup) const;

    std::string _directory; // absolute; empty only without a data directory
    std::shared_ptr<Engine::IFileSystem> _fileSystem;
    std::shared_ptr<const StoryMigrations> _storyMigrations;
    // The main file and backup as this service's last successful save left them, both known
    // to load: while a file is still that very file (same device, inode, size and times),
    // the next save need not read it again to know it is safe to rotate. Anything else (a
    // file changed, replaced or touched by anyone) is read and checked in full.
    std::optional<Engine::FileStatus> _writtenMain;
    std::optional<Engine::FileStatus> _writtenBackup;
};

} // namespace Quietwick::Systems
