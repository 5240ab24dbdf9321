#include "Base/Text.h"

#include <charconv>
#include <cstdio>
#include <utf8proc.h>

namespace Quietwick::Core::Text {

namespace {

struct Decoded {
    char32_t codePoint; // U+FFFD stands in for an invalid byte
    std::size_t length;
    bool valid;
};

Decoded DecodeAt(std::string_view text, std::size_t index) {
    auto byte = static_cast<unsigned char>(text[index]);
    if (byte < 0x80)
        return {byte, 1, true};
    utf8proc_int32_t codePoint = -1;
    auto consumed = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + index),
                                     static_cast<utf8proc_ssize_t>(text.size() - index), &codePoint);
    if (consumed <= 0 || codePoint < 0)
        return {0xFFFD, 1, false};
    return {static_cast<char32_t>(codePoint), static_cast<std::size_t>(consumed), true};
}

bool IsAsciiWhiteSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    utf8proc_uint8_t buffer[4];
    auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(codePoint), buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

} // namespace

bool IsWhiteSpace(char32_t codePoint) {
    if (codePoint < 0x80)
        return IsAsciiWhiteSpace(static_cast<unsigned char>(codePoint));
    if (codePoint == 0x85)
        return true;
    if (codePoint > 0x10FFFF)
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

bool IsBlank(std::string_view text) {
    // Identifiers almost always start with a visible ASCII character.
    if (!text.empty() && static_cast<unsigned char>(text[0]) > ' ' &&
        static_cast<unsigned char>(text[0]) < 0x7F)
        return false;
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = DecodeAt(text, i);
        if (!decoded.valid || !IsWhiteSpace(decoded.codePoint))
            return false;
        i += decoded.length;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto decoded = DecodeAt(text, begin);
        if (!decoded.valid || !IsWhiteSpace(decoded.codePoint))
            break;
        begin += decoded.length;
    }
    // Walk forward remembering where the last non-white character ended, so that
    // multi-byte sequences never have to be decoded backwards.
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        auto decoded = DecodeAt(text, i);
        i += decoded.length;
        if (!decoded.valid || !IsWhiteSpace(decoded.codePoint))
            end = i;
    }
    return text.substr(begin, end - begin);
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = DecodeAt(text, i);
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
        auto decoded = DecodeAt(text, i);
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
    while (i < a.size() && j < b.size()) {
        auto left = DecodeAt(a, i);
        auto right = DecodeAt(b, j);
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
    return i == a.size() && j == b.size();
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        auto decoded = DecodeAt(text, i);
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
        auto decoded = DecodeAt(text, i);
        if (decoded.valid)
            out.append(text.substr(i, decoded.length));
        else
            out.append("\uFFFD");
        i += decoded.length;
    }
    return out;
}

std::optional<std::int32_t> TryParseInt32(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsAsciiWhiteSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && IsAsciiWhiteSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end)
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            return std::nullopt;
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string FormatTwoDigits(std::int64_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value < 0 ? -value : value));
    return value < 0 ? std::string("-") + buffer : std::string(buffer);
}

std::string FormatHex8(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", value);
    return buffer;
}

} // namespace Quietwick::Core::Text
