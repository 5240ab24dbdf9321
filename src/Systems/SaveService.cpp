#include "Systems/SaveService.h"

#include "Base/ArgumentError.h"
#include "Base/Text.h"
#include "Engine/Storage/FileOperations.h"
#include "Systems/SaveFileFormat.h"

#include <cerrno>
#include <ctime>
#include <filesystem>

namespace Quietwick::Systems {

namespace {

constexpr const char* NoDataDirectory =
    "no per-user data directory (neither HOME nor the account has a home)";

std::string AbsolutePath(std::string_view directory) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(std::filesystem::path(directory), error);
    return (error ? std::filesystem::path(directory) : absolute).lexically_normal().string();
}

bool IsUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

SaveProblem ProblemOf(const Base::Error& error) {
    switch (error.code) {
    case ENOSPC:
    case EDQUOT:
        return SaveProblem::DiskFull;
    case EROFS:
    case EACCES:
    case EPERM:
        return SaveProblem::NotWritable;
    case EISDIR:
    case ELOOP:
    case ENOTDIR:
        return SaveProblem::InTheWay;
    default:
        return SaveProblem::Other;
    }
}

// Local time to the second, for names a player may read: "20250614-031522".
std::string DamagedStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "unknown-time";
    if (::localtime_r(&now, &local) != nullptr)
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

SaveService::SaveService(Engine::IStorage& storage) : _fileSystem(storage.FileSystem()) {
    if (auto dataDirectory = storage.DataDirectory())
        _directory = AbsolutePath((std::filesystem::path(*dataDirectory) / DirectoryName).string());
}

SaveService::SaveService(std::string_view directory, std::shared_ptr<Engine::IFileSystem> fileSystem)
    : _fileSystem(std::move(fileSystem)) {
    if (Base::Text::IsBlank(directory))
        throw Base::ArgumentError("存档目录不能为空。", "directory");
    _directory = AbsolutePath(directory);
}

std::string SaveService::Join(const char* name) const {
    if (_directory.empty())
        return {};
    return (std::filesystem::path(_directory) / name).string();
}

bool SaveService::HasAnySave() const {
    if (_directory.empty())
        return false;
    return Engine::Files::IsFile(*_fileSystem, SavePath()) ||
           Engine::Files::IsFile(*_fileSystem, BackupPath());
}

// What one save did besides writing: for the result it reports.
struct SaveService::WriteOutcome {
    std::string warning;
    std::vector<std::string> setAside;
    SaveProblem problem{SaveProblem::None};
};

SaveOperationResult SaveService::Save(Core::GameState* state) {
    if (state == nullptr)
        return SaveOperationResult::Fail("不能保存空状态。");
    WriteOutcome outcome;
    Base::Result<void> written = Base::Error{NoDataDirectory};
    if (!_directory.empty())
        written = Write(*state, outcome);
    if (written) {
        RememberWrittenFiles();
        return SaveOperationResult::Ok()
            .WithWarning(std::move(outcome.warning))
            .WithSetAside(outcome.setAside);
    }
    // After a failure the files may be anything: the next save reads both again.
    _writtenMain.reset();
    _writtenBackup.reset();
    TryDeleteTemporaryFile();
    if (outcome.problem == SaveProblem::None)
        outcome.problem = ProblemOf(written.Error());
    return SaveOperationResult::Fail("存档写入失败：" + written.Message())
        .WithSetAside(std::move(outcome.setAside))
        .WithProblem(outcome.problem);
}

Base::Result<void> SaveService::Write(Core::GameState& state, WriteOutcome& outcome) {
    auto& files = *_fileSystem;
    // The folder is there at every save but the first: one look instead of one per parent.
    Engine::FileStatus folder;
    if (const int result = files.Stat(_directory, folder); result != 0 && result != ENOENT)
        return Engine::Files::SystemError("stat", _directory, result);
    else if (result != 0 || !folder.isDirectory || folder.isSymbolicLink)
        QW_TRY(Engine::Files::CreateDirectories(files, _directory));

    state.schemaVersion = Core::GameState::CurrentSchemaVersion;
    state.Normalize();
    QW_TRY_ASSIGN(const std::string text, SaveFileFormat::Encode(state));
    // A file Load would refuse is no save: the previous one stays, and the player hears why.
    if (text.size() > MaxFileBytes) {
        outcome.problem = SaveProblem::TooLarge;
        return Base::Error{"the save would be " + std::to_string(text.size()) + " bytes, more than the " +
                           std::to_string(MaxFileBytes) + " a save may hold"};
    }

    // Both files are looked at before anything changes, so that a save that cannot go on
    // stops with both as they were.
    const std::string savePath = SavePath();
    const std::string backupPath = BackupPath();
    std::optional<Core::GameState> unused;
    Base::Error checkError;
    const FileCheck main = CheckFile(files, savePath, unused, checkError, _writtenMain);
    if (main == FileCheck::InTheWay || main == FileCheck::Failed) {
        // Replacing a directory or a link would bury what it holds under the wrong name; and
        // a main file that could not be read may be fine, so it must not be set aside.
        if (main == FileCheck::InTheWay)
            outcome.problem = SaveProblem::InTheWay;
        return checkError;
    }
    const FileCheck backup = CheckFile(files, backupPath, unused, checkError, _writtenBackup);
    if (backup == FileCheck::InTheWay || backup == FileCheck::Failed) {
        if (backup == FileCheck::InTheWay)
            outcome.problem = SaveProblem::InTheWay;
        return checkError;
    }

    const std::string temporaryPath = TemporaryPath();
    QW_TRY(Engine::Files::WriteNewFileSynced(files, temporaryPath, text));

    if (backup == FileCheck::Unreadable)
        QW_TRY(SetAside(backupPath, false, outcome));
    if (main == FileCheck::Readable) {
        QW_TRY(Replace(outcome));
    } else {
        // No main file, or one that does not load: the new text takes its name and the backup
        // stays as it is. A bad main file keeps its contents under a name of its own.
        if (main == FileCheck::Unreadable)
            QW_TRY(SetAside(savePath, true, outcome));
        if (int result = files.Rename(temporaryPath, savePath); result != 0)
            return Engine::Files::SystemError("rename", temporaryPath + " -> " + savePath, result);
    }
    return Engine::Files::SyncDirectory(files, _directory);
}

// Swaps the new text into "save.json" in one step (the names exchange atomically), then
// moves the previous main file, now under the temporary name, over the backup. A crash
// between the two leaves the new save in place and the older backup untouched.
Base::Result<void> SaveService::Replace(WriteOutcome& outcome) {
    auto& files = *_fileSystem;
    const std::string temporaryPath = TemporaryPath();
    const std::string savePath = SavePath();
    int result = files.RenameExchange(temporaryPath, savePath);
    if (IsUnsupported(result) || result == EIO)
        return ReplaceWithFallback();
    if (result != 0)
        return Engine::Files::SystemError("renameat2", temporaryPath + " <-> " + savePath, result);
    // The new state is saved from here on; what fails now is only the backup's rotation.
    result = files.Rename(temporaryPath, BackupPath());
    if (result != 0)
        result = files.Rename(temporaryPath, BackupPath());
    if (result != 0) {
        // The previous save stays under the temporary name rather than being lost; the next
        // save turns the current one into the backup.
        outcome.warning =
            "saved, but the backup is older than the previous save: " +
            Engine::Files::DescribeError("rename", temporaryPath + " -> " + BackupPath(), result) +
            " (the previous save stays in " + temporaryPath + ")";
    }
    return {};
}

// Where names cannot be exchanged: the previous main file is copied to a temporary name
// of its own (durably) and renamed over the backup, then the new text is renamed over the
// main file. Each rename replaces atomically on every POSIX file system, so neither file
// is ever partial or empty: a crash leaves the older backup or the previous save in it.
// The copy goes piece by piece, with no size limit: a main file of any size moves on.
Base::Result<void> SaveService::ReplaceWithFallback() {
    auto& files = *_fileSystem;
    const std::string backupTemporaryPath = BackupTemporaryPath();
    QW_TRY(Engine::Files::CopyFileSynced(files, SavePath(), backupTemporaryPath));
    if (int result = files.Rename(backupTemporaryPath, BackupPath()); result != 0)
        return Engine::Files::SystemError("rename", backupTemporaryPath + " -> " + BackupPath(), result);
    if (int result = files.Rename(TemporaryPath(), SavePath()); result != 0)
        return Engine::Files::SystemError("rename", TemporaryPath() + " -> " + SavePath(), result);
    return {};
}

// Gives an unreadable save file a name of its own that no save ever writes to. keepName
// leaves the file under its old name as well (a hard link), for the main file, which the
// new text then replaces in one rename; otherwise the file leaves its old name.
Base::Result<void> SaveService::SetAside(const std::string& path, bool keepName, WriteOutcome& outcome) {
    QW_TRY_ASSIGN(std::string name, LinkAside(path, DamagedFilePrefix, keepName));
    outcome.setAside.push_back(std::move(name));
    return {};
}

Base::Result<std::string> SaveService::LinkAside(const std::string& path, const char* prefix, bool keepName) {
    auto& files = *_fileSystem;
    const std::string stamp = DamagedStamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string name = std::string(prefix) + stamp +
                           (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".json";
        const std::string target = Join(name.c_str());
        int result = files.Link(path, target);
        if (result == EEXIST)
            continue;
        if (result == 0) {
            if (!keepName) {
                if (result = files.Unlink(path); result != 0)
                    return Engine::Files::SystemError("unlink", path, result);
            }
            return name;
        }
        if (result != EPERM && result != ENOTSUP && result != EOPNOTSUPP && result != ENOSYS &&
            result != EMLINK)
            return Engine::Files::SystemError("link", path + " -> " + target, result);
        if (Engine::Files::Exists(files, target))
            continue;
        if (keepName) {
            // No hard links here: a copy under the new name, the file itself left in place.
            if (auto copied = Engine::Files::CopyFileSynced(files, path, target); !copied) {
                Engine::Files::RemoveQuietly(files, target);
                return std::move(copied).Error();
            }
            return name;
        }
        // No hard links here: the file moves.
        if (result = files.Rename(path, target); result != 0)
            return Engine::Files::SystemError("rename", path + " -> " + target, result);
        return name;
    }
    return Base::Error{"no free name to set " + path + " aside"};
}

Base::Result<std::string> SaveService::KeepMainAside() {
    if (_directory.empty())
        return Base::Error{NoDataDirectory};
    QW_TRY_ASSIGN(std::string aside, LinkAside(SavePath(), UnreadFilePrefix, false));
    QW_TRY(Engine::Files::SyncDirectory(*_fileSystem, _directory));
    return aside;
}

bool SaveService::TryKeepMainAside(std::string& name, std::string& error) {
    return Base::TryUnpack(KeepMainAside(), name, error);
}

// After a successful save both names hold files known to load: the new text, and the
// previous save or a backup this save checked. What is not a plain file is not remembered.
void SaveService::RememberWrittenFiles() {
    const auto remember = [&](const std::string& path, std::optional<Engine::FileStatus>& written) {
        Engine::FileStatus status;
        if (_fileSystem->Stat(path, status) == 0 && status.isRegular && !status.isSymbolicLink)
            written = status;
        else
            written.reset();
    };
    remember(SavePath(), _writtenMain);
    remember(BackupPath(), _writtenBackup);
}

void SaveService::TryDeleteTemporaryFile() {
    if (!_directory.empty()) {
        Engine::Files::RemoveQuietly(*_fileSystem, TemporaryPath());
        Engine::Files::RemoveQuietly(*_fileSystem, BackupTemporaryPath());
    }
}

SaveLoadResult SaveService::Load() const {
    if (_directory.empty())
        return SaveLoadResult::Fail(std::string("主存档不可用：") + NoDataDirectory + "；备份不可用：" +
                                    NoDataDirectory);
    std::optional<Core::GameState> data;
    Base::Error mainCheck;
    FileCheck main = FileCheck::Failed;
    for (int attempt = 0; attempt < MainReadAttempts && main == FileCheck::Failed; ++attempt) {
        mainCheck = {};
        main = CheckFile(*_fileSystem, SavePath(), data, mainCheck);
    }
    std::string mainError = std::move(mainCheck.message);
    if (main == FileCheck::Readable)
        return Migrated(std::move(*data), false);
    if (main == FileCheck::Missing || main == FileCheck::InTheWay)
        mainError = "文件不存在";
    std::string backupError;
    if (TryLoadFile(*_fileSystem, BackupPath(), data, backupError)) {
        SaveLoadResult loaded = Migrated(std::move(*data), true);
        return main == FileCheck::Failed ? std::move(loaded).WithMainReadFailed() : std::move(loaded);
    }
    return SaveLoadResult::Fail("主存档不可用：" + mainError + "；备份不可用：" + backupError);
}

SaveLoadResult SaveService::LoadBackup() const {
    std::optional<Core::GameState> data;
    std::string error = NoDataDirectory;
    if (!_directory.empty() && TryLoadFile(*_fileSystem, BackupPath(), data, error))
        return Migrated(std::move(*data), true);
    return SaveLoadResult::Fail("备份不可用：" + error);
}

SaveLoadResult SaveService::Migrated(Core::GameState data, bool fromBackup) const {
    if (!_storyMigrations)
        return SaveLoadResult::Ok(std::move(data), fromBackup);
    StoryMigrationReport report = StoryMigrationService::Migrate(data, *_storyMigrations);
    return SaveLoadResult::Ok(std::move(data), fromBackup).WithStoryMigration(std::move(report));
}

Base::Result<std::string> SaveService::KeepLoadedFile(const SaveLoadResult& loaded) {
    if (!loaded.Success() || _directory.empty())
        return Base::Error{"no save was loaded"};
    return CopyAside(loaded.LoadedFromBackup() ? BackupPath() : SavePath(), BeforeUpdatePrefix);
}

bool SaveService::TryKeepLoadedFile(const SaveLoadResult& loaded, std::string& kept, std::string& error) {
    kept.clear();
    error.clear();
    return Base::TryUnpack(KeepLoadedFile(loaded), kept, error);
}

Base::Result<std::string> SaveService::KeepBeforeImport() {
    if (_directory.empty())
        return Base::Error{NoDataDirectory};
    for (const std::string& source : {SavePath(), BackupPath()}) {
        Engine::FileStatus status;
        if (_fileSystem->Stat(source, status) == 0 && status.isRegular && !status.isSymbolicLink)
            return CopyAside(source, BeforeImportPrefix);
    }
    return std::string();
}

bool SaveService::TryKeepBeforeImport(std::string& kept, std::string& error) {
    kept.clear();
    error.clear();
    return Base::TryUnpack(KeepBeforeImport(), kept, error);
}

Base::Result<std::string> SaveService::CopyAside(const std::string& source, const char* prefix) {
    auto& files = *_fileSystem;
    const std::string stamp = DamagedStamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = std::string(prefix) + stamp +
                                 (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".json";
        const std::string target = Join(name.c_str());
        if (Engine::Files::Exists(files, target))
            continue;
        // A copy, not a second name: where the names cannot be exchanged, a save copies the
        // main file into the backup's, which a link would share.
        QW_TRY(Engine::Files::CopyFileSynced(files, source, target));
        QW_TRY(Engine::Files::SyncDirectory(files, _directory));
        return name;
    }
    return Base::Error{"no free name to keep " + source};
}

bool SaveService::TryLoadFile(Engine::IFileSystem& fileSystem, const std::string& path,
                              std::optional<Core::GameState>& data, std::string& error) {
    error.clear();
    Base::Error check;
    const FileCheck found = CheckFile(fileSystem, path, data, check);
    error = std::move(check.message);
    switch (found) {
    case FileCheck::Readable:
        return true;
    case FileCheck::Missing:
    case FileCheck::InTheWay:
        // A directory or other non-file where the save should be is no save file either.
        error = "文件不存在";
        return false;
    case FileCheck::Unreadable:
    case FileCheck::Failed:
        break;
    }
    return false;
}

SaveService::FileCheck SaveService::CheckFile(Engine::IFileSystem& fileSystem, const std::string& path,
                                              std::optional<Core::GameState>& data, Base::Error& error,
                                              const std::optional<Engine::FileStatus>& known) {
    data.reset();
    Engine::FileStatus status;
    if (int result = fileSystem.Stat(path, status); result != 0) {
        if (result == ENOENT)
            return FileCheck::Missing;
        error = Engine::Files::SystemError("stat", path, result);
        return FileCheck::Failed;
    }
    if (!status.isRegular || status.isSymbolicLink) {
        error = status.isDirectory && !status.isSymbolicLink
                    ? Engine::Files::SystemError("replace", path, EISDIR)
                    : Base::Error{"replace " + path + ": it is " +
                                  std::string(Engine::Files::DescribeType(status)) + ", not a regular file"};
        return FileCheck::InTheWay;
    }
    if (known && status.SameFileAs(*known))
        return FileCheck::Readable;
    auto text = Engine::Files::ReadFile(fileSystem, path, MaxFileBytes);
    if (!text) {
        error = std::move(text).Error();
        return error.code == EFBIG ? FileCheck::Unreadable : FileCheck::Failed;
    }
    auto read = ReadState(*text);
    if (!read) {
        error = std::move(read).Error();
        return FileCheck::Unreadable;
    }
    data = std::move(read).Value();
    return FileCheck::Readable;
}

Base::Result<Core::GameState> SaveService::ReadState(std::string_view text) {
    QW_TRY_ASSIGN(std::optional<Core::GameState> read, SaveFileFormat::Read(text));
    if (!read)
        return Base::Error{"JSON 未生成有效状态"};
    if (read->schemaVersion > Core::GameState::CurrentSchemaVersion)
        return Base::Error{"存档版本 " + std::to_string(read->schemaVersion) + " 高于当前支持版本 " +
                           std::to_string(Core::GameState::CurrentSchemaVersion)};
    Migrate(*read);
    read->Normalize();
    return std::move(*read);
}

bool SaveService::TryReadState(std::string_view text, std::optional<Core::GameState>& data,
                               std::string& error) {
    data.reset();
    auto read = ReadState(text);
    if (!read) {
        error = std::move(read).Error().message;
        return false;
    }
    data = std::move(read).Value();
    return true;
}

void SaveService::Migrate(Core::GameState& data) {
    // Version 1 is the only layout so far.
    if (data.schemaVersion <= 0)
        data.schemaVersion = 1;
}

} // namespace Quietwick::Systems
