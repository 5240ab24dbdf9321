#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Quietwick::Engine {

// Deepest nesting accepted from outside data; deeper documents are refused before
// they can exhaust the stack or memory of whoever walks them.
inline constexpr std::size_t MaxJsonDepth = 64;

// Parses text (a leading UTF-8 byte-order mark is skipped) into value. Invalid JSON,
// ill-formed UTF-8 and nesting deeper than maxDepth fail with the reader's message.
bool TryParseJson(std::string_view text, nlohmann::json& value, std::string& error,
                  std::size_t maxDepth = MaxJsonDepth);

} // namespace Quietwick::Engine
