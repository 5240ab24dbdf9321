// The engine's own cost per frame and per scene load, without any drawing.
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"

#include <benchmark/benchmark.h>

using namespace Quietwick::Engine;

namespace {

// Does next to no work in Update, so the frame time shows the cost of calling it rather than of
// what it does.
class Ticker : public ComponentOf<Ticker> {
public:
    int frames = 0;

protected:
    void Update() override { ++frames; }
};

class Waiter : public ComponentOf<Waiter> {
public:
    // Never finishes: it waits about 26 ms of real time, again and again, so a routine stays
    // pending for as long as the scene runs. The one delay object lives in the coroutine and is
    // awaited anew each round.
    Routine Reveal() {
        WaitRealtime delay{1.0f / 38.0f};
        while (true) {
            co_await delay;
        }
    }

protected:
    void Start() override { StartRoutine(Reveal()); }
};

// A screen-sized tree: objects with a label, a button or a per-frame component, a few routines.
void BuildScreen(Scene& scene, int objects) {
    // The tree is flat, with every item directly under the canvas. Items 0, 10, 20 and so on get a
    // routine, so 100 objects carry 10 and 4000 carry 400.
    auto& canvas = scene.CreateObject("Canvas");
    for (int i = 0; i < objects; ++i) {
        auto& child = canvas.CreateChild("Item" + std::to_string(i));
        child.AddComponent<Label>().SetText("营业额 0   精神 100   异常 0");
        child.AddComponent<Button>().AddClickHandler([] {});
        child.AddComponent<Ticker>();
        if (i % 10 == 0) {
            child.AddComponent<Waiter>();
        }
    }
}

void FrameWithObjects(benchmark::State& state) {
    Headless::HeadlessHost host;
    const int objects = static_cast<int>(state.range(0));
    host.Engine().RegisterScene("Screen", [&](Scene& scene) { BuildScreen(scene, objects); });
    host.Start("Screen");
    for (auto _ : state) {
        host.StepFrame();
    }
    // An item here is one frame, not one object, so the reported rate is frames per second at the
    // given object count.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameWithObjects)->Arg(100)->Arg(500);

void SceneLoad(benchmark::State& state) {
    Headless::HeadlessHost host;
    const int objects = static_cast<int>(state.range(0));
    host.Engine().RegisterScene("Screen", [&](Scene& scene) { BuildScreen(scene, objects); });
    // The first load happens outside the loop and is not timed.
    host.Start("Screen");
    for (auto _ : state) {
        // Each iteration times the load request together with one stepped frame.
        host.Engine().LoadSceneAsync("Screen");
        host.StepFrame();
    }
}
BENCHMARK(SceneLoad)->Arg(100)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void TemplateCopy(benchmark::State& state) {
    Headless::HeadlessHost host;
    auto& root = host.Engine().CreateObject("Root");
    auto& tmpl = root.CreateChild("Template");
    tmpl.AddComponent<Button>().AddClickHandler([] {});
    tmpl.CreateChild("Label").AddComponent<Label>().SetText("选项");
    for (auto _ : state) {
        // The copy goes under the same root as its template. It is destroyed and a frame stepped
        // within the iteration, so the time covers all three and not the copying alone.
        GameObject& copy = host.Engine().Instantiate(tmpl, &root);
        copy.Destroy();
        host.StepFrame();
    }
}
BENCHMARK(TemplateCopy);

} // namespace

BENCHMARK_MAIN();
