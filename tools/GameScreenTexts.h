#pragma once

#include <cstdint>
#include <string>

// Texts the game screen shows for a night it cannot start, so that the tools report a
// start exactly as a player would see it.
// FIXME: the game screen writes these inline; take them from it once it names them.
namespace Quietwick::Tools::GameScreenTexts {

inline constexpr const char* SessionStartFailure = "剧情会话启动失败：";

inline std::string NightOutOfRange(std::int32_t night) {
    return "存档夜晚 " + std::to_string(night) + " 超出已配置范围。";
}

} // namespace Quietwick::Tools::GameScreenTexts
