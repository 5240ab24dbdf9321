#include "Systems/GameSettingsData.h"

#include <algorithm>
#include <cmath>

namespace Quietwick::Systems {

namespace {

// Clamping keeps NaN as NaN, and a NaN gain would silence or break the audio output,
// so a volume that is not a number (only a damaged store holds one) takes the default.
float ClampVolume(float volume, float defaultValue) {
    if (std::isnan(volume))
        return defaultValue;
    return std::clamp(volume, 0.0f, 1.0f);
}

} // namespace

void GameSettingsData::Normalize() {
    const GameSettingsData defaults;
    masterVolume = ClampVolume(masterVolume, defaults.masterVolume);
    ambienceVolume = ClampVolume(ambienceVolume, defaults.ambienceVolume);
    effectsVolume = ClampVolume(effectsVolume, defaults.effectsVolume);
    textSpeed = std::clamp(textSpeed, 0, 2);
}

float GameSettingsData::CharactersPerSecond() const {
    switch (textSpeed) {
    case 0:
        return 24.0f;
    case 2:
        return 64.0f;
    default:
        return 38.0f;
    }
}

float GameSettingsData::DialogueSpeedMultiplier() const {
    switch (textSpeed) {
    case 0:
        return 0.88f;
    case 2:
        return 1.45f;
    default:
        return 1.12f;
    }
}

std::string_view GameSettingsData::TextSpeedName() const {
    switch (textSpeed) {
    case 0:
        return "慢";
    case 2:
        return "快";
    default:
        return "标准";
    }
}

} // namespace Quietwick::Systems
