#pragma once

#include "Engine/Scene/GameObject.h"

#include <string_view>

namespace Quietwick::UI {

// The title screen's key art, full bleed behind the menu: the picture cropped as the scenes
// are, its calm top left clear for the title, and the dark rising over its lower half so
// that the buttons read on it. Without the picture, the bare night.
Engine::GameObject& BuildKeyArt(Engine::GameObject& canvas);

inline constexpr std::string_view KeyArtId = "title";

} // namespace Quietwick::UI
