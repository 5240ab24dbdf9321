#pragma once

#include "Engine/Platform/Geometry.h"

#include <string>
#include <string_view>

namespace Quietwick::Engine {

// Unsafe margins of a screen, for backends that simulate a phone's notch and gesture bar
// on a desktop window. Either pixels, or fractions of the screen height (a preset keeps
// its proportions when the window is resized).
struct SafeAreaInsets {
    enum class Unit { Pixels, FractionOfHeight };
    Unit unit{Unit::Pixels};
    float top{0.0f};
    float bottom{0.0f};
    float left{0.0f};
    float right{0.0f};

    // The safe area of a width × height screen, origin lower-left, never negative in size.
    RectF Apply(int width, int height) const;

    friend bool operator==(const SafeAreaInsets&, const SafeAreaInsets&) = default;
};

// Reads the value of the game's --safe-area option:
//   "none"                 the whole screen
//   "notch"                a notch at the top (3% of the height) and a gesture bar at the
//                          bottom (2%): on a 1080 × 2400 screen, y 48 and height 2280
//   "TOP,BOTTOM[,LEFT,RIGHT]"  margins in pixels, non-negative decimals
bool TryParseSafeAreaOption(std::string_view text, SafeAreaInsets& insets, std::string& error);

} // namespace Quietwick::Engine
