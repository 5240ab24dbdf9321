#pragma once

#include "Base/Result.h"
#include "Core/GameState.h"

#include <optional>
#include <string>
#include <string_view>

// The save file's text: one JSON object with the twelve fields of GameState in
// declaration order, pretty-printed, UTF-8 without a byte-order mark; then, only when it
// is above 0, the story version, which readers without it ignore.
namespace Quietwick::Systems::SaveFileFormat {

inline constexpr std::string_view StoryVersionKey = "storyVersion";

// Fails (throws nlohmann::json::type_error) only for a string that is not valid UTF-8.
std::string Write(const Core::GameState& state);
// Write with its one failure (a string that is not valid UTF-8) as an error, the writer's
// own message.
Base::Result<std::string> Encode(const Core::GameState& state);

// Maps the text onto a new GameState: keys by name, unknown keys ignored, absent or null
// values keep the defaults of a new state, a leading byte-order mark skipped. Wrong
// types, integers outside 32 bits, bad JSON and nesting deeper than 64 fail with a
// message. Text holding no object (empty, only white space, null) yields none and true.
// The state is neither migrated nor normalised here.
Base::Result<std::optional<Core::GameState>> Read(std::string_view text);
bool TryRead(std::string_view text, std::optional<Core::GameState>& state, std::string& error);

} // namespace Quietwick::Systems::SaveFileFormat
