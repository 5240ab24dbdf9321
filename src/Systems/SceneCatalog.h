#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// The backgrounds a story line can stand on, by id. Each is a picture rendered at build time
// to "scenes/<id>.png" in the built assets, PictureWidth x PictureHeight: the tallest
// reference canvas, which shorter screens crop. Header-only, so the story tools can check
// ids against it without linking a picture library.
namespace Quietwick::Systems::SceneCatalog {

inline constexpr int PictureWidth = 1080;
inline constexpr int PictureHeight = 2400;
inline constexpr std::string_view Folder = "scenes";
inline constexpr std::string_view Extension = ".png";

// Intended darkness: no picture, the bare backdrop.
inline constexpr std::string_view Black = "black";

inline constexpr std::array<std::string_view, 16> Backgrounds{{
    "store_counter", // the store from behind the counter; every night's default
    "store_counter_dark",
    "store_counter_dawn",
    "store_aisle", // an aisle and the fridge wall
    "store_aisle_dark",
    "store_door", // the glass door and front from inside, the street and the stop beyond
    "back_room",  // 后屋/值班室
    "stockroom",  // 仓库, the back door to the yard
    "depot_yard", // 车场
    "parcel_lockers",
    "bus_stop", // 城西站 across the street
    "bus_stop_dawn",
    "bus_inside", // bus 016/017
    "dam_road",   // 坝上路
    "reservoir",  // 水库旧站
    "reservoir_dawn",
}};

inline constexpr bool IsBackground(std::string_view id) {
    return std::find(Backgrounds.begin(), Backgrounds.end(), id) != Backgrounds.end();
}

// A background or black: anything a story line may name as its scene.
inline constexpr bool IsScene(std::string_view id) {
    return id == Black || IsBackground(id);
}

} // namespace Quietwick::Systems::SceneCatalog
