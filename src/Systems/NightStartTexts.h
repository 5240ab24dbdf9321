#pragma once

#include <cstdint>
#include <string>

// Texts the game screen shows for a night it cannot start. Header-only, so that the story
// tools report a failed start in the words a player would see.
namespace Quietwick::Systems::NightStartTexts {

inline constexpr const char* SessionStartFailure = "剧情会话启动失败：";

inline std::string NightOutOfRange(std::int32_t night) {
    return "存档夜晚 " + std::to_string(night) + " 超出已配置范围。";
}

} // namespace Quietwick::Systems::NightStartTexts
