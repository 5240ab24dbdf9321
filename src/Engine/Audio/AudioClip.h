#pragma once

#include "Base/Result.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Quietwick::Engine {

// A mono clip of float samples (-1..1) at its own sample rate. Copies share the samples,
// which never change, so a source keeps playing a clip the caller has already let go of.
class AudioClip {
public:
    AudioClip() = default; // the empty clip

    // Non-finite samples become 0. A sample rate outside 1..384000 gives the empty clip.
    static AudioClip Create(std::string name, std::vector<float> samples, int sampleRate);

    // A WAV (PCM of 8, 16, 24 or 32 bits, or 32-bit float) or Ogg Vorbis file's bytes, told
    // apart by their first bytes and mixed down to mono. `location` names the file in error
    // texts, and its last path segment becomes the clip's name.
    static Base::Result<AudioClip> Decode(std::span<const std::byte> encoded, const std::string& location);
    // Reads the file at path and decodes it as above.
    static Base::Result<AudioClip> Load(const std::string& path);
    // Decode and Load in the out-parameter shape; on failure clip is left as it was.
    static bool TryDecode(std::span<const std::byte> encoded, const std::string& location, AudioClip& clip,
                          std::string& error);
    static bool TryLoad(const std::string& path, AudioClip& clip, std::string& error);

    bool IsEmpty() const { return SampleCount() == 0; }
    std::string Name() const;
    std::size_t SampleCount() const { return _data ? _data->samples.size() : 0; }
    int SampleRate() const { return _data ? _data->sampleRate : 0; }
    double Length() const; // seconds
    std::span<const float> Samples() const;

    friend bool operator==(const AudioClip& a, const AudioClip& b) { return a._data == b._data; }

private:
    struct Data {
        std::string name;
        std::vector<float> samples;
        int sampleRate{0};
    };
    std::shared_ptr<const Data> _data;
};

} // namespace Quietwick::Engine
