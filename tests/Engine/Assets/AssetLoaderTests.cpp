/*
 * Drives AssetLoader against real files in a temporary directory with two asset roots, source and
 * generated. The fixture writes WAV, text and PNG bytes there, Loader() points the headless
 * platform at the roots, and the tests read through the loader and check what it logged. Refused,
 * damaged and oversized assets come back empty with a warning, while missing ones come back empty
 * in silence. Loaded clips and pictures are shared from a cache until they are released.
 */
#include "Engine/Assets/AssetLoader.h"
#include "Engine/Backends/Headless/HeadlessPlatform.h"
#include "Engine/Graphics/PictureCodec.h"
#include "Engine/Log/Logger.h"
#include "TemporaryDirectory.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quietwick::Engine;
namespace fs = std::filesystem;

namespace {

// Appends the low bytes of value, least significant first, as RIFF fields need: 0x1234 over 2
// bytes gives 34 12. At most 4 bytes may be asked for, because shifting a 32-bit value by 32 is
// undefined.
void Put(std::vector<std::byte>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xff));
    }
}

// Reads exactly four characters, so a shorter tag has to be padded, as "fmt " is with its space.
// The terminator is not written.
void PutTag(std::vector<std::byte>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::byte>(tag[i]));
    }
}

// A 16-bit PCM WAV of interleaved samples.
std::vector<std::byte> Wav16(int channels, int rate, const std::vector<std::int16_t>& samples) {
    std::vector<std::byte> out;
    const auto dataSize = static_cast<std::uint32_t>(samples.size() * 2);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
    // samples.
    Put(out, 36 + dataSize, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    // The format body is the 16 bytes made up by the next six fields, starting with encoding 1 for
    // PCM.
    Put(out, 16, 4);
    Put(out, 1, 2);
    Put(out, static_cast<std::uint32_t>(channels), 2);
    Put(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, followed by bytes per frame: mono at 8000 Hz gives 16000 and 2.
    Put(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
    Put(out, static_cast<std::uint32_t>(channels * 2), 2);
    Put(out, 16, 2);
    PutTag(out, "data");
    Put(out, dataSize, 4);
    for (const std::int16_t s : samples) {
        // Going through uint16_t keeps the bit pattern of a negative sample without sign
        // extension: -1 goes out as FF FF.
        Put(out, static_cast<std::uint16_t>(s), 2);
    }
    return out;
}

struct AssetLoaderTest : testing::Test {
    Quietwick::TestSupport::TemporaryDirectory root;
    // Has to stay below root, because members are initialized in declaration order and this one
    // reads root.
    fs::path dir{root.Path()};
    Logger log;
    Headless::HeadlessPlatform platform; // assets from folders, as on the desktop

    void SetUp() override {
        // Both Voice folders must exist before a test writes, since opening an ofstream does not
        // create directories.
        fs::create_directories(dir / "source" / "Voice");
        fs::create_directories(dir / "generated" / "Voice");
        // Needed before a loader runs, because the tests judge its warnings by the recorded
        // entries.
        log.SetRecording(true);
    }

    // Binary mode matters: in text mode Windows would expand a 0A byte into two and damage the
    // file.
    void Write(const fs::path& relative, const std::vector<std::byte>& bytes) {
        std::ofstream out(dir / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const fs::path& relative, const std::string& text) {
        std::ofstream(dir / relative, std::ios::binary) << text;
    }
    // The order of the roots is the search order, source before generated. The roots are set
    // before the loader receives the platform's assets.
    AssetLoader Loader() {
        platform.UseAssetRoots({dir / "source", dir / "generated"});
        return AssetLoader(platform.Assets(), log);
    }
    // Counts over the whole log so far, so a test with several failures compares against a running
    // total.
    int Warnings() const {
        int count = 0;
        for (const auto& entry : log.Entries()) {
            count += entry.level == LogLevel::Warning ? 1 : 0;
        }
        return count;
    }
};

} // namespace

TEST_F(AssetLoaderTest, ContentMadeNamesCannotLeaveTheFolder) {
    // A real clip sits one level above Voice, so joining ../secret to the folder unchecked would
    // find a file to load.
    Write("source/secret.wav", Wav16(1, 8000, {1, 2, 3}));
    Write("source/Voice/N01_start.wav", Wav16(1, 8000, {1, 2, 3}));
    AssetLoader loader = Loader();
    // Covers parent steps, both kinds of slash, drive forms, control characters, and empty and dot
    // names. a..b is refused although it climbs nowhere, so two dots in a row are enough. The
    // explicit length 5 keeps the NUL and the x after it, which would otherwise end the string at
    // N01.
    const std::string names[] = {
        "../secret",
        "..",
        "a/../../secret",
        "sub/N01",
        "\\secret",
        "..\\secret",
        std::string("N01\0x", 5),
        "/etc/passwd",
        "C:\\Windows\\win.ini",
        "C:secret",
        "",
        ".",
        "N01\nfake log line",
        "a..b",
    };
    int expectedWarnings = 0;
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AssetLoader::IsSafeAssetName(name));
        EXPECT_FALSE(loader.LoadAudioClip("Voice/", name));
        // One warning per refused name, so the total must climb in step with the loop.
        EXPECT_EQ(Warnings(), ++expectedWarnings);
    }
    EXPECT_EQ(log.Entries().back().text.find('\n'), std::string::npos) << "one log line per warning";
    // The folder works with or without its trailing slash, and a good name adds no warning.
    EXPECT_TRUE(loader.LoadAudioClip("Voice/", "N01_start"));
    EXPECT_TRUE(loader.LoadAudioClip("Voice", "N01_start"));
    EXPECT_EQ(Warnings(), expectedWarnings);
}

TEST_F(AssetLoaderTest, WholePathsAreConfinedToo) {
    // Unlike a single name, a path may contain forward slashes, but its segments are still
    // checked: a//b has an empty one in the middle and a/ has one at the end.
    const std::pair<const char*, bool> cases[] = {
        {"Voice/N01_start", true},
        {"Nights/night_01.json", true},
        {"../x", false},
        {"a/../x", false},
        {"/abs", false},
        {"a//b", false},
        {"a/./b", false},
        {"a/", false},
        {"a\\b", false},
        {"c:/x", false},
        {"", false},
    };
    for (const auto& [path, safe] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AssetLoader::IsSafeAssetPath(path), safe);
    }
    AssetLoader loader = Loader();
    // This path would lead back into the source root, yet it is refused for its form. The warning
    // shows that it was not treated as a missing file, which would have been silent.
    EXPECT_EQ(loader.LoadText("../source/anything"), nullptr);
    EXPECT_EQ(Warnings(), 1);
}

