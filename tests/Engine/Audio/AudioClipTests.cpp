#include "Engine/Audio/AudioClip.h"
#include "TemporaryDirectory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using Quietwick::Engine::AudioClip;

namespace {

// Writes a canonical RIFF/WAVE file: format 1 (PCM) or 3 (IEEE float).
std::string WriteWav(const Quietwick::TestSupport::TemporaryDirectory& directory, const std::string& name,
                     std::uint16_t format, std::uint16_t bits, std::uint16_t channels, std::uint32_t rate,
                     const std::vector<std::uint8_t>& data) {
    const std::string path = directory / name;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    out.write("RIFF", 4);
    u32(static_cast<std::uint32_t>(36 + data.size()));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    u32(rate * blockAlign);
    u16(blockAlign);
    u16(bits);
    out.write("data", 4);
    u32(static_cast<std::uint32_t>(data.size()));
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
}

template <typename T>
std::vector<std::uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(AudioClip, CreateFromSamples) {
    const AudioClip clip = AudioClip::Create("Confirm", std::vector<float>(3528, 0.25f), 22050);
    EXPECT_EQ(clip.Name(), "Confirm");
    EXPECT_EQ(clip.SampleCount(), 3528u);
    EXPECT_EQ(clip.SampleRate(), 22050);
    EXPECT_DOUBLE_EQ(clip.Length(), 0.16);

    const AudioClip cleaned = AudioClip::Create("x", {NAN, INFINITY, 0.5f}, 8000);
    EXPECT_EQ(std::vector<float>(cleaned.Samples().begin(), cleaned.Samples().end()),
              (std::vector<float>{0, 0, 0.5f}));
    EXPECT_TRUE(AudioClip::Create("x", {1, 2}, 0).IsEmpty());
    EXPECT_TRUE(AudioClip().IsEmpty());
    EXPECT_EQ(AudioClip().Length(), 0);
}

TEST(AudioClip, WavFormatsAreReadAsMono) {
    struct Case {
        const char* name;
        std::uint16_t format, bits, channels;
        std::vector<std::uint8_t> data;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"pcm16-mono.wav",
         1,
         16,
         1,
         Bytes<std::int16_t>({0, 16384, -16384, 32767}),
         {0, 0.5f, -0.5f, 32767 / 32768.0f}},
        // Stereo frames are averaged.
        {"pcm16-stereo.wav", 1, 16, 2, Bytes<std::int16_t>({16384, 0, -8192, -8192}), {0.25f, -0.25f}},
        {"float-mono.wav", 3, 32, 1, Bytes<float>({0.125f, -1.0f}), {0.125f, -1.0f}},
        {"pcm8-mono.wav", 1, 8, 1, {128, 192, 64}, {0, 0.5f, -0.5f}},
    };
    const Quietwick::TestSupport::TemporaryDirectory directory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteWav(directory, c.name, c.format, c.bits, c.channels, 11025, c.data);
        AudioClip clip;
        std::string error;
        ASSERT_TRUE(AudioClip::TryLoad(path, clip, error)) << error;
        EXPECT_EQ(clip.SampleRate(), 11025);
        EXPECT_EQ(clip.Name(), c.name);
        ASSERT_EQ(clip.SampleCount(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(clip.Samples()[i], c.expected[i], 1e-3f) << i;
    }
}

TEST(AudioClip, UnreadableFilesFailWithTheirPath) {
    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::string garbage = directory / "garbage.wav";
    std::ofstream(garbage) << "RIFF but nothing after it";
    const std::string text = directory / "notes.txt";
    std::ofstream(text) << "plain text";
    const std::string notVorbis = directory / "fake.ogg";
    std::ofstream(notVorbis) << "OggS and then rubbish";
    const std::string paths[] = {"/nonexistent/voice.wav", garbage, text, notVorbis};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        AudioClip clip;
        std::string error;
        EXPECT_FALSE(AudioClip::TryLoad(path, clip, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_TRUE(clip.IsEmpty());
    }
}

TEST(AudioClip, OggVorbisDecodesToTheEncodedTone) {
    AudioClip clip;
    std::string error;
    ASSERT_TRUE(AudioClip::TryLoad(QUIETWICK_FIXTURES_DIR "/tone-440hz-22050-mono.ogg", clip, error))
        << error;
    EXPECT_EQ(clip.SampleRate(), 22050);
    EXPECT_EQ(clip.SampleCount(), 5512u) << "0.25 s, cut to the encoded length";
    // A 440 Hz sine crosses zero upwards 110 times in 0.25 s.
    int crossings = 0;
    float peak = 0;
    const auto samples = clip.Samples();
    for (std::size_t i = 1; i < samples.size(); ++i) {
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
        peak = std::max(peak, std::abs(samples[i]));
    }
    EXPECT_NEAR(crossings, 110, 2);
    EXPECT_NEAR(peak, 0.5f, 0.05f);
}
