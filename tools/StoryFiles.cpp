/*
 * Moves text and game saves between memory and disk for the story tools, answering false with an
 * error text on failure. Loading a save runs SaveService on a file layer that redirects one
 * made-up path to the caller's file, while saving skips the service and hands the text from
 * SaveFileFormat straight to the atomic writer. Every call builds its own file layer, so no state
 * carries over from one call to the next.
 */
#include "StoryFiles.h"

#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Platform/FileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "Systems/SaveFileFormat.h"
#include "Systems/SaveService.h"

#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>

namespace Quietwick::Tools::StoryFiles {

namespace {

// The save service reads "save.json" and "save.backup.json" of its directory. This file
// layer shows it one file of the user's choice as the main save and no backup, so that
// any file is read exactly as the game reads its save.
class OneSaveFileSystem final : public Engine::IFileSystem {
public:
    OneSaveFileSystem(std::string savePath, std::string file)
        : _savePath(std::move(savePath)), _file(std::move(file)) {}

    int Open(const std::string& path, Engine::OpenMode mode, int& descriptor) override {
        // Any other name, the backup's included, is answered as a file that does not exist.
        if (path != _savePath)
            return ENOENT;
        return _posix.Open(_file, mode, descriptor);
    }
    int Read(int descriptor, char* buffer, std::size_t size, std::size_t& count) override {
        return _posix.Read(descriptor, buffer, size, count);
    }
    // Calls that would change the disk answer as a read-only file system does, so the save service
    // cannot alter, rename or remove the user's file through them.
    int Write(int, const char*, std::size_t, std::size_t&) override { return EROFS; }
    int Fsync(int) override { return EROFS; }
    int Close(int descriptor) override { return _posix.Close(descriptor); }
    int Rename(const std::string&, const std::string&) override { return EROFS; }
    int RenameExchange(const std::string&, const std::string&) override { return EROFS; }
    int Link(const std::string&, const std::string&) override { return EROFS; }
    int Unlink(const std::string&) override { return EROFS; }
    int Stat(const std::string& path, Engine::FileStatus& status) override {
        if (path != _savePath)
            return ENOENT;
        return _posix.Stat(_file, status);
    }
    int MakeDirectory(const std::string&) override { return EROFS; }

private:
    std::string _savePath;
    std::string _file;
    Engine::PosixFileSystem _posix;
};

} // namespace

bool TryReadText(const std::string& path, std::string& text, std::string& error) {
    Engine::PosixFileSystem files;
    // Story files are a few tens of kilobytes; the cap only keeps a wrong path from
    // reading something huge.
    return Engine::Files::TryReadFile(files, path, std::size_t{64} << 20, text, error);
}

bool TryLoadState(const std::string& path, Core::GameState& state, std::string& error) {
    // This directory need not exist: the service builds its paths from it, and the layer swaps the
    // save path for the caller's path before the disk is reached.
    const std::string directory = "/quietwick-story/state";
    const std::string savePath = directory + "/" + Systems::SaveService::SaveFileName;
    Systems::SaveService service(directory, std::make_shared<OneSaveFileSystem>(savePath, path));
    auto loaded = service.Load();
    if (!loaded.Success()) {
        error = loaded.Error();
        return false;
    }
    // Assigned after the success check, so a failed load leaves the caller's state as it was.
    state = *loaded.Data();
    return true;
}

bool TrySaveState(const std::string& path, Core::GameState& state, std::string& error) {
    // Version and normalisation are applied to the caller's own object before the text is made, so
    // the caller's state is changed even when the write then fails.
    state.schemaVersion = Core::GameState::CurrentSchemaVersion;
    state.Normalize();
    std::string text;
    try {
        text = Systems::SaveFileFormat::Write(state);
    } catch (const nlohmann::json::exception& failure) {
        // The text is built before the disk is touched, so a state that cannot be turned into JSON
        // leaves an existing file alone.
        error = failure.what();
        return false;
    }
    Engine::PosixFileSystem files;
    // The temporary name sits beside the target, as "a.json.tmp" for "a.json", because a POSIX
    // rename cannot cross file systems.
    return Engine::Files::TryWriteFileAtomically(files, path, path + ".tmp", text, error);
}

bool TryWriteText(const std::string& path, std::string_view text, std::string& error) {
    Engine::PosixFileSystem files;
    return Engine::Files::TryWriteFileAtomically(files, path, path + ".tmp", text, error);
}

} // namespace Quietwick::Tools::StoryFiles
