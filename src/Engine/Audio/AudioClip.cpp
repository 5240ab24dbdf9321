/*
 * Decodes WAV and Ogg Vorbis bytes into mono float clips. Decode chooses the decoder from the
 * first four bytes, and Load does the same after reading a file. Both decoders average the
 * channels into one and finish in Create, which checks the sample rate, silences unusable samples
 * and puts everything behind a shared pointer. A clip without that data is the empty clip, for
 * which Name, Length and Samples give empty or zero results. Failures travel as Base::Result
 * errors that name the location.
 */
#include "Engine/Audio/AudioClip.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace Quietwick::Engine {

namespace {

constexpr int MaximumSampleRate = 384000;
constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatFloat = 3;
constexpr std::uint16_t FormatExtensible = 0xFFFE;

// Only '/' separates folders here: "voice/anna.ogg" gives "anna.ogg", and a path without a slash
// is returned whole.
std::string FileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasTag(std::span<const std::byte> bytes, std::size_t at, const char* tag) {
    // The size test must come first: it makes a tag beyond the end a plain mismatch instead of a
    // read out of bounds.
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// Reads count bytes (at most 4), least significant first, by starting from the last one: 44 AC 00
// 00 in hex becomes 0xAC44, or 44100. It does not check the range, so callers do that beforehand.
std::uint32_t Little(std::span<const std::byte> bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// One sample as a float in -1..1, scaled exactly as SDL converts each format, so clips sound
// as they did when SDL read them.
float Sample(std::span<const std::byte> bytes, std::size_t at, std::uint16_t format, int bits) {
    // Floats are taken bit for bit, without scaling or clamping; Create later replaces NaN and
    // infinity.
    if (format == FormatFloat) {
        const std::uint32_t raw = Little(bytes, at, 4);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    switch (bits) {
    case 8:
        // 8-bit WAV samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
        // gives 0.9921875.
        return static_cast<float>(std::to_integer<int>(bytes[at])) * (1.0f / 128.0f) - 1.0f;
    case 16:
        // The cast to int16_t restores the sign: 0x8000 becomes -32768 and so -1, while 0x4000
        // gives 0.5.
        return static_cast<float>(static_cast<std::int16_t>(Little(bytes, at, 2))) * (1.0f / 32768.0f);
    case 24: {
        // Sign-extended from its top byte.
        const auto value = static_cast<std::int32_t>(Little(bytes, at, 3) << 8) >> 8;
        return static_cast<float>(value) * (1.0f / 8388607.0f);
    }
    default:
        // The low byte is dropped, as SDL does.
        return static_cast<float>(static_cast<std::int32_t>(Little(bytes, at, 4)) >> 8) * (1.0f / 8388607.0f);
    }
}

// RIFF/WAVE: the "fmt " chunk, then the "data" chunk; other chunks are skipped. The RIFF size
// is not trusted (writers that stream leave it wrong), and a data chunk cut short keeps its
// whole frames.
Base::Result<AudioClip> DecodeWav(std::span<const std::byte> bytes, const std::string& location) {
    auto fail = [&](const std::string& reason) {
        return Base::Error{"Cannot read WAV file " + location + ": " + reason};
    };
    // Passing both tests proves that at least 12 bytes exist, which is where the first chunk
    // header may begin.
    if (!HasTag(bytes, 0, "RIFF") || !HasTag(bytes, 8, "WAVE"))
        return fail("not a RIFF/WAVE file");
    std::uint16_t format = 0;
    int channels = 0;
    std::uint32_t rate = 0;
    int blockAlign = 0;
    int bits = 0;
    bool haveFormat = false;
    std::size_t at = 12;
    while (true) {
        // A chunk header takes 8 bytes. This test also keeps the subtraction for available from
        // wrapping below zero.
        if (bytes.size() < at + 8)
            return fail(haveFormat ? "no data chunk" : "no fmt chunk");
        const std::size_t size = Little(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        const std::size_t available = bytes.size() - body;
        if (HasTag(bytes, at, "fmt ")) {
            // Both the declared size and the bytes present must cover the 16 bytes read below.
            if (size < 16 || available < 16)
                return fail("fmt chunk too short");
            format = static_cast<std::uint16_t>(Little(bytes, body, 2));
            channels = static_cast<int>(Little(bytes, body + 2, 2));
            rate = Little(bytes, body + 4, 4);
            blockAlign = static_cast<int>(Little(bytes, body + 12, 2));
            bits = static_cast<int>(Little(bytes, body + 14, 2));
            if (format == FormatExtensible) {
                if (size < 40 || available < 40)
                    return fail("extensible fmt chunk too short");
                // In the extensible form the first two bytes of the GUID hold the real format
                // code, so the checks at the data chunk see 1 or 3 as in a plain header.
                format = static_cast<std::uint16_t>(Little(bytes, body + 24, 2)); // the sub-format GUID
            }
            haveFormat = true;
        } else if (HasTag(bytes, at, "data")) {
            if (!haveFormat)
                return fail("data chunk before the fmt chunk");
            const bool pcm = format == FormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floats = format == FormatFloat && bits == 32;
            if (!pcm && !floats)
                return fail("unsupported encoding " + std::to_string(format) + " with " +
                            std::to_string(bits) + " bits");
            if (channels < 1 || channels > 255)
                return fail("invalid channel count " + std::to_string(channels));
            const int bytesPerSample = bits / 8;
            // Keeps every sample read inside its frame, and blockAlign above zero for the division
            // below. 16-bit stereo needs at least 4; a larger value is accepted and the extra
            // bytes of each frame are skipped.
            if (blockAlign < channels * bytesPerSample)
                return fail("invalid block alignment " + std::to_string(blockAlign));
            // Compared while still unsigned, because a huge rate would turn negative as an int.
            // Create would answer a bad rate with an empty clip, so the error has to be raised
            // here.
            if (rate < 1 || rate > static_cast<std::uint32_t>(MaximumSampleRate))
                return fail("unusable sample rate " + std::to_string(rate));
            // The division drops an incomplete last frame: 10 bytes present with 4-byte frames
            // give 2 frames.
            const std::size_t frames = std::min(size, available) / static_cast<std::size_t>(blockAlign);
            std::vector<float> samples(frames);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                const std::size_t start = body + frame * static_cast<std::size_t>(blockAlign);
                if (channels == 2) {
                    samples[frame] =
                        (Sample(bytes, start, format, bits) +
                         Sample(bytes, start + static_cast<std::size_t>(bytesPerSample), format, bits)) *
                        0.5f;
                    continue;
                }
                float sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += Sample(bytes, start + static_cast<std::size_t>(c * bytesPerSample), format, bits);
                samples[frame] = channels == 1 ? sum : sum / static_cast<float>(channels);
            }
            return AudioClip::Create(FileName(location), std::move(samples), static_cast<int>(rate));
        }
        // A skipped chunk that claims more than is left has no successor, so this ends like
        // running out of chunks.
        if (size > available)
            return fail(haveFormat ? "no data chunk" : "no fmt chunk");
        // A chunk of 5 bytes is followed by one padding byte, so the next header starts at body +
        // 6.
        at = body + size + (size & 1); // chunks are padded to an even length
    }
}

Base::Result<AudioClip> DecodeOggVorbis(std::span<const std::byte> bytes, const std::string& location) {
    int vorbisError = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &vorbisError, nullptr);
    if (!vorbis)
        return Base::Error{"Cannot read Ogg Vorbis file " + location + " (stb_vorbis error " +
                           std::to_string(vorbisError) + ")"};
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    const int channels = info.channels;
    std::vector<float> samples;
    // The length only sizes the reservation; the loop below decides how many samples the clip
    // really gets.
    if (const unsigned int total = stb_vorbis_stream_length_in_samples(vorbis); total > 0)
        samples.reserve(total);
    // Room for 4096 frames of all channels, so stereo uses 8192 floats. The call below takes the
    // size in floats but returns frames per channel, and 0 at the end.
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
    // Closed before any return that follows, so the decoder is not leaked. info is a copy and
    // stays usable afterwards.
    stb_vorbis_close(vorbis);
    AudioClip clip =
        AudioClip::Create(FileName(location), std::move(samples), static_cast<int>(info.sample_rate));
    // Create reports a refused rate only through an empty clip, so it is turned into an error
    // here.
    if (clip.SampleRate() == 0)
        return Base::Error{"Ogg Vorbis file " + location + " has an unusable sample rate " +
                           std::to_string(info.sample_rate)};
    return clip;
}

} // namespace

// A rate outside 1 to MaximumSampleRate yields an empty clip, not an error; callers that need a
// reason must check for it themselves.
AudioClip AudioClip::Create(std::string name, std::vector<float> samples, int sampleRate) {
    AudioClip clip;
    if (sampleRate < 1 || sampleRate > MaximumSampleRate)
        return clip;
    // One NaN or infinity would spread into every later sum it enters, so such samples become
    // silence.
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
    // Samples are mono, so count over rate is seconds: 22050 samples at 44100 last 0.5. The rate
    // cannot be zero, since Create refuses it.
    return _data ? static_cast<double>(_data->samples.size()) / _data->sampleRate : 0.0;
}

// The span points into the shared data and is valid only while some clip still holds that data.
std::span<const float> AudioClip::Samples() const {
    return _data ? std::span<const float>(_data->samples) : std::span<const float>();
}

Base::Result<AudioClip> AudioClip::Decode(std::span<const std::byte> encoded, const std::string& location) {
    // The content decides, not the file extension, so an Ogg file named .wav still decodes. Input
    // shorter than four bytes matches neither tag and ends in the error.
    if (HasTag(encoded, 0, "OggS"))
        return DecodeOggVorbis(encoded, location);
    if (HasTag(encoded, 0, "RIFF"))
        return DecodeWav(encoded, location);
    return Base::Error{"Audio file " + location + " is neither WAV nor Ogg Vorbis"};
}

Base::Result<AudioClip> AudioClip::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Base::Error{"Cannot open audio file " + path};
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return Base::Error{"Cannot read audio file " + path};
    return Decode(std::as_bytes(std::span<const char>(text)), path);
}

bool AudioClip::TryDecode(std::span<const std::byte> encoded, const std::string& location, AudioClip& clip,
                          std::string& error) {
    return Base::TryUnpack(Decode(encoded, location), clip, error);
}

bool AudioClip::TryLoad(const std::string& path, AudioClip& clip, std::string& error) {
    return Base::TryUnpack(Load(path), clip, error);
}

} // namespace Quietwick::Engine
