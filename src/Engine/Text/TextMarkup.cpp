/*
 * Turns UTF-8 text with inline size and color tags into code points, each paired with the style in
 * force where it stands. Parse walks the bytes once, keeping open sizes and colours on two stacks;
 * the helpers above it accept or refuse a tag's value. A tag that is refused stays in the text as
 * ordinary characters.
 */
#include "Engine/Text/TextMarkup.h"

#include "Base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace Quietwick::Engine {

namespace {

constexpr float MinimumSize = 1.0f;
constexpr float MaximumSize = 512.0f;

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, so the prefix must already be lower case.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiLower(text[i]) != prefix[i])
            return false;
    }
    return true;
}

bool EqualsIgnoreCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && StartsWithIgnoreCase(text, lower);
}

// The scan comes first because from_chars would also take a minus sign, an exponent or "inf". So
// "1.5" passes, "5." and "1e3" are refused, "0" is refused, and "0.5" and "900" are clamped to 1
// and 512.
std::optional<float> ParseSize(std::string_view value) {
    // Digits with an optional fraction; no sign, exponent or unit.
    if (value.empty() || value.front() == '.' || value.back() == '.')
        return std::nullopt;
    bool seenDot = false;
    for (char c : value) {
        if (c == '.' && !seenDot)
            seenDot = true;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    float size = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    if (error != std::errc() || end != value.data() + value.size() || size <= 0)
        return std::nullopt;
    return std::clamp(size, MinimumSize, MaximumSize);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Takes #RRGGBB or #RRGGBBAA; without the last pair alpha stays 255. "#FF8000" gives 255, 128, 0,
// 255. The length check also ensures that every high digit has a low one after it.
std::optional<Color> ParseColor(std::string_view value) {
    if (value.size() != 7 && value.size() != 9)
        return std::nullopt;
    if (value[0] != '#')
        return std::nullopt;
    std::uint8_t channels[4] = {0, 0, 0, 255};
    for (std::size_t i = 1, k = 0; i < value.size(); i += 2, ++k) {
        const int high = HexDigit(value[i]);
        const int low = HexDigit(value[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[k] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

} // namespace

MarkupText TextMarkup::Parse(std::string_view utf8, CharacterStyle base, bool readTags) {
    // NaN is handled apart because clamp would let it through.
    base.size = std::isnan(base.size) ? MinimumSize : std::clamp(base.size, MinimumSize, MaximumSize);
    MarkupText result;
    result.characters.reserve(utf8.size());
    result.styles.reserve(utf8.size());
    // Separate stacks let size and color tags close in any order. A tag left open holds to the end
    // of the text.
    std::vector<float> sizes;
    std::vector<Color> colors;
    auto current = [&] {
        return CharacterStyle{sizes.empty() ? base.size : sizes.back(),
                              colors.empty() ? base.color : colors.back()};
    };

    std::size_t i = 0;
    while (i < utf8.size()) {
        if (readTags && utf8[i] == '<') {
            const std::size_t close = utf8.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view tag = utf8.substr(i + 1, close - i - 1);
                bool consumed = false;
                if (StartsWithIgnoreCase(tag, "size=")) {
                    if (auto size = ParseSize(tag.substr(5))) {
                        sizes.push_back(*size);
                        consumed = true;
                    }
                } else if (StartsWithIgnoreCase(tag, "color=")) {
                    if (auto color = ParseColor(tag.substr(6))) {
                        colors.push_back(*color);
                        consumed = true;
                    }
                } else if (EqualsIgnoreCase(tag, "/size") && !sizes.empty()) {
                    sizes.pop_back();
                    consumed = true;
                } else if (EqualsIgnoreCase(tag, "/color") && !colors.empty()) {
                    colors.pop_back();
                    consumed = true;
                }
                if (consumed) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // After a refused tag only its "<" is taken as a character, and scanning resumes right
        // behind it. In "<<size=20>" the first bracket is therefore shown and the tag after it
        // still works.
        const Base::Text::Utf8Character character = Base::Text::DecodeUtf8(utf8, i);
        result.characters.push_back(character.codePoint);
        result.styles.push_back(current());
        i += character.length;
    }
    return result;
}

// Goes through Parse, so it drops exactly the tags that a parse with tags enabled consumes.
std::string TextMarkup::PlainText(std::string_view utf8) {
    std::string plain;
    for (const char32_t c : Parse(utf8, CharacterStyle{}).characters)
        Base::Text::AppendUtf8(plain, c);
    return plain;
}

} // namespace Quietwick::Engine
