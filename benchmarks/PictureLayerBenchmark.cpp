// What a scene costs the renderer: resampling a background once for the window's size, and
// then each frame that redraws it, copied whole or blended over the last (a cross-fade).
#include "Engine/Graphics/Canvas.h"
#include "Engine/Widgets/Painter.h"
#include "Engine/Widgets/PictureLayer.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace {

using namespace Quietwick::Engine;

// A background's size with some structure, so that no step can shortcut a flat picture.
ImageRgba8 Background() {
    ImageRgba8 image(1080, 2400);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y / 3);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            p[3] = 255;
        }
    return image;
}

void Resample(benchmark::State& state) {
    const ImageRgba8 source = Background();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    for (auto _ : state) {
        ImageRgba8 out = PictureLayer::Resample(source, width, height, {255, 255, 255, 255});
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
// A 360 x 800 phone, a 1080 x 2400 one through a tint (a figure in the dark), a 3x phone of
// 390 x 844 points (the canvas 1170 pixels wide).
BENCHMARK(Resample)->Args({360, 800})->Args({1080, 2400})->Args({1170, 2600})->Unit(benchmark::kMillisecond);

void Blit(benchmark::State& state) {
    const ImageRgba8 source = Background();
    ImageRgba8 target(1080, 2400, {11, 16, 24, 255});
    const auto opacity = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        Painter painter(target, {0, 0, 1080, 2400}, 1.0f);
        painter.Blit(source, 0, 0, {0, 0, 1080, 2400}, opacity);
        benchmark::DoNotOptimize(target.pixels.data());
    }
}
// A frame of a still scene (copied) and of a cross-fade (blended), full screen at 1080 x 2400.
BENCHMARK(Blit)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
