#pragma once

#include <cstdint>
#include <string_view>

namespace Quietwick::Systems {

// The player's settings. Field order is the order in which they are stored. The member
// initialisers are the defaults everywhere: a new record, an absent preference, a volume
// that is not a number.
struct GameSettingsData {
    static constexpr float MinVolume = 0.0f;
    static constexpr float MaxVolume = 1.0f;
    static constexpr std::int32_t TextSpeedCount = 3; // 0 slow, 1 standard, 2 fast

    float masterVolume{1.0f};   // MinVolume .. MaxVolume after Normalize
    float ambienceVolume{0.8f}; // MinVolume .. MaxVolume
    float effectsVolume{1.0f};  // MinVolume .. MaxVolume
    std::int32_t textSpeed{1};  // 0 .. TextSpeedCount - 1
    bool vibrationEnabled{true};
    bool largeText{false};
    float musicVolume{0.8f}; // MinVolume .. MaxVolume; the score's own slider, added last

    // Clamps the volumes and textSpeed into their ranges; a volume that is not a number
    // takes its default.
    void Normalize();

    // By textSpeed; a value outside the range reads as the default speed.
    float CharactersPerSecond() const;      // 24, 38, 64
    float DialogueSpeedMultiplier() const;  // 0.88, 1.12, 1.45
    std::string_view TextSpeedName() const; // "慢", "标准", "快"

    friend bool operator==(const GameSettingsData&, const GameSettingsData&) = default;
};

} // namespace Quietwick::Systems
