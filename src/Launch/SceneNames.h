#pragma once

#include <string_view>

namespace Quietwick::Launch {

// The game's three scenes.
struct SceneNames {
    static constexpr std::string_view Bootstrap = "Bootstrap";
    static constexpr std::string_view MainMenu = "MainMenu";
    static constexpr std::string_view Game = "Game";
};

} // namespace Quietwick::Launch
