/*
 * Reads and writes the tools' files through the engine's POSIX file layer. The Result functions do
 * the work, and each Try function unpacks one into a bool, a value and an error text. States pass
 * through the game's own save reader and encoder, so both sides share one format. Each call makes
 * its own file system object, and nothing is kept between calls.
 */
#include "Common/StoryFiles.h"

#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "Systems/SaveFileFormat.h"
#include "Systems/SaveService.h"

#include <cerrno>

namespace Quietwick::Tools::StoryFiles {

Base::Result<std::string> ReadText(const std::string& path, std::size_t maxBytes) {
    Engine::PosixFileSystem files;
    return Engine::Files::ReadFile(files, path, maxBytes);
}

bool TryReadText(const std::string& path, std::string& text, std::string& error, std::size_t maxBytes) {
    return Base::TryUnpack(ReadText(path, maxBytes), text, error);
}

std::optional<std::string> ReadLine(std::istream& input, std::string& error) {
    std::string line;
    char c = 0;
    // Tells an empty line, returned as "", from the end of the stream. A last line without a line
    // feed is returned too.
    bool any = false;
    while (input.get(c)) {
        any = true;
        if (c == '\n')
            return line;
        // Tested before appending, so exactly 65536 bytes still pass and the next one fails,
        // leaving the rest of the line in the stream. At the end of input error is not touched, so
        // the caller must pass it empty to tell the two cases apart.
        if (line.size() >= MaxScriptLineBytes) {
            error = "a line longer than " + std::to_string(MaxScriptLineBytes) + " bytes";
            return std::nullopt;
        }
        line += c;
    }
    if (!any)
        return std::nullopt;
    return line;
}

Base::Result<Core::GameState> LoadState(const std::string& path) {
    Engine::PosixFileSystem files;
    Engine::FileStatus status;
    // A missing file gets its own message and keeps ENOENT as the code; other Stat failures go on
    // to ReadFile.
    if (int result = files.Stat(path, status); result == ENOENT)
        return Base::Error{"文件不存在", ENOENT};
    QW_TRY_ASSIGN(const std::string text,
                  Engine::Files::ReadFile(files, path, Systems::SaveService::MaxFileBytes));
    return Systems::SaveService::ReadState(text);
}

bool TryLoadState(const std::string& path, Core::GameState& state, std::string& error) {
    return Base::TryUnpack(LoadState(path), state, error);
}

Base::Result<void> SaveState(const std::string& path, Core::GameState& state) {
    // Changes the caller's state, not a copy: version and normalisation must be settled before
    // encoding, and the caller goes on with what was written.
    state.schemaVersion = Core::GameState::CurrentSchemaVersion;
    state.Normalize();
    QW_TRY_ASSIGN(const std::string text, Systems::SaveFileFormat::Encode(state));
    // The limit LoadState reads with, so a state too big to load again never replaces the file.
    if (text.size() > Systems::SaveService::MaxFileBytes)
        return Base::Error{"the state would be " + std::to_string(text.size()) + " bytes, more than the " +
                           std::to_string(Systems::SaveService::MaxFileBytes) + " a save may hold"};
    Engine::PosixFileSystem files;
    return Engine::Files::WriteUserFileAtomically(files, path, text);
}

bool TrySaveState(const std::string& path, Core::GameState& state, std::string& error) {
    return Base::TryUnpack(SaveState(path, state), error);
}

Base::Result<void> WriteText(const std::string& path, std::string_view text) {
    Engine::PosixFileSystem files;
    return Engine::Files::WriteUserFileAtomically(files, path, text);
}

bool TryWriteText(const std::string& path, std::string_view text, std::string& error) {
    return Base::TryUnpack(WriteText(path, text), error);
}

} // namespace Quietwick::Tools::StoryFiles
