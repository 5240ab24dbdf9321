#pragma once

#include "Systems/NightStartService.h"

#include <cstdint>
#include <string>

// Texts the game screen shows for a night it cannot start, shared with the story tools
// through the night start service.
namespace Quietwick::UI::GameScreenTexts {

inline constexpr const char* SessionStartFailure = Systems::NightStartService::SessionStartFailure;

inline std::string NightOutOfRange(std::int32_t night) {
    return Systems::NightStartService::NightOutOfRange(night);
}

} // namespace Quietwick::UI::GameScreenTexts
