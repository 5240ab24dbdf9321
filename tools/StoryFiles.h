#pragma once

#include "Core/GameState.h"

#include <optional>
#include <string>
#include <string_view>

// Files the story tools read and write, through the game's own readers and writers.
namespace Quietwick::Tools::StoryFiles {

bool TryReadText(const std::string& path, std::string& text, std::string& error);
// Replaces path atomically with text.
bool TryWriteText(const std::string& path, std::string_view text, std::string& error);

// Reads a save file wherever it lies, by the game's save reader: migrated and
// normalised, refused in the game's words.
bool TryLoadState(const std::string& path, Core::GameState& state, std::string& error);

// Writes the state byte for byte as the game's save writer would (normalised first),
// replacing path atomically.
bool TrySaveState(const std::string& path, Core::GameState& state, std::string& error);

} // namespace Quietwick::Tools::StoryFiles
