#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quietwick::Engine {

class AudioMixer;

// Plays a mixer on SDL's default audio device. SDL's device thread pulls from the mixer in
// its callback; nothing else crosses to that thread.
class AudioDeviceOutput {
public:
    AudioDeviceOutput() = default;
    ~AudioDeviceOutput(); // closes the device
    AudioDeviceOutput(const AudioDeviceOutput&) = delete;
    AudioDeviceOutput& operator=(const AudioDeviceOutput&) = delete;

    // Opens the device at the mixer's rate (SDL converts if the hardware differs) and starts
    // playback. `mixer` must outlive the open device. Fails if already open.
    bool TryOpen(AudioMixer& mixer, std::string& error);
    void Close();
    bool IsOpen() const { return _device != 0; }
    int BufferFrames() const { return _bufferFrames; }

private:
    static void Callback(void* userData, std::uint8_t* stream, int length);

    AudioMixer* _mixer{nullptr};
    std::uint32_t _device{0};
    int _bufferFrames{0};
    std::vector<float> _mono; // the device thread's own buffer, sized when opened
};

} // namespace Quietwick::Engine
