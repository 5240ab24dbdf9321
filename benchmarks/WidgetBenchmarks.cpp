// The renderer's costs on the demo screen with the real Chinese face, at the default window
// size (540 x 960): a frame while a label reveals text, an unchanged frame, a full screen of
// text.
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Render/SoftwareRenderer.h"
#include "WidgetDemoScene.h"

#include <benchmark/benchmark.h>

using namespace Quietwick::Engine;

namespace {

struct DemoHost {
    Headless::HeadlessHost host;
    ImageRgba8 frame{540, 960};
    explicit DemoHost(bool fullText, bool reveal = false) {
        host.Engine().RegisterScene("Demo",
                                    [=](Scene& scene) { Demo::BuildDemo(scene, reveal, fullText, 0); });
        host.Start("Demo");
        host.StepFrame();
        SoftwareRenderer::Render(host.Engine(), frame); // glyphs rendered once and cached
    }
};

// What the window does on a frame of a reveal: the frame, then the changed part redrawn.
void RevealFrame(benchmark::State& state) {
    DemoHost demo(false, true);
    FrameCache cache;
    for (auto _ : state) {
        demo.host.StepFrame();
        benchmark::DoNotOptimize(cache.Update(demo.host.Engine(), 540, 960));
    }
}
BENCHMARK(RevealFrame)->Unit(benchmark::kMillisecond);

// The same with the whole frame redrawn.
void RevealFrameRedrawingEverything(benchmark::State& state) {
    DemoHost demo(false, true);
    for (auto _ : state) {
        demo.host.StepFrame();
        SoftwareRenderer::Render(demo.host.Engine(), demo.frame);
    }
}
BENCHMARK(RevealFrameRedrawingEverything)->Unit(benchmark::kMillisecond);

// What the window does on a frame where nothing changed: the frame and finding no change.
void UnchangedFrame(benchmark::State& state) {
    DemoHost demo(false);
    FrameCache cache;
    cache.Update(demo.host.Engine(), 540, 960);
    for (auto _ : state) {
        demo.host.StepFrame();
        benchmark::DoNotOptimize(cache.Update(demo.host.Engine(), 540, 960));
    }
}
BENCHMARK(UnchangedFrame)->Unit(benchmark::kMicrosecond);

void FullScreenOfText(benchmark::State& state) {
    DemoHost demo(true);
    for (auto _ : state)
        SoftwareRenderer::Render(demo.host.Engine(), demo.frame);
}
BENCHMARK(FullScreenOfText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
