#pragma once

#include "Base/Result.h"
#include "Core/GameState.h"

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

// Files the story tools read and write, through the game's own readers and writers.
namespace Quietwick::Tools::StoryFiles {

// Story files larger than this are refused unread, as the game's asset loader does; a
// night is a few tens of kilobytes.
inline constexpr std::size_t MaxStoryBytes = std::size_t{8} << 20;
// Playtest scripts, and each line of one read from a stream.
inline constexpr std::size_t MaxScriptBytes = std::size_t{1} << 20;
inline constexpr std::size_t MaxScriptLineBytes = std::size_t{64} << 10;

// A regular file of at most maxBytes (a directory, FIFO or device is refused by name).
Base::Result<std::string> ReadText(const std::string& path, std::size_t maxBytes = MaxStoryBytes);
bool TryReadText(const std::string& path, std::string& text, std::string& error,
                 std::size_t maxBytes = MaxStoryBytes);
// Replaces path atomically with text.
Base::Result<void> WriteText(const std::string& path, std::string_view text);
bool TryWriteText(const std::string& path, std::string_view text, std::string& error);

// One line from a stream without its line feed, at most MaxScriptLineBytes long: none at the
// end of the stream, and none with error set for a longer line (endless input included).
std::optional<std::string> ReadLine(std::istream& input, std::string& error);

// Reads a save file wherever it lies, by the game's save reader: migrated and
// normalised, refused in the game's words; errors name the user's path.
Base::Result<Core::GameState> LoadState(const std::string& path);
bool TryLoadState(const std::string& path, Core::GameState& state, std::string& error);

// Writes the state byte for byte as the game's save writer would (normalised first),
// replacing path atomically; only a regular file or nothing at path is replaced, and a
// state the game could not read back is not written.
Base::Result<void> SaveState(const std::string& path, Core::GameState& state);
bool TrySaveState(const std::string& path, Core::GameState& state, std::string& error);

} // namespace Quietwick::Tools::StoryFiles
