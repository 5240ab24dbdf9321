#include "Common/StoryFiles.h"

#include "Engine/Backends/Posix/PosixFileSystem.h"
#include "Engine/Storage/FileOperations.h"
#include "Systems/SaveFileFormat.h"
#include "Systems/SaveService.h"

#include <cerrno>
#include <nlohmann/json.hpp>

namespace Quietwick::Tools::StoryFiles {

bool TryReadText(const std::string& path, std::string& text, std::string& error, std::size_t maxBytes) {
    Engine::PosixFileSystem files;
    return Engine::Files::TryReadFile(files, path, maxBytes, text, error);
}

std::optional<std::string> ReadLine(std::istream& input, std::string& error) {
    std::string line;
    char c = 0;
    bool any = false;
    while (input.get(c)) {
        any = true;
        if (c == '\n')
            return line;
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

bool TryLoadState(const std::string& path, Core::GameState& state, std::string& error) {
    Engine::PosixFileSystem files;
    Engine::FileStatus status;
    if (int result = files.Stat(path, status); result == ENOENT) {
        error = "文件不存在";
        return false;
    }
    std::string text;
    if (!Engine::Files::TryReadFile(files, path, Systems::SaveService::MaxFileBytes, text, error))
        return false;
    std::optional<Core::GameState> read;
    if (!Systems::SaveService::TryReadState(text, read, error))
        return false;
    state = std::move(*read);
    return true;
}

bool TrySaveState(const std::string& path, Core::GameState& state, std::string& error) {
    state.schemaVersion = Core::GameState::CurrentSchemaVersion;
    state.Normalize();
    std::string text;
    try {
        text = Systems::SaveFileFormat::Write(state);
    } catch (const nlohmann::json::exception& failure) {
        error = failure.what();
        return false;
    }
    if (text.size() > Systems::SaveService::MaxFileBytes) {
        error = "the state would be " + std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(Systems::SaveService::MaxFileBytes) + " a save may hold";
        return false;
    }
    Engine::PosixFileSystem files;
    return Engine::Files::TryWriteUserFileAtomically(files, path, text, error);
}

bool TryWriteText(const std::string& path, std::string_view text, std::string& error) {
    Engine::PosixFileSystem files;
    return Engine::Files::TryWriteUserFileAtomically(files, path, text, error);
}

} // namespace Quietwick::Tools::StoryFiles
