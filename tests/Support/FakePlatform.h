/*
 * Lets tests steer and observe what code asks of the platform interfaces, with no device behind
 * them. What a caller sets or triggers is kept in public fields, and what it asks for comes from
 * those fields, so a test can change an answer between calls.
 */
#pragma once

#include "Engine/Platform/AudioListener.h"
#include "Engine/Platform/Haptics.h"
#include "Engine/Platform/Storage.h"
#include "Engine/Storage/MemoryPreferences.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quietwick::Systems {

// The one in-memory preferences store of the engine serves these tests too.
using Engine::MemoryPreferences;

class RecordingListener final : public Engine::IAudioListener {
public:
    float Volume() const override { return volume; }
    void SetVolume(float value) override {
        volume = value;
        // Repeated equal values are kept too, so a test can count the calls.
        history.push_back(value);
    }

    // Volume() returns -1 until the first SetVolume call.
    float volume{-1.0f};
    std::vector<float> history;
};

// A data directory (or none) over a given file system.
class FakeStorage final : public Engine::IStorage {
public:
    FakeStorage(std::optional<std::string> directory, std::shared_ptr<Engine::IFileSystem> fileSystem)
        : directory(std::move(directory)), fileSystem(std::move(fileSystem)) {}
    std::optional<std::string> DataDirectory() const override { return directory; }
    std::shared_ptr<Engine::IFileSystem> FileSystem() override { return fileSystem; }

    // When empty, DataDirectory() reports no directory, while FileSystem() still returns the one
    // passed in.
    std::optional<std::string> directory;
    std::shared_ptr<Engine::IFileSystem> fileSystem;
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
