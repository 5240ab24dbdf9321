/*
 * Checks how AudioClip turns raw samples and audio files into mono float clips. WAV input is built
 * byte by byte, on disk for TryLoad and in memory for TryDecode, so the expected samples can be
 * worked out by hand. The Ogg Vorbis input is a fixture with a known tone, judged by its length,
 * pitch and peak. A failed load returns false with an error text that names the file.
 */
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
    // Writes the least significant byte first whatever the host's own order, as RIFF requires.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    // Bytes per frame, covering one sample for each channel: 16-bit stereo gives 4 and 24-bit mono
    // gives 3.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    out.write("RIFF", 4);
    // The 36 counts what follows this field ahead of the samples: 4 bytes for WAVE, 24 for the
    // format chunk and 8 for the data chunk's tag and size.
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

// Copies the values in the host's byte order, so the WAV cases built with it rely on a
// little-endian machine. T has to be trivially copyable for memcpy.
template <typename T>
std::vector<std::uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace

TEST(AudioClip, CreateFromSamples) {
    // 3528 samples at 22050 Hz last 3528 / 22050 = 0.16 s.
    const AudioClip clip = AudioClip::Create("Confirm", std::vector<float>(3528, 0.25f), 22050);
    EXPECT_EQ(clip.Name(), "Confirm");
    EXPECT_EQ(clip.SampleCount(), 3528u);
    EXPECT_EQ(clip.SampleRate(), 22050);
    EXPECT_DOUBLE_EQ(clip.Length(), 0.16);

    // NaN and infinity are stored as 0 rather than dropped, so three samples in still give three
    // out and the timing holds.
    const AudioClip cleaned = AudioClip::Create("x", {NAN, INFINITY, 0.5f}, 8000);
    EXPECT_EQ(std::vector<float>(cleaned.Samples().begin(), cleaned.Samples().end()),
              (std::vector<float>{0, 0, 0.5f}));
    // A rate of 0 gives an empty clip even though samples were passed.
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
    // Expected values are fractions of full scale. In 16 bits 16384 / 32768 is 0.5; 8-bit samples
    // are unsigned around 128, so 192 gives 64 / 128 = 0.5. The first stereo frame averages 0.5
    // and 0 to 0.25. In 24 bits, 00 00 40 reads as 0x400000 of 0x800000, again 0.5, and the set
    // top bit in C0 makes the next sample negative.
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
        // Little-endian, sign-extended; 32-bit samples keep their top 24 bits.
        {"pcm24-mono.wav",
         1,
         24,
         1,
         {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0, 0xFF, 0xFF, 0x7F},
         {0.5f, -0.5f, 1.0f}},
        {"pcm32-stereo.wav",
         1,
         32,
         2,
         Bytes<std::int32_t>({1 << 30, 0, -(1 << 30), -(1 << 30)}),
         {0.25f, -0.5f}},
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
        // Must stop the test on a mismatch, because the loop below indexes the clip by the
        // expected size.
        ASSERT_EQ(clip.SampleCount(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(clip.Samples()[i], c.expected[i], 1e-3f) << i;
    }
}

TEST(AudioClip, WavChunksAreWalkedAndACutDataChunkKeepsItsWholeFrames) {
    auto tag = [](std::vector<std::byte>& out, const char* text) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::byte>(text[i]));
    };
    // Little-endian like the file format; count may be at most 4, the width of value.
    auto put = [](std::vector<std::byte>& out, std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
    };
    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, a list chunk of odd length (padded)
    // before the data, a RIFF size of 0 as streaming writers leave it, and a data chunk that
    // claims three stereo frames but holds two and a half.
    std::vector<std::byte> wav;
    tag(wav, "RIFF");
    put(wav, 0, 4);
    tag(wav, "WAVE");
    tag(wav, "fmt ");
    // The extensible body has 40 bytes: the 16 classic ones, a 2-byte extension size, and the 22
    // bytes it announces, which are valid bits (2), channel mask (4) and sub-format (16).
    put(wav, 40, 4);
    put(wav, 0xFFFE, 2);
    put(wav, 2, 2);
    put(wav, 8000, 4);
    put(wav, 8000 * 4, 4);
    put(wav, 4, 2);
    put(wav, 16, 2);
    put(wav, 22, 2);
    put(wav, 16, 2);
    put(wav, 3, 4);
    put(wav, 1, 2); // the sub-format's first two bytes: PCM
    for (const int byte :
         {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        wav.push_back(static_cast<std::byte>(byte));
    tag(wav, "LIST");
    // The size leaves out the pad byte, so a reader must step over 4 bytes here. Stepping over 3
    // would land on the pad and misread the data tag.
    put(wav, 3, 4);
    put(wav, 0x616263, 3);
    wav.push_back(std::byte{0}); // the pad byte
    tag(wav, "data");
    // Claims 12 bytes, or 3 frames of 4. The four samples and the half frame supply 10, which hold
    // 2 whole frames.
    put(wav, 12, 4);
    for (const std::int16_t sample : {16384, 16384, -16384, 0})
        put(wav, static_cast<std::uint16_t>(sample), 2);
    put(wav, 0x1234, 2); // half a frame

    AudioClip clip;
    std::string error;
    ASSERT_TRUE(AudioClip::TryDecode(wav, "Voice/N01_cut.wav", clip, error)) << error;
    // The name is the last part of the path, while the error text further down carries the path in
    // full.
    EXPECT_EQ(clip.Name(), "N01_cut.wav");
    EXPECT_EQ(clip.SampleRate(), 8000);
    // The two frames average to (0.5 + 0.5) / 2 = 0.5 and (-0.5 + 0) / 2 = -0.25.
    EXPECT_EQ(std::vector<float>(clip.Samples().begin(), clip.Samples().end()),
              (std::vector<float>{0.5f, -0.25f}));

    std::vector<std::byte> adpcm = wav;
    // Byte 44 is the low byte of the sub-format: 12 bytes of RIFF header, 8 of chunk header, then
    // 24 into the body (16 + 2 + 2 + 4).
    adpcm[44] = std::byte{2}; // the sub-format: Microsoft ADPCM
    EXPECT_FALSE(AudioClip::TryDecode(adpcm, "Voice/N01_adpcm.wav", clip, error));
    EXPECT_NE(error.find("Voice/N01_adpcm.wav"), std::string::npos) << error;
    EXPECT_NE(error.find("unsupported encoding 2"), std::string::npos) << error;
}

TEST(AudioClip, UnreadableFilesFailWithTheirPath) {
    const Quietwick::TestSupport::TemporaryDirectory directory;
    const std::string garbage = directory / "garbage.wav";
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before anything loads it.
    std::ofstream(garbage) << "RIFF but nothing after it";
    const std::string text = directory / "notes.txt";
    std::ofstream(text) << "plain text";
    const std::string notVorbis = directory / "fake.ogg";
    std::ofstream(notVorbis) << "OggS and then rubbish";
    // Four ways to fail: no file at all, a RIFF tag without WAVE, text with no audio signature,
    // and an Ogg tag with no valid page behind it.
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
    // 0.25 s at 22050 Hz is 5512.5 samples, so 5512 whole ones remain.
    EXPECT_EQ(clip.SampleCount(), 5512u) << "0.25 s, cut to the encoded length";
    // A 440 Hz sine crosses zero upwards 110 times in 0.25 s.
    int crossings = 0;
    float peak = 0;
    const auto samples = clip.Samples();
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Adds 1 when a negative sample is followed by one at or above zero. The loop starts at 1
        // because it looks back one sample.
        crossings += samples[i - 1] < 0 && samples[i] >= 0;
        peak = std::max(peak, std::abs(samples[i]));
    }
    // Vorbis is lossy, so the count and the peak are given some room instead of exact values.
    EXPECT_NEAR(crossings, 110, 2);
    EXPECT_NEAR(peak, 0.5f, 0.05f);
}
