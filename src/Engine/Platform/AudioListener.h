#pragma once

namespace Quietwick::Engine {

// The global listener of the audio output: one volume that scales everything heard.
class IAudioListener {
public:
    virtual ~IAudioListener() = default;

    virtual float Volume() const = 0;
    virtual void SetVolume(float volume) = 0; // 0 silent .. 1 full scale
};

} // namespace Quietwick::Engine
