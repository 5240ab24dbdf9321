#include "Systems/SaveService.h"

#include "Base/ArgumentError.h"
#include "Base/Text.h"
#include "Engine/Storage/FileOperations.h"
#include "Systems/SaveFileFormat.h"

#include <cerrno>
#include <exception>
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

} // namespace

SaveService::SaveService(Engine::IStorage& storage) : _fileSystem(storage.FileSystem()) {
    if (auto dataDirectory = storage.DataDirectory())
        _directory = AbsolutePath((std::filesystem::path(*dataDirectory) / DirectoryName).string());
}

SaveService::SaveService(std::string_view directory, std::shared_ptr<Engine::IFileSystem> fileSystem)
    : _fileSystem(std::move(fileSystem)) {
    if (Core::Text::IsBlank(directory))
        throw Core::ArgumentError("存档目录不能为空。", "directory");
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

SaveOperationResult SaveService::Save(Core::GameState* state) {
    if (state == nullptr)
        return SaveOperationResult::Fail("不能保存空状态。");
    std::string error;
    if (_directory.empty()) {
        error = NoDataDirectory;
    } else if (TryWrite(*state, error)) {
        return SaveOperationResult::Ok();
    }
    TryDeleteTemporaryFile();
    return SaveOperationResult::Fail("存档写入失败：" + error);
}

bool SaveService::TryWrite(Core::GameState& state, std::string& error) {
    auto& files = *_fileSystem;
    if (!Engine::Files::TryCreateDirectories(files, _directory, error))
        return false;

    state.schemaVersion = Core::GameState::CurrentSchemaVersion;
    state.Normalize();
    std::string text;
    try {
        text = SaveFileFormat::Write(state);
    } catch (const std::exception& exception) {
        error = exception.what();
        return false;
    }

    const std::string temporaryPath = TemporaryPath();
    if (!Engine::Files::TryWriteFileSynced(files, temporaryPath, text, error))
        return false;

    const std::string savePath = SavePath();
    Engine::FileStatus status;
    int statResult = files.Stat(savePath, status);
    if (statResult == 0) {
        // Swapping a directory into place would bury the old save under the wrong name.
        if (!status.isRegular) {
            error = Engine::Files::DescribeError("replace", savePath, status.isDirectory ? EISDIR : EINVAL);
            return false;
        }
        if (!TryReplace(error))
            return false;
    } else if (statResult == ENOENT) {
        if (int result = files.Rename(temporaryPath, savePath); result != 0) {
            error = Engine::Files::DescribeError("rename", temporaryPath + " -> " + savePath, result);
            return false;
        }
    } else {
        // Not knowing whether a main file exists, renaming over it could skip the backup.
        error = Engine::Files::DescribeError("stat", savePath, statResult);
        return false;
    }
    return Engine::Files::TrySyncDirectory(files, _directory, error);
}

// Swaps the new text into "save.json" in one step (the names exchange atomically), then
// moves the previous main file, now under the temporary name, over the backup. A crash
// between the two leaves the new save in place and the older backup untouched.
bool SaveService::TryReplace(std::string& error) {
    auto& files = *_fileSystem;
    const std::string temporaryPath = TemporaryPath();
    const std::string savePath = SavePath();
    int result = files.RenameExchange(temporaryPath, savePath);
    if (IsUnsupported(result) || result == EIO)
        return ReplaceWithFallback(error);
    if (result != 0) {
        error = Engine::Files::DescribeError("renameat2", temporaryPath + " <-> " + savePath, result);
        return false;
    }
    if (result = files.Rename(temporaryPath, BackupPath()); result != 0) {
        error = Engine::Files::DescribeError("rename", temporaryPath + " -> " + BackupPath(), result);
        return false;
    }
    return true;
}

// Where names cannot be exchanged: the previous main file is copied over the backup
// (durably, so that the backup is whole before the main file changes), then the
// temporary file is renamed over the main file. A rename replaces atomically on every
// POSIX file system, so even here "save.json" is never partial.
bool SaveService::ReplaceWithFallback(std::string& error) {
    auto& files = *_fileSystem;
    std::string previous;
    if (!Engine::Files::TryReadFile(files, SavePath(), MaxFileBytes, previous, error) ||
        !Engine::Files::TryWriteFileSynced(files, BackupPath(), previous, error))
        return false;
    if (int result = files.Rename(TemporaryPath(), SavePath()); result != 0) {
        error = Engine::Files::DescribeError("rename", TemporaryPath() + " -> " + SavePath(), result);
        return false;
    }
    return true;
}

void SaveService::TryDeleteTemporaryFile() {
    if (!_directory.empty())
        Engine::Files::RemoveQuietly(*_fileSystem, TemporaryPath());
}

SaveLoadResult SaveService::Load() const {
    std::optional<Core::GameState> data;
    std::string mainError = NoDataDirectory;
    if (!_directory.empty() && TryLoadFile(*_fileSystem, SavePath(), data, mainError))
        return SaveLoadResult::Ok(std::move(*data), false);
    std::string backupError = NoDataDirectory;
    if (!_directory.empty() && TryLoadFile(*_fileSystem, BackupPath(), data, backupError))
        return SaveLoadResult::Ok(std::move(*data), true);
    return SaveLoadResult::Fail("主存档不可用：" + mainError + "；备份不可用：" + backupError);
}

bool SaveService::TryLoadFile(Engine::IFileSystem& fileSystem, const std::string& path,
                              std::optional<Core::GameState>& data, std::string& error) {
    data.reset();
    error.clear();
    Engine::FileStatus status;
    if (int result = fileSystem.Stat(path, status); result != 0 || !status.isRegular) {
        // A directory or other non-file where the save should be is no save file either.
        error = result == ENOENT || result == 0 ? "文件不存在"
                                                : Engine::Files::DescribeError("stat", path, result);
        return false;
    }
    std::string text;
    if (!Engine::Files::TryReadFile(fileSystem, path, MaxFileBytes, text, error))
        return false;
    std::optional<Core::GameState> read;
    if (!SaveFileFormat::TryRead(text, read, error))
        return false;
    if (!read) {
        error = "JSON 未生成有效状态";
        return false;
    }
    if (read->schemaVersion > Core::GameState::CurrentSchemaVersion) {
        error = "存档版本 " + std::to_string(read->schemaVersion) + " 高于当前支持版本 " +
                std::to_string(Core::GameState::CurrentSchemaVersion);
        return false;
    }
    Migrate(*read);
    read->Normalize();
    data = std::move(read);
    return true;
}

void SaveService::Migrate(Core::GameState& data) {
    // Version 1 is the only layout so far.
    if (data.schemaVersion <= 0)
        data.schemaVersion = 1;
}

} // namespace Quietwick::Systems
