#pragma once

#include <string>
#include <vector>

namespace Quietwick::Engine {

// A mono clip of float samples in -1 .. 1.
struct AudioClip {
    std::string name;
    int sampleRate{44100};
    std::vector<float> samples;

    // Seconds; 0 for an empty clip or a missing rate.
    float Length() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

} // namespace Quietwick::Engine
