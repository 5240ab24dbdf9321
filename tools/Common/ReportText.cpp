/*
 * Formats counts and story texts for the reports, leaving the escaping to Base::Text.
 */
#include "Common/ReportText.h"

#include "Base/Text.h"

namespace Quietwick::Tools {

std::string Thousands(std::size_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so positions still to come do not shift: 1234567 gets commas at 4,
    // then 1.
    for (std::size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

std::string OneLine(std::string_view text) {
    return Base::Text::EscapeControlCharacters(text);
}

} // namespace Quietwick::Tools
