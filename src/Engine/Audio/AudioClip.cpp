#include "Engine/Audio/AudioClip.h"

#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace Quietwick::Engine {

namespace {

constexpr int MaximumSampleRate = 384000;

std::string FileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

AudioClip AudioClip::Create(std::string name, std::vector<float> samples, int sampleRate) {
    AudioClip clip;
    if (sampleRate < 1 || sampleRate > MaximumSampleRate)
        return clip;
    for (float& sample : samples) {
        if (!std::isfinite(sample))
            sample = 0;
    }
    auto data = std::make_shared<Data>();
    data->name = std::move(name);
    data->samples = std::move(samples);
    data->sampleRate = sampleRate;
    clip._data = std::move(data);
    return clip;
}

std::string AudioClip::Name() const {
    return _data ? _data->name : std::string();
}

double AudioClip::Length() const {
    return _data ? static_cast<double>(_data->samples.size()) / _data->sampleRate : 0.0;
}

std::span<const float> AudioClip::Samples() const {
    return _data ? std::span<const float>(_data->samples) : std::span<const float>();
}

bool AudioClip::TryLoadWav(const std::string& path, AudioClip& clip, std::string& error) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) {
        error = "Cannot read WAV file " + path + ": " + SDL_GetError();
        return false;
    }
    SDL_AudioCVT convert;
    const int built =
        SDL_BuildAudioCVT(&convert, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, spec.freq);
    if (built < 0) {
        SDL_FreeWAV(buffer);
        error = "Cannot convert WAV file " + path + ": " + SDL_GetError();
        return false;
    }
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(convert.len_mult));
    if (length > 0)
        std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    convert.buf = work.data();
    convert.len = static_cast<int>(length);
    if (built > 0 && SDL_ConvertAudio(&convert) != 0) {
        error = "Cannot convert WAV file " + path + ": " + SDL_GetError();
        return false;
    }
    const std::size_t bytes = built > 0 ? static_cast<std::size_t>(convert.len_cvt) : length;
    std::vector<float> samples(bytes / sizeof(float));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
    clip = Create(FileName(path), std::move(samples), spec.freq);
    if (clip.SampleRate() == 0) {
        error = "WAV file " + path + " has an unusable sample rate " + std::to_string(spec.freq);
        return false;
    }
    return true;
}

bool AudioClip::TryLoadOggVorbis(const std::string& path, AudioClip& clip, std::string& error) {
    int vorbisError = 0;
    stb_vorbis* vorbis = stb_vorbis_open_filename(path.c_str(), &vorbisError, nullptr);
    if (!vorbis) {
        error =
            "Cannot read Ogg Vorbis file " + path + " (stb_vorbis error " + std::to_string(vorbisError) + ")";
        return false;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    const int channels = info.channels;
    std::vector<float> samples;
    if (const unsigned int total = stb_vorbis_stream_length_in_samples(vorbis); total > 0)
        samples.reserve(total);
    std::vector<float> frame(static_cast<std::size_t>(channels) * 4096);
    for (;;) {
        const int frames = stb_vorbis_get_samples_float_interleaved(vorbis, channels, frame.data(),
                                                                    static_cast<int>(frame.size()));
        if (frames <= 0)
            break;
        for (int i = 0; i < frames; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += frame[static_cast<std::size_t>(i * channels + c)];
            samples.push_back(sum / static_cast<float>(channels));
        }
    }
    stb_vorbis_close(vorbis);
    clip = Create(FileName(path), std::move(samples), static_cast<int>(info.sample_rate));
    if (clip.SampleRate() == 0) {
        error =
            "Ogg Vorbis file " + path + " has an unusable sample rate " + std::to_string(info.sample_rate);
        return false;
    }
    return true;
}

bool AudioClip::TryLoad(const std::string& path, AudioClip& clip, std::string& error) {
    char magic[4] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "Cannot open audio file " + path;
        return false;
    }
    const std::size_t read = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    if (read == 4 && std::memcmp(magic, "OggS", 4) == 0)
        return TryLoadOggVorbis(path, clip, error);
    if (read == 4 && std::memcmp(magic, "RIFF", 4) == 0)
        return TryLoadWav(path, clip, error);
    error = "Audio file " + path + " is neither WAV nor Ogg Vorbis";
    return false;
}

} // namespace Quietwick::Engine
