// Font opening, layout and rendering of a full portrait screen of Chinese text.
#include "Engine/Backends/Fontconfig/FontLocator.h"
#include "Engine/Text/Font.h"
#include "Engine/Text/TextBlock.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

using namespace Quietwick::Engine;

namespace {

// Resident and peak resident memory of this process, in kB, from /proc.
long ProcStatusKb(const std::string& key) {
    // Returns -1 when no line has the key, which includes a status file that can't be opened,
    // since the first getline then fails.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a key from matching a longer name that starts the same way. stol skips
        // the blanks after it and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

FontFaceInfo ChineseFace(benchmark::State& state) {
    FontFaceInfo face;
    std::string error;
    if (!FontLocator::TryFindChineseFont(face, error))
        state.SkipWithError(error.c_str());
    return face;
}

// About 800 characters: a full 1080 x 1920 screen at 42 px.
std::string FullScreenText() {
    const std::string paragraph =
        "凌晨两点，便利店的灯管又闪了一下。门铃响起，一个穿着雨衣的客人走进来——"
        "他没有说话，只是站在冰柜前面……「你们这里，有没有卖<color=#FFCC66>旧收音机</color>"
        "的电池？」我摇了摇头。他笑了，雨水顺着帽檐滴在地上。\n";
    std::string text;
    // size() counts bytes, and these Chinese characters take three each in UTF-8. Whole paragraphs
    // are added, so the text runs past the limit, and the bytes of the colour tags count towards
    // it too.
    while (text.size() < 800 * 3)
        text += paragraph;
    return text;
}

// The same amount with (almost) no character twice, the worst case for the glyph cache.
std::string DistinctFullScreenText() {
    std::u32string text;
    // Every twentieth character is a comma, 40 in all. The other 760 are distinct ideographs, 11
    // code points apart, from U+4E00 up to U+704A at i = 798.
    for (char32_t i = 0; i < 800; ++i)
        text += i % 20 == 19 ? U'，' : static_cast<char32_t>(0x4E00 + i * 11);
    std::string utf8;
    for (char32_t c : text) {
        // The three-byte UTF-8 form, valid here because every character lies between U+0800 and
        // U+FFFF. U+4E00 becomes E4 B8 80.
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    return utf8;
}

TextLayoutSettings Screen() {
    // The box leaves a margin of 40 on each side of a 1080 x 1920 image, which matches drawing at
    // (40, 40).
    TextLayoutSettings settings;
    settings.width = 1000;
    settings.height = 1840;
    settings.fontSize = 42;
    settings.lineSpacing = 1.1f;
    return settings;
}

void BM_FindChineseFont(benchmark::State& state) {
    for (auto _ : state) {
        FontFaceInfo face;
        std::string error;
        benchmark::DoNotOptimize(FontLocator::TryFindChineseFont(face, error));
    }
}
BENCHMARK(BM_FindChineseFont)->Unit(benchmark::kMillisecond);

void BM_OpenFont(benchmark::State& state) {
    const FontFaceInfo face = ChineseFace(state);
    const long before = ProcStatusKb("VmRSS");
    // Holds the last font opened past the loop, so its memory still counts when the resident size
    // is read again. From the second iteration on, the assignment also frees the previous font
    // within the timed part.
    std::unique_ptr<Font> kept;
    for (auto _ : state) {
        std::unique_ptr<Font> font;
        std::string error;
        if (!Font::TryOpen(face.path, face.index, font, error))
            state.SkipWithError(error.c_str());
        kept = std::move(font);
    }
    state.counters["rss_delta_kB"] = static_cast<double>(ProcStatusKb("VmRSS") - before);
}
// Registered twice: a single iteration ties the memory difference to one opening, while the second
// registration lets the library choose enough iterations for a steady time.
BENCHMARK(BM_OpenFont)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenFont)->Unit(benchmark::kMillisecond);

// A fresh face each time: every glyph is rasterised, nothing is cached.
void BM_LayoutAndRenderFullScreenCold(benchmark::State& state) {
    const FontFaceInfo face = ChineseFace(state);
    const std::string text = state.range(0) ? DistinctFullScreenText() : FullScreenText();
    ImageRgba8 image(1080, 1920);
    for (auto _ : state) {
        // Opening the face is left out of the time, but the block and the font are destroyed at
        // the end of the iteration, while the clock runs.
        state.PauseTiming();
        std::unique_ptr<Font> font;
        std::string error;
        Font::TryOpen(face.path, face.index, font, error);
        state.ResumeTiming();
        TextBlock block(*font);
        block.SetSettings(Screen());
        block.SetText(text);
        block.Draw(image, 40, 40);
        state.counters["characters"] = block.CharacterCount();
        state.counters["lines"] = static_cast<double>(block.Layout().lines.size());
        state.counters["glyphs_cached"] = static_cast<double>(font->CachedGlyphCount());
    }
    // VmHWM is the peak of the whole process, so benchmarks that ran earlier in it can raise this
    // figure too.
    state.counters["peak_rss_MB"] = static_cast<double>(ProcStatusKb("VmHWM")) / 1024.0;
}
BENCHMARK(BM_LayoutAndRenderFullScreenCold)
    ->ArgName("distinct")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// New text with every glyph already cached: layout plus rendering.
void BM_LayoutAndRenderFullScreenWarm(benchmark::State& state) {
    const FontFaceInfo face = ChineseFace(state);
    std::unique_ptr<Font> font;
    std::string error;
    Font::TryOpen(face.path, face.index, font, error);
    const std::string text = FullScreenText();
    ImageRgba8 image(1080, 1920);
    // The result is dropped: this pass is there so that first-time work of layout on this font
    // happens before the timing starts.
    LayOutText(text, Screen(), *font);
    for (auto _ : state) {
        // Calls the layout function directly instead of going through a TextBlock, whose cached
        // layout would leave only the rendering to measure.
        const TextLayout layout = LayOutText(text, Screen(), *font);
        RenderText(layout, TextBlock::ShowAll, *font, image, 40, 40);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_LayoutAndRenderFullScreenWarm)->Unit(benchmark::kMillisecond);

// One typewriter frame on a dialogue label: one more character visible, then a redraw of the
// label's 1000 x 300 picture.
void BM_RevealFrameDialogueLabel(benchmark::State& state) {
    const FontFaceInfo face = ChineseFace(state);
    std::unique_ptr<Font> font;
    std::string error;
    Font::TryOpen(face.path, face.index, font, error);
    TextBlock block(*font);
    TextLayoutSettings settings = Screen();
    settings.height = 300;
    block.SetSettings(settings);
    block.SetText("凌晨两点，便利店的灯管又闪了一下。门铃响起，一个穿着雨衣的客人走进来——他没有说话，"
                  "只是站在冰柜前面……「你们这里，有没有卖旧收音机的电池？」");
    const int count = block.CharacterCount();
    ImageRgba8 image(1000, 300);
    block.Draw(image, 0, 0);
    int visible = 0;
    for (auto _ : state) {
        // Runs from 1 to count and starts again: with a count of 3 it gives 1, 2, 3, 1. The count
        // must not be zero, which the fixed text above ensures.
        visible = visible % count + 1;
        block.SetMaxVisibleCharacters(visible);
        // The image is reused, so the previous frame is wiped first, above all when the reveal
        // wraps from the full text to one character. The wipe is part of the measured frame.
        std::fill(image.pixels.begin(), image.pixels.end(), 0);
        block.Draw(image, 0, 0);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_RevealFrameDialogueLabel)->Unit(benchmark::kMicrosecond);

// An unchanged label set to the same text again: its layout is cached, so only the check remains.
void BM_UnchangedLabelLayout(benchmark::State& state) {
    const FontFaceInfo face = ChineseFace(state);
    std::unique_ptr<Font> font;
    std::string error;
    Font::TryOpen(face.path, face.index, font, error);
    TextBlock block(*font);
    block.SetSettings(Screen());
    const std::string text = FullScreenText();
    block.SetText(text);
    // Lays the text out before the loop, so the first iteration doesn't pay for it.
    block.ForceLayout();
    for (auto _ : state) {
        block.SetText(text);
        block.SetSettings(Screen());
        benchmark::DoNotOptimize(block.CharacterCount());
    }
}
BENCHMARK(BM_UnchangedLabelLayout)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
