#pragma once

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

    // WAV (any format SDL reads), mixed down to mono.
    static bool TryLoadWav(const std::string& path, AudioClip& clip, std::string& error);
    // Ogg Vorbis, mixed down to mono.
    static bool TryLoadOggVorbis(const std::string& path, AudioClip& clip, std::string& error);
    // Either format, told apart by the file's first bytes.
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
