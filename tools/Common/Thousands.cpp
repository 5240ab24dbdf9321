/*
 * Writes a count in decimal with commas between groups of three digits.
 */
#include "Common/Thousands.h"

namespace Quietwick::Tools {

std::string Thousands(std::size_t value) {
    std::string digits = std::to_string(value);
    // Stops once three or fewer digits lead, so 999 stays as it is and 1000 becomes "1,000".
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

} // namespace Quietwick::Tools
