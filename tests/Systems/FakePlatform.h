#pragma once

#include "Engine/Platform/AudioListener.h"
#include "Engine/Platform/Haptics.h"
#include "Engine/Platform/Preferences.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Quietwick::Systems {

// Preferences in memory that count flushes and remember what was flushed.
class MemoryPreferences final : public Engine::IPreferences {
public:
    bool HasKey(std::string_view key) const override { return values.count(std::string(key)) != 0; }
    int GetInt(std::string_view key, int defaultValue) const override {
        auto found = values.find(std::string(key));
        // The type check has to come before std::get, which throws on the wrong alternative. A key
        // holding 2.0f therefore reads as defaultValue here, although HasKey says true for it.
        return found != values.end() && std::holds_alternative<int>(found->second)
                   ? std::get<int>(found->second)
                   : defaultValue;
    }
    float GetFloat(std::string_view key, float defaultValue) const override {
        auto found = values.find(std::string(key));
        return found != values.end() && std::holds_alternative<float>(found->second)
                   ? std::get<float>(found->second)
                   : defaultValue;
    }
    void SetInt(std::string_view key, int value) override { values[std::string(key)] = value; }
    void SetFloat(std::string_view key, float value) override { values[std::string(key)] = value; }
    void DeleteKey(std::string_view key) override { values.erase(std::string(key)); }
    bool Flush() override {
        // A full copy, so a later SetInt or DeleteKey changes values alone until the next Flush.
        flushed = values;
        ++flushCount;
        return true;
    }

    std::map<std::string, std::variant<int, float>> values;
    std::map<std::string, std::variant<int, float>> flushed;
    int flushCount{0};
};

class RecordingListener final : public Engine::IAudioListener {
public:
    float Volume() const override { return volume; }
    void SetVolume(float value) override {
        volume = value;
        history.push_back(value);
    }

    // Starts outside the 0 to 1 range of a real volume, so a listener nobody has set can be told
    // from a muted one.
    float volume{-1.0f};
    std::vector<float> history;
};

class FakeHaptics final : public Engine::IHaptics {
public:
    explicit FakeHaptics(bool mobile) : mobile(mobile) {}
    bool IsMobilePlatform() const override { return mobile; }
    void Vibrate() override { ++vibrations; }

    bool mobile;
    int vibrations{0};
};

} // namespace Quietwick::Systems
