#pragma once

#include "Core/GameState.h"
#include "Engine/Platform/FileSystem.h"
#include "Engine/Platform/Storage.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Quietwick::Systems {

// Outcome of a write. Error is empty on success.
class SaveOperationResult {
public:
    static SaveOperationResult Ok() { return SaveOperationResult(true, {}); }
    static SaveOperationResult Fail(std::string error) {
        return SaveOperationResult(false, std::move(error));
    }

    bool Success() const { return _success; }
    const std::string& Error() const { return _error; }

private:
    SaveOperationResult(bool success, std::string error) : _success(success), _error(std::move(error)) {}

    bool _success;
    std::string _error;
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
    const std::optional<Core::GameState>& Data() const { return _data; }
    const std::string& Error() const { return _error; }

private:
    SaveLoadResult(bool success, bool fromBackup, std::optional<Core::GameState> data, std::string error)
        : _success(success), _loadedFromBackup(fromBackup), _data(std::move(data)), _error(std::move(error)) {
    }

    bool _success;
    bool _loadedFromBackup;
    std::optional<Core::GameState> _data;
    std::string _error;
};

// The single save slot: "save.json", its backup "save.backup.json" (the previous save,
// byte for byte) and "save.tmp.json", through which every write passes. A save is
// durable when it reports success, and at no instant, crash or power cut included, is
// "save.json" absent (once written), partial, or older than the backup.
class SaveService {
public:
    static constexpr const char* SaveFileName = "save.json";
    static constexpr const char* BackupFileName = "save.backup.json";
    static constexpr const char* TemporaryFileName = "save.tmp.json";
    static constexpr const char* DirectoryName = "SaveData";
    // Larger files are refused unread; a real save is a few kilobytes.
    static constexpr std::size_t MaxFileBytes = 4 << 20;

    // The platform's data directory joined with "SaveData", over its file system. Without a
    // data directory every Save fails and every Load finds nothing.
    explicit SaveService(Engine::IStorage& storage);
    // A blank directory throws Core::ArgumentError ("directory"). Creates nothing on disk.
    SaveService(std::string_view directory, std::shared_ptr<Engine::IFileSystem> fileSystem);

    const std::string& Directory() const { return _directory; }
    std::string SavePath() const { return Join(SaveFileName); }
    std::string BackupPath() const { return Join(BackupFileName); }
    std::string TemporaryPath() const { return Join(TemporaryFileName); }

    // "save.json" or "save.backup.json" exists as a file; the temporary file does not count.
    bool HasAnySave() const;

    // Normalises *state in place (schemaVersion set to the current one) and writes it.
    // nullptr fails with "不能保存空状态。" without touching the disk.
    SaveOperationResult Save(Core::GameState* state);

    // The main file, else the backup. Never writes.
    SaveLoadResult Load() const;

private:
    std::string Join(const char* name) const;
    bool TryWrite(Core::GameState& state, std::string& error);
    bool TryReplace(std::string& error);
    bool ReplaceWithFallback(std::string& error);
    void TryDeleteTemporaryFile();

    static bool TryLoadFile(Engine::IFileSystem& fileSystem, const std::string& path,
                            std::optional<Core::GameState>& data, std::string& error);
    static void Migrate(Core::GameState& data);

    std::string _directory; // absolute; empty only without a data directory
    std::shared_ptr<Engine::IFileSystem> _fileSystem;
};

} // namespace Quietwick::Systems
