#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the tools' text reports write what they print.
namespace Quietwick::Tools {

// A count: "1,234,567".
std::string Thousands(std::size_t value);

// Ids and messages from story files on one line, so that scripts can compare outputs: a
// line feed or other control character inside a text is written escaped, as \n.
std::string OneLine(std::string_view text);

} // namespace Quietwick::Tools
