#pragma once

#include <cstddef>
#include <string>

namespace Quietwick::Tools {

// A count as the reports print it: "1,234,567".
std::string Thousands(std::size_t value);

} // namespace Quietwick::Tools
