/*
 * Turns screen margins into the rectangle left for content and reads such margins from option
 * text. Parsing stores just the margins and their unit; the screen size comes in with Apply, so
 * one parsed value serves a window of any size.
 */
#include "Engine/Host/SafeAreaInsets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace Quietwick::Engine {

RectF SafeAreaInsets::Apply(int width, int height) const {
    const float w = static_cast<float>(std::max(width, 0));
    const float h = static_cast<float>(std::max(height, 0));
    // Fractions on all four sides, left and right included, are shares of the height; pixel
    // margins keep a factor of 1.
    const float scale = unit == Unit::FractionOfHeight ? h : 1.0f;
    const float l = left * scale;
    const float r = right * scale;
    const float t = top * scale;
    const float b = bottom * scale;
    const float safeWidth = std::max(w - l - r, 0.0f);
    const float safeHeight = std::max(h - t - b, 0.0f);
    // y starts at the bottom margin: 100 top and 40 bottom pixels on 800 × 600 give y 40, height
    // 460. Oversized margins give size zero, with the corner kept within the screen.
    return RectF{std::min(l, w), std::min(b, h), safeWidth, safeHeight};
}

bool TryParseSafeAreaOption(std::string_view text, SafeAreaInsets& insets, std::string& error) {
    if (text == "none") {
        insets = SafeAreaInsets{};
        return true;
    }
    if (text == "notch") {
        insets = SafeAreaInsets{SafeAreaInsets::Unit::FractionOfHeight, 0.03f, 0.02f, 0.0f, 0.0f};
        return true;
    }
    std::vector<float> values;
    std::size_t start = 0;
    // The loop still runs when start equals the size, so "50," yields a last, empty part and is
    // rejected, as is empty text.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view part = text.substr(start, comma - start);
        float value = 0.0f;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc{} || end != part.data() + part.size() || !std::isfinite(value) ||
            value < 0.0f) {
            error = "--safe-area takes none, notch, or TOP,BOTTOM[,LEFT,RIGHT] in pixels; got \"" +
                    std::string(text) + "\"";
            return false;
        }
        values.push_back(value);
        start = comma + 1;
    }
    if (values.size() != 2 && values.size() != 4) {
        error = "--safe-area takes two or four margins (TOP,BOTTOM[,LEFT,RIGHT]); got \"" +
                std::string(text) + "\"";
        return false;
    }
    // Assigned after all checks, so rejected text leaves the caller's insets unchanged.
    insets = SafeAreaInsets{SafeAreaInsets::Unit::Pixels, values[0], values[1],
                            values.size() == 4 ? values[2] : 0.0f, values.size() == 4 ? values[3] : 0.0f};
    error.clear();
    return true;
}

} // namespace Quietwick::Engine
