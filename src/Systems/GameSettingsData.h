#pragma once

#include <cstdint>
#include <string_view>

namespace Quietwick::Systems {

// The player's settings. Field order is the order in which they are stored.
struct GameSettingsData {
    float masterVolume{1.0f};   // 0 .. 1 after Normalize
    float ambienceVolume{0.8f}; // 0 .. 1
    float effectsVolume{1.0f};  // 0 .. 1
    std::int32_t textSpeed{1};  // 0 slow, 1 standard, 2 fast
    bool vibrationEnabled{true};
    bool largeText{false};

    // Clamps the volumes to 0 .. 1 and textSpeed to 0 .. 2; a volume that is not a
    // number takes its default.
    void Normalize();

    // By textSpeed; a value outside 0 .. 2 reads as standard.
    float CharactersPerSecond() const;      // 24, 38, 64
    float DialogueSpeedMultiplier() const;  // 0.88, 1.12, 1.45
    std::string_view TextSpeedName() const; // "慢", "标准", "快"

    friend bool operator==(const GameSettingsData&, const GameSettingsData&) = default;
};

} // namespace Quietwick::Systems
