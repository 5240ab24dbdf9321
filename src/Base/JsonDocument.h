#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace Quietwick::Core {

// Reads outside JSON (story files, saves) without ever crashing: the text must be
// well-formed UTF-8 (a leading BOM is skipped) and nest no deeper than maxDepth,
// because a copy or dump of a deeper value would overflow the stack. On failure
// error names the line and column.
bool TryParseJsonDocument(std::string_view text, nlohmann::json& document, std::string& error,
                          int maxDepth = 64);

} // namespace Quietwick::Core