TEST_F(AssetLoaderTest, MissingAssetsReturnNothingQuietly) {
    AssetLoader loader = Loader();
    EXPECT_FALSE(loader.LoadAudioClip("Voice", "N09_none"));
    EXPECT_EQ(loader.LoadText("Nights/none"), nullptr);
    EXPECT_FALSE(loader.LoadPicture("Portraits/none"));
    // Asks for a wholly empty log, which is stricter than counting warnings.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AssetLoaderTest, RootsAreSearchedInOrderAndTheExtensionIsOptional) {
    Write("generated/Voice/N01_a.wav", Wav16(1, 8000, {100}));
    Write("source/Voice/N01_b.wav", Wav16(1, 8000, {200}));
    // Two samples here against one in the source root, so the sample count tells which file was
    // read.
    Write("generated/Voice/N01_b.wav", Wav16(1, 8000, {300, 300}));
    // Starts with the three bytes of the UTF-8 byte order mark. The brace ends the last hex escape
    // because it is not a hex digit.
    Write("source/night.json", std::string("\xEF\xBB\xBF{\"nodes\":[]}"));
    AssetLoader loader = Loader();
    ASSERT_TRUE(loader.LoadAudioClip("Voice/N01_a")) << "found in the second root";
    const auto b = loader.LoadAudioClip("Voice/N01_b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->SampleCount(), 1u) << "the first root wins";
    const auto text = loader.LoadText("night");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "{\"nodes\":[]}") << "byte order mark dropped";
    const auto named = loader.LoadText("night.json");
    ASSERT_NE(named, nullptr) << "the extension may be given";
    EXPECT_EQ(named->text, text->text);
}

