#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

// How much height the game screen leaves a figure standing above the dialogue box: the
// numbers of its layout, bottom up, so that the story tools can tell an author when a line
// would shrink its speaker too far without building the screen.
namespace Quietwick::Systems::PortraitFit {

inline constexpr float ShortestCanvas = 1920; // 9:16; taller phones only add room
inline constexpr float TopBar = 184;
inline constexpr float BottomMargin = 40;
inline constexpr float Gap = 24;
inline constexpr float ChoiceSpacing = 20;
inline constexpr float TapHeight = 132;
inline constexpr float ReaderBarLift = 42;
inline constexpr float ShortestBox = 300;
inline constexpr float TallestBox = 640;
inline constexpr float BoxPadding = 64 + 48;
inline constexpr float ShortestPortrait = 240;
inline constexpr float TextWidth = 1080 - 2 * 48 - 2 * 64;
inline constexpr float LineSpacing = 1.3f;
inline constexpr float PortraitHeight = 1200; // the pictures' height at scale 1
// Below this a figure's face is too small to read as a face on a phone.
inline constexpr float SmallestScale = 0.3f;

// The dialogue box's height for a line of `characters` (full-width) at `bodySize`.
inline float BoxHeight(std::size_t characters, float bodySize) {
    const float perLine = std::max(std::floor(TextWidth / bodySize), 1.0f);
    const float lines = std::max(std::ceil(static_cast<float>(characters) / perLine), 1.0f);
    return std::clamp(lines * bodySize * LineSpacing + BoxPadding, ShortestBox, TallestBox);
}

// The figure's scale on a canvas of `canvasHeight` for such a line with `choices` offered.
inline float Scale(float canvasHeight, std::size_t characters, float bodySize, std::size_t choices) {
    const float room = canvasHeight - TopBar - BottomMargin;
    const float box = BoxHeight(characters, bodySize);
    float below = TapHeight + Gap; // the continue button
    if (choices > 0) {
        const float needed =
            static_cast<float>(choices) * TapHeight + static_cast<float>(choices - 1) * ChoiceSpacing;
        const float fits = room - box - ReaderBarLift - TapHeight - 2 * Gap - ShortestPortrait;
        below = std::max(std::min(needed, fits), TapHeight) + Gap;
    }
    const float figure = room - below - box - ReaderBarLift - TapHeight;
    return std::clamp(figure / PortraitHeight, 0.0f, 1.0f);
}

} // namespace Quietwick::Systems::PortraitFit
