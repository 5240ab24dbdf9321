#include "Narrative/NormalizedText.h"

#include "Base/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Quietwick::Narrative {

namespace Text = Base::Text;

namespace {

// Whether some byte of the word is not visible ASCII or is a capital letter (the
// word-at-a-time byte tests of "Bit Twiddling Hacks").
bool HasOddByte(std::uint64_t x) {
    constexpr std::uint64_t Ones = ~std::uint64_t{0} / 255;
    constexpr std::uint64_t Highs = Ones * 128;
    const std::uint64_t low = x & (Ones * 127);
    const bool nonAscii = (x & Highs) != 0;
    // With no high bit set, a borrow shows a byte below 0x21 and a carry a byte of 0x7F.
    const bool belowVisible = ((x - Ones * 0x21) & ~x & Highs) != 0;
    const bool deleteByte = ((low + Ones * 1) & Highs) != 0;
    const bool capital =
        ((Ones * (127 + 'Z' + 1) - low) & ~x & (low + Ones * (127 - ('A' - 1))) & Highs) != 0;
    return nonAscii || belowVisible || deleteByte || capital;
}

std::uint64_t LoadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Visible ASCII without capitals throughout, checked eight bytes at a time; a short word
// is padded with 'a', the tail of a long one read as the overlapping last eight bytes.
bool IsAlreadyNormal(std::string_view value) {
    if (value.size() < 8) {
        std::uint64_t word = (~std::uint64_t{0} / 255) * 'a';
        std::memcpy(&word, value.data(), value.size());
        return !HasOddByte(word);
    }
    for (std::size_t i = 0; i + 8 <= value.size(); i += 8) {
        if (HasOddByte(LoadWord(value.data() + i)))
            return false;
    }
    return value.size() % 8 == 0 || !HasOddByte(LoadWord(value.data() + value.size() - 8));
}

} // namespace

NormalizedText::NormalizedText(std::string_view value) {
    // Story files mostly write words already in normal form: visible ASCII, no capitals.
    if (IsAlreadyNormal(value)) {
        _view = value;
        return;
    }
    // A blank word trims to nothing; inner white space other than U+0020 stays.
    const std::string_view trimmed = Text::Trim(value);
    const bool ascii = std::all_of(trimmed.begin(), trimmed.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && trimmed.size() <= InlineCapacity) {
        std::size_t length = 0;
        for (char c : trimmed) {
            if (c != ' ')
                _inline[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        _view = std::string_view(_inline, length);
        return;
    }
    std::string withoutSpaces;
    withoutSpaces.reserve(trimmed.size());
    for (char c : trimmed) {
        if (c != ' ')
            withoutSpaces.push_back(c);
    }
    _heap = Text::ToLowerInvariant(withoutSpaces);
    _view = _heap;
}

} // namespace Quietwick::Narrative