TEST_F(AssetLoaderTest, VoiceClipsAreFoundAsOggVorbisOrWav) {
    // The build packs the placeholder voices as Ogg Vorbis; a WAV beside it, or in an
    // earlier root (a recorded line in the sources), is taken first.
    const fs::path ogg = QUIETWICK_FIXTURES_DIR "/tone-440hz-22050-mono.ogg";
    fs::copy_file(ogg, dir / "generated/Voice/N01_packed.ogg");
    fs::copy_file(ogg, dir / "generated/Voice/N01_recorded.ogg");
    // The recorded line has its WAV in the first root and its Ogg in the second, while the pair
    // below has both in one folder. Sample counts of 2 and 3 can come only from the WAVs, as the
    // tone is far longer.
    Write("source/Voice/N01_recorded.wav", Wav16(1, 8000, {1, 2}));
    fs::copy_file(ogg, dir / "source/Voice/N01_pair.ogg");
    Write("source/Voice/N01_pair.wav", Wav16(1, 8000, {1, 2, 3}));
    AssetLoader loader = Loader();
    const auto packed = loader.LoadAudioClip("Voice", "N01_packed");
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->SampleRate(), 22050);
    EXPECT_GT(packed->SampleCount(), 0u);
    const auto recorded = loader.LoadAudioClip("Voice", "N01_recorded");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->SampleCount(), 2u);
    const auto pair = loader.LoadAudioClip("Voice", "N01_pair");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->SampleCount(), 3u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AssetLoaderTest, ClipsAreCachedUntilReleased) {
    Write("source/Voice/N01.wav", Wav16(1, 8000, {1}));
    AssetLoader loader = Loader();
    const auto first = loader.LoadAudioClip("Voice", "N01");
    ASSERT_TRUE(first);
    // Compares identity rather than content: after the release below, loading the same unchanged
    // file must give something unequal to first.
    EXPECT_EQ(loader.LoadAudioClip("Voice", "N01"), first);
    EXPECT_EQ(loader.LoadedCount(), 1u);
    // Drops the loader's entry, taking the count from 1 to 0, but leaves the clip held in first
    // usable.
    loader.Release(*first);
    EXPECT_EQ(loader.LoadedCount(), 0u);
    EXPECT_EQ(first->SampleCount(), 1u) << "a holder keeps its copy";
    EXPECT_NE(loader.LoadAudioClip("Voice", "N01"), first);
}

TEST_F(AssetLoaderTest, DamagedClipsAreWarnedAboutAndNotLoaded) {
    auto truncated = Wav16(1, 8000, {1, 2, 3});
    // The RIFF header takes 12 bytes and the format chunk's tag and size 8, so the cut falls just
    // before the format body.
    truncated.resize(20);
    Write("source/Voice/cut.wav", truncated);
    Write("source/Voice/text.wav", std::string("not audio"));
    AssetLoader loader = Loader();
    EXPECT_FALSE(loader.LoadAudioClip("Voice", "cut"));
    EXPECT_FALSE(loader.LoadAudioClip("Voice", "text"));
    EXPECT_EQ(Warnings(), 2);
}

TEST_F(AssetLoaderTest, PicturesAreDecodedCachedAndReleased) {
    ImageRgba8 source(3, 2, Color{10, 20, 30, 255});
    // Four bytes per pixel, row by row: pixel 4 in a picture 3 wide is x 1, y 1, and + 3 is its
    // alpha. Its colour stays 10, 20, 30, which the comparison below expects back even under zero
    // alpha.
    source.pixels[4 * 4 + 3] = 0; // one transparent pixel
    std::vector<std::byte> png;
    std::string error;
    ASSERT_TRUE(PictureCodec::TryEncodePng(source, png, error)) << error;
    Write("source/portrait.png", png);
    // Carries the full PNG signature and then no valid chunk, so checking the signature alone
    // would let it through.
    Write("source/broken.png", std::string("\x89PNG\r\n\x1a\nnot really"));
    AssetLoader loader = Loader();
    const auto picture = loader.LoadPicture("portrait");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->height, 2);
    ASSERT_NE(picture->pixels, nullptr);
    EXPECT_EQ(picture->pixels->pixels, source.pixels);
    // These are pointers, so the test asks for the same pixel buffer, where the line above
    // compares the bytes inside it.
    EXPECT_EQ(loader.LoadPicture("portrait")->pixels, picture->pixels) << "cached";
    loader.Release(*picture);
    EXPECT_NE(loader.LoadPicture("portrait")->pixels, picture->pixels) << "loaded afresh after release";
    EXPECT_FALSE(loader.LoadPicture("broken"));
    EXPECT_EQ(Warnings(), 1);
}

// A night file or picture far beyond any real one is refused unread instead of filling
// the memory.
TEST_F(AssetLoaderTest, OversizedFilesAreRefusedUnread) {
    Write("source/night1.json", std::string("{}"));
    // One byte over the limit, the smallest size that has to be refused.
    fs::resize_file(dir / "source" / "night1.json", AssetLoader::MaxTextBytes + 1); // sparse
    Write("source/portrait.png", std::string("x"));
    // Gives 5 GiB. The wide type keeps the shift from overflowing int, and the size is also too
    // big for 32 bits, where it would be cut to 1 GiB.
    fs::resize_file(dir / "source" / "portrait.png", std::uintmax_t{5} << 30);
    AssetLoader loader = Loader();
    EXPECT_EQ(loader.LoadText("night1"), nullptr);
    EXPECT_FALSE(loader.LoadPicture("portrait"));
    EXPECT_EQ(Warnings(), 2);
    // A decoding failure would count as a warning too, so the text confirms that size was the
    // reason.
    EXPECT_NE(log.Entries().back().text.find("larger than"), std::string::npos) << log.Entries().back().text;
}
