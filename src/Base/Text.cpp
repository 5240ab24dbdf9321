/*
 * Classifies, trims, measures, folds and escapes UTF-8 text, mostly by decoding one character at a
 * time and stepping on by the length DecodeUtf8 reports. Malformed bytes do not stop the text from
 * being processed: depending on the function they are kept, replaced, escaped, or treated as
 * content that is not white space. utf8proc supplies categories and lower-case mappings. The
 * functions share no mutable state, so calls need no order. The integer reader and the formatters
 * at the end deal in ASCII only.
 */
#include "Base/Text.h"

#include <charconv>
#include <cstdio>
#include <simdjson.h>
#include <utf8proc.h>

namespace Quietwick::Base::Text {

namespace {

bool IsAsciiWhiteSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

void AppendUtf8(std::string& out, char32_t codePoint) {
    // Surrogates and values above U+10FFFF have no UTF-8 form, so the replacement character is
    // written in their place and the output stays well-formed.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        // For U+4E2D the top four bits give E4, the middle six B8 and the low six AD.
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool IsWhiteSpace(char32_t codePoint) {
    if (codePoint < 0x80)
        return IsAsciiWhiteSpace(static_cast<unsigned char>(codePoint));
    // U+0085 is a control character by category, so the separator test below would miss it.
    if (codePoint == 0x85)
        return true;
    // No white space lies above U+3000, which spares the table for CJK text.
    if (codePoint > 0x3000)
        return false;
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(codePoint))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
        return true;
    default:
        return false;
    }
}

bool Detail::IsBlankDecoded(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = DecodeUtf8(text, i);
        // A malformed byte counts as content, so text holding one is not blank. Empty text never
        // enters the loop and is blank.
        if (!decoded.valid || !IsWhiteSpace(decoded.codePoint))
            return false;
        i += decoded.length;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto decoded = DecodeUtf8(text, begin);
        if (!decoded.valid || !IsWhiteSpace(decoded.codePoint))
            break;
        begin += decoded.length;
    }
    // Walk forward remembering where the last non-white character ended, so that
    // multi-byte sequences never have to be decoded backwards.
    std::size_t end = begin;
    // With two spaces, "a", a space, "b" and a space, begin is 2 and end moves to 3 after "a",
    // stays there over the inner space, and moves to 5 after "b", giving "a b". For text that is
    // all white space end stays at begin and the result is empty. The result is a view into the
    // caller's bytes.
    for (std::size_t i = begin; i < text.size();) {
        auto decoded = DecodeUtf8(text, i);
        i += decoded.length;
        if (!decoded.valid || !IsWhiteSpace(decoded.codePoint))
            end = i;
    }
    return text.substr(begin, end - begin);
}

std::size_t Utf16Length(std::string_view text) {
    // Well-formed text (nearly all of it) counts without decoding: every byte but a
    // continuation starts a character, and a four-byte lead starts one of two units.
    if (simdjson::validate_utf8(text.data(), text.size())) {
        std::size_t units = 0;
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            // Both tests add 0 or 1: the bytes E4 B8 AD count 1 + 0 + 0, while a character led by
            // F0 counts 2, its surrogate pair in UTF-16.
            units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
        }
        return units;
    }
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = DecodeUtf8(text, i);
        units += decoded.codePoint > 0xFFFF ? 2 : 1;
        i += decoded.length;
    }
    return units;
}

std::string ToLowerInvariant(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : text[i]);
            ++i;
            continue;
        }
        auto decoded = DecodeUtf8(text, i);
        // Malformed bytes are copied as they are, since encoding a code point for them could
        // change them.
        if (!decoded.valid)
            out.append(text.substr(i, decoded.length));
        else
            AppendUtf8(out, static_cast<char32_t>(
                                utf8proc_tolower(static_cast<utf8proc_int32_t>(decoded.codePoint))));
        i += decoded.length;
    }
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    // Two indices are needed because characters that match may differ in length: the Kelvin sign
    // U+212A takes three bytes and folds to the one-byte "k".
    while (i < a.size() && j < b.size()) {
        auto left = DecodeUtf8(a, i);
        auto right = DecodeUtf8(b, j);
        // A malformed byte never matches a well-formed character, whatever code point the decoder
        // reports for it.
        if (left.valid != right.valid)
            return false;
        if (!left.valid) {
            if (a[i] != b[j])
                return false;
        } else if (left.codePoint != right.codePoint &&
                   utf8proc_tolower(static_cast<utf8proc_int32_t>(left.codePoint)) !=
                       utf8proc_tolower(static_cast<utf8proc_int32_t>(right.codePoint))) {
            return false;
        }
        i += left.length;
        j += right.length;
    }
    // Both texts must be used up, or "ab" would equal "abc".
    return i == a.size() && j == b.size();
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = DecodeUtf8(text, i);
        if (!decoded.valid)
            return false;
        i += decoded.length;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = DecodeUtf8(text, i);
        if (decoded.valid)
            out.append(text.substr(i, decoded.length));
        else
            out.append("\uFFFD");
        i += decoded.length;
    }
    return out;
}

namespace {

// Characters that reorder or hide what follows them on a terminal or in an editor: the C1
// controls, the bidirectional marks, embeddings, overrides and isolates, and the zero-width
// characters.
bool IsInvisibleFormatting(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

} // namespace

std::string EscapeControlCharacters(std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            const Utf8Character character = DecodeUtf8(text, i);
            if (!character.valid) {
                out += "\\x";
                out += Hex[byte >> 4];
                out += Hex[byte & 0xf];
            } else if (IsInvisibleFormatting(character.codePoint)) {
                char escaped[16];
                std::snprintf(escaped, sizeof escaped, "\\u{%04X}",
                              static_cast<unsigned>(character.codePoint));
                out += escaped;
            } else {
                out.append(text, i, character.length);
            }
            i += character.length;
            continue;
        }
        // The index moves on here because an ASCII character is one byte. A backslash in the input
        // is copied unchanged, so the result cannot be decoded back without ambiguity.
        const char c = text[i++];
        if (byte >= 0x20 && byte != 0x7f) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            // The high half of the byte comes first: 0x1B gives \x1b.
            out += Hex[byte >> 4];
            out += Hex[byte & 0xf];
        }
    }
    return out;
}

std::optional<std::int32_t> TryParseInt32(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Only ASCII white space is skipped; an ideographic space makes the parse fail at the digit
    // test.
    while (begin < end && IsAsciiWhiteSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && IsAsciiWhiteSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // Empty text, blank text and a lone sign all end here.
    if (begin == end)
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checking after each digit keeps the magnitude small enough that the next multiplication
        // cannot overflow 64 bits, however long the text. The limit is one above the largest
        // positive value because -2147483648 is valid.
        if (magnitude > 2147483648LL)
            return std::nullopt;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    // Only the upper end needs a test: "2147483648" passes the loop and is refused here, while the
    // same digits with a minus sign are accepted.
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string FormatTwoDigits(std::int64_t value) {
    char buffer[32];
    // The sign is put on separately so that it does not use up the padding: -5 gives "-05", where
    // the format alone would give "-5". Longer numbers are not cut, so 123 stays "123".
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value < 0 ? -value : value));
    return value < 0 ? std::string("-") + buffer : std::string(buffer);
}

std::string FormatHex8(std::uint32_t value) {
    char buffer[16];
    // Leading zeros keep the width at eight digits: 255 gives "000000ff".
    std::snprintf(buffer, sizeof buffer, "%08x", value);
    return buffer;
}

} // namespace Quietwick::Base::Text
