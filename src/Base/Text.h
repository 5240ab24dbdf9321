#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text rules shared by every subsystem. Strings are UTF-8, but lengths count UTF-16 code
// units and blanks are Unicode white space, so that limits written for the story files
// (a line's length, a blank speaker) hold the same on every platform.
namespace Quietwick::Core::Text {

// Unicode white space: categories Zs, Zl, Zp and U+0009..U+000D, U+0085.
bool IsWhiteSpace(char32_t codePoint);

// Null (never here), empty, or only Unicode white space. Invalid UTF-8 bytes are not blank.
bool IsBlank(std::string_view text);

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

// Integer text: ASCII white space (space, \t \n \v \f \r) at both ends, an optional sign,
// one or more ASCII digits, a value inside the 32-bit signed range.
std::optional<std::int32_t> TryParseInt32(std::string_view text);

// "{0:00}": at least two digits, a minus sign before them when negative.
std::string FormatTwoDigits(std::int64_t value);

// "{0:x8}": eight lowercase hexadecimal digits.
std::string FormatHex8(std::uint32_t value);

} // namespace Quietwick::Core::Text
