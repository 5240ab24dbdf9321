// What the frame loop's question "can anything be tapped yet?" costs while a line is being
// revealed: asked on every frame a routine waits for one, it must not allocate.
#include "CountingAllocator.h"
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Host/ClickableButtons.h"
#include "Engine/Host/HostLoop.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Label.h"

#include <benchmark/benchmark.h>

using namespace Quietwick::Engine;

namespace {

// A line being revealed: a routine that waits for one frame after another.
struct Reveal : ComponentOf<Reveal> {
    void Start() override { StartRoutine(Wait()); }
    Routine Wait() {
        for (;;)
            co_await NextFrame{};
    }
};

// A screen of labels whose buttons cannot be tapped yet (the choices, hidden until the line is
// whole, and a greyed one), so the walk goes all the way through.
void BuildRevealingScreen(Scene& scene, int objects) {
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Reveal>();
    GameObject& choices = canvas.CreateChild("Choices");
    for (int i = 0; i < 5; ++i)
        choices.CreateChild("Choice" + std::to_string(i)).AddComponent<Button>();
    choices.SetActive(false);
    canvas.CreateChild("Greyed").AddComponent<Button>().SetInteractable(false);
    for (int i = 0; i < objects; ++i)
        canvas.CreateChild("Item" + std::to_string(i)).AddComponent<Label>().SetText("营业额 0   精神 100");
}

struct RevealingHost {
    Headless::HeadlessHost host;
    explicit RevealingHost(int objects) {
        host.Engine().RegisterScene("Screen",
                                    [objects](Scene& scene) { BuildRevealingScreen(scene, objects); });
        host.Start("Screen");
        host.StepFrame();
    }
};

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(Quietwick::Benchmarks::Allocations() - before) /
                           static_cast<double>(state.iterations()));
}

void BM_AnyButtonClickable(benchmark::State& state) {
    RevealingHost screen(static_cast<int>(state.range(0)));
    const std::uint64_t before = Quietwick::Benchmarks::Allocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(AnyButtonClickable(screen.host.Engine()));
    ReportAllocations(state, before);
}
BENCHMARK(BM_AnyButtonClickable)->Arg(100)->Arg(1000);

// The walk it replaced, for comparison: the scenes and every button collected into lists.
void BM_CollectingEveryButton(benchmark::State& state) {
    RevealingHost screen(static_cast<int>(state.range(0)));
    const std::uint64_t before = Quietwick::Benchmarks::Allocations();
    for (auto _ : state) {
        bool clickable = false;
        for (const Scene* scene : screen.host.Engine().Scenes())
            for (std::size_t i = 0; i < scene->RootCount(); ++i)
                for (const Button* button : scene->Root(i).GetComponentsInChildren<Button>())
                    clickable = clickable || button->IsClickable();
        benchmark::DoNotOptimize(clickable);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_CollectingEveryButton)->Arg(100)->Arg(1000);

// A whole loop step on the revealing screen with the frame events watched (the measuring
// scripts' way), which asks the question on every frame until something can be tapped: no
// allocation once the screen has settled.
void BM_StepWhileRevealing(benchmark::State& state) {
    RevealingHost screen(static_cast<int>(state.range(0)));
    HostLoopOptions options;
    options.frameEvents = [](const char*, const std::string&) {};
    HostLoop loop(screen.host.Engine(), screen.host.Platform().Clock(), options);
    loop.Begin(nullptr, false);
    loop.Step(); // the first frame is logged
    const std::uint64_t before = Quietwick::Benchmarks::Allocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(loop.Step());
    ReportAllocations(state, before);
}
BENCHMARK(BM_StepWhileRevealing)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
