#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text rules shared by every subsystem. Strings are UTF-8, but lengths count UTF-16 code
// units and blanks are Unicode white space, so that limits written for the story files
// (a line's length, a blank speaker) hold the same on every platform.
namespace Quietwick::Base::Text {

// One character of UTF-8 text. An invalid byte (a stray continuation, an overlong or
// truncated sequence, a surrogate, beyond U+10FFFF) reads as U+FFFD one byte long, as a
// replacing decoder reads it, so that a walk over any text always moves on.
struct Utf8Character {
    char32_t codePoint;
    std::size_t length; // in bytes, 1 to 4
    bool valid;
};

// Decodes the character that starts at text[index]; index must lie inside text.
inline Utf8Character DecodeUtf8(std::string_view text, std::size_t index) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    }
    if (length == 0 || length > text.size() - index)
        return {0xFFFD, 1, false};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[index + k]);
        if ((next & 0xC0) != 0x80)
            return {0xFFFD, 1, false};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return {0xFFFD, 1, false};
    return {codePoint, length, true};
}

// Appends the UTF-8 form of a code point; a surrogate or a value beyond U+10FFFF appends U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// Unicode white space: categories Zs, Zl, Zp and U+0009..U+000D, U+0085.
bool IsWhiteSpace(char32_t codePoint);

namespace Detail {
bool IsBlankDecoded(std::string_view text);
}

// Null (never here), empty, or only Unicode white space. Invalid UTF-8 bytes are not blank.
inline bool IsBlank(std::string_view text) {
    if (text.empty())
        return true;
    // Only these bytes can start white space (ASCII up to the space; U+0085, U+00A0; U+1680;
    // U+2000 to U+205F; U+3000); ids and story text start with others and need no decoding.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead > ' ' && lead != 0xC2 && lead != 0xE1 && lead != 0xE2 && lead != 0xE3)
        return false;
    return Detail::IsBlankDecoded(text);
}

// Removes Unicode white space at both ends.
std::string_view Trim(std::string_view text);

// Length in UTF-16 code units; a character outside the BMP counts two, an invalid byte one.
std::size_t Utf16Length(std::string_view text);

// Culture-invariant simple lower-casing of every Unicode letter; invalid bytes are kept.
std::string ToLowerInvariant(std::string_view text);

// Compares ignoring case (culture-invariant simple lower-casing, code unit by code unit):
// the same answer on every locale, so ids in story files compare the same everywhere.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// True when text is well-formed UTF-8 (no surrogates, no overlong forms).
bool IsValidUtf8(std::string_view text);

// Replaces every invalid byte with U+FFFD, so that text from outside can be shown and logged.
std::string SanitizeUtf8(std::string_view text);

// Text from outside on one line of a log or a report, whatever it holds: a line feed,
// carriage return or tab becomes \n, \r or \t, every other control character (C0 and
// DEL) and every byte that is not UTF-8 \xNN, and the C1 controls, bidirectional controls
// and zero-width characters \u{XXXX}, so that no content can start a line of its own or
// make the rest of one read otherwise than it is.
std::string EscapeControlCharacters(std::string_view text);

// Integer text: ASCII white space (space, \t \n \v \f \r) at both ends, an optional sign,
// one or more ASCII digits, a value inside the 32-bit signed range.
std::optional<std::int32_t> TryParseInt32(std::string_view text);

// "{0:00}": at least two digits, a minus sign before them when negative.
std::string FormatTwoDigits(std::int64_t value);

// "{0:x8}": eight lowercase hexadecimal digits.
std::string FormatHex8(std::uint32_t value);

} // namespace Quietwick::Base::Text
