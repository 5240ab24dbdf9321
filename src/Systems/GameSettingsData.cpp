#include "Systems/GameSettingsData.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quietwick::Systems {

namespace {

struct TextSpeed {
    std::string_view name;
    float charactersPerSecond;
    float dialogueSpeedMultiplier;
};

constexpr std::array<TextSpeed, GameSettingsData::TextSpeedCount> TextSpeeds{
    TextSpeed{"慢", 24.0f, 0.88f},
    TextSpeed{"标准", 38.0f, 1.12f},
    TextSpeed{"快", 64.0f, 1.45f},
};

const TextSpeed& TextSpeedOf(std::int32_t textSpeed) {
    if (textSpeed < 0 || textSpeed >= GameSettingsData::TextSpeedCount)
        textSpeed = GameSettingsData{}.textSpeed;
    return TextSpeeds[static_cast<std::size_t>(textSpeed)];
}

// Clamping keeps NaN as NaN, and a NaN gain would silence or break the audio output,
// so a volume that is not a number (only a damaged store holds one) takes the default.
float ClampVolume(float volume, float defaultValue) {
    if (std::isnan(volume))
        return defaultValue;
    return std::clamp(volume, GameSettingsData::MinVolume, GameSettingsData::MaxVolume);
}

} // namespace

void GameSettingsData::Normalize() {
    const GameSettingsData defaults;
    masterVolume = ClampVolume(masterVolume, defaults.masterVolume);
    ambienceVolume = ClampVolume(ambienceVolume, defaults.ambienceVolume);
    effectsVolume = ClampVolume(effectsVolume, defaults.effectsVolume);
    musicVolume = ClampVolume(musicVolume, defaults.musicVolume);
    textSpeed = std::clamp(textSpeed, 0, TextSpeedCount - 1);
}

float GameSettingsData::CharactersPerSecond() const {
    return TextSpeedOf(textSpeed).charactersPerSecond;
}

float GameSettingsData::DialogueSpeedMultiplier() const {
    return TextSpeedOf(textSpeed).dialogueSpeedMultiplier;
}

std::string_view GameSettingsData::TextSpeedName() const {
    return TextSpeedOf(textSpeed).name;
}

} // namespace Quietwick::Systems
