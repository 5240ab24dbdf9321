/*
 * Checks when routines run, wait and end, on a headless host whose frames pass just when a test
 * steps them. The runner's coroutines log each step with its frame number, and the tests compare
 * that log with an exact list, so a step that comes early, late or twice fails. StartRoutine runs
 * the first step itself; stepping frames brings on the later ones.
 */
#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Scene/Runtime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quietwick::Engine;
using Quietwick::Engine::Headless::HeadlessHost;

namespace {

// Runs routines on behalf of the tests and notes each step with the frame it ran in.
class Runner : public ComponentOf<Runner> {
public:
    std::vector<std::string>* steps = nullptr; // outlives the runner

    void Note(const std::string& what) {
        steps->push_back(what + "@" + std::to_string(Engine().FrameCount()));
    }

    Routine FrameSteps() {
        Note("first");
        co_await NextFrame{};
        Note("second");
        co_await NextFrame{};
        Note("third");
    }

    Routine Waits(float seconds, int times) {
        // One wait object serves all the passes, so each co_await has to measure its length anew;
        // keeping the first end would cut the later waits short.
        WaitRealtime delay{seconds};
        for (int i = 0; i < times; ++i) {
            Note("wait" + std::to_string(i));
            co_await delay;
        }
        Note("done");
    }

    // Takes a pointer because the handle is not known until StartRoutine returns, after the first
    // step has run. The co_await ahead of StopRoutine gives the caller time to store it.
    Routine StopsItself(RoutineHandle* self) {
        Note("before");
        co_await NextFrame{};
        StopRoutine(*self);
        Note("after stop"); // the step in progress still finishes
        co_await NextFrame{};
        Note("never");
    }

    Routine DestroysItsObject() {
        Note("closing");
        co_await NextFrame{};
        // Note still reads steps and Engine() through this component after the destroy, so the
        // component has to stay in memory until the step suspends.
        Object().Destroy();
        Note("closed"); // the object is gone but the step in progress finishes
        co_await NextFrame{};
        Note("never");
    }

    Routine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("routine failed");
    }
};

struct RoutineTest : testing::Test {
    std::vector<std::string> steps;
    HeadlessHost host;
    // Must stay the last member: members initialise in order of declaration, and MakeRunner uses
    // both host and steps.
    Runner& runner = MakeRunner();

    Runner& MakeRunner() {
        auto& made = host.Engine().CreateObject("Runner").AddComponent<Runner>();
        made.steps = &steps;
        return made;
    }
};

} // namespace

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOneStepPerFrame) {
    const RoutineHandle handle = runner.StartRoutine(runner.FrameSteps());
    EXPECT_EQ(steps, (std::vector<std::string>{"first@0"}));
    EXPECT_TRUE(host.Engine().IsRoutineRunning(handle));
    host.StepFrames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"first@0", "second@1", "third@2"}));
    EXPECT_FALSE(host.Engine().IsRoutineRunning(handle));
}

TEST_F(RoutineTest, ARoutineStartedDuringAFrameWaitsForTheNext) {
    struct StartsInUpdate : ComponentOf<StartsInUpdate> {
        Runner* runner = nullptr;
        bool started = false;
        void Update() override {
            // Without the flag every frame would start another routine and mix its steps into the
            // log.
            if (!started) {
                started = true;
                runner->StartRoutine(runner->FrameSteps());
            }
        }
    };
    host.Engine().CreateObject("Starter").AddComponent<StartsInUpdate>().runner = &runner;
    host.StepFrames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"first@1", "second@2", "third@3"}));
}

TEST_F(RoutineTest, RealtimeWaitsEndOnTheFirstFrameAtOrAfterTheirLength) {
    struct Case {
        const char* what;
        double frameSeconds;
        float waitSeconds;
        std::vector<std::string> expected; // after 6 frames
    };
    // Each wait counts from the frame it begins in. For 0.3 s the second wait begins at 0.375 and
    // is due at 0.675, so it ends at 0.75, frame 6; counted from 0.3 it would end at 0.625, frame
    // 5.
    const Case cases[] = {
        // 0.25 s at 0.125 s a frame: exactly two frames per wait.
        {"exact", 0.125, 0.25f, {"wait0@0", "wait1@2", "done@4"}},
        // 0.3 s at 0.125 s: 0.25 is short, 0.375 is the first frame past it.
        {"rounded up", 0.125, 0.3f, {"wait0@0", "wait1@3", "done@6"}},
        // A wait shorter than a frame still takes one frame.
        {"shorter than a frame", 0.125, 0.01f, {"wait0@0", "wait1@1", "done@2"}},
        {"zero", 0.125, 0.0f, {"wait0@0", "wait1@1", "done@2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> localSteps;
        HeadlessHost local;
        auto& r = local.Engine().CreateObject("R").AddComponent<Runner>();
        r.steps = &localSteps;
        r.StartRoutine(r.Waits(c.waitSeconds, 2));
        local.StepFrames(6, c.frameSeconds);
        EXPECT_EQ(localSteps, c.expected);
    }
}

TEST_F(RoutineTest, RealtimeWaitsMeasureFromWhenTheyBegin) {
    // Time passing before the routine starts does not count toward its first wait.
    host.Platform().AdvanceClock(10.0);
    runner.StartRoutine(runner.Waits(0.5f, 1));
    host.StepFrame(0.25);
    host.StepFrame(0.25);
    EXPECT_EQ(steps, (std::vector<std::string>{"wait0@0", "done@2"}));
}

TEST_F(RoutineTest, StoppedRoutinesNeverResume) {
    RoutineHandle handle = runner.StartRoutine(runner.FrameSteps());
    runner.StopRoutine(handle);
    EXPECT_FALSE(handle);
    host.StepFrames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"first@0"}));

    RoutineHandle self;
    steps.clear();
    // The routine reads self in its second step, after this assignment is done. Three frames have
    // already passed, so the log starts at frame 3 and the stop comes in frame 4.
    self = runner.StartRoutine(runner.StopsItself(&self));
    host.StepFrames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"before@3", "after stop@4"}));
}

TEST_F(RoutineTest, RoutinesEndWithTheirObject) {
    runner.StartRoutine(runner.FrameSteps());
    runner.Object().SetActive(false);
    host.StepFrames(2);
    runner.Object().SetActive(true);
    host.StepFrames(2);
    EXPECT_EQ(steps, (std::vector<std::string>{"first@0"})) << "deactivation stops routines";

    // Started at frame 4, this routine logs its first step at once. That makes two entries in all,
    // and the destroy keeps its second step from adding a third.
    runner.StartRoutine(runner.FrameSteps());
    runner.Object().Destroy();
    host.StepFrames(2);
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(RoutineTest, ARoutineMayDestroyItsOwnObject) {
    const RoutineHandle handle = runner.StartRoutine(runner.DestroysItsObject());
    host.StepFrames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"closing@0", "closed@1"}));
    EXPECT_FALSE(host.Engine().IsRoutineRunning(handle));
    EXPECT_EQ(host.Engine().Find("Runner"), nullptr);
}

TEST_F(RoutineTest, NothingStartsOnAnInactiveObject) {
    runner.Object().SetActive(false);
    // Calling FrameSteps just creates the routine; its body waits for StartRoutine to accept it,
    // which is why the refusal leaves steps empty.
    const RoutineHandle handle = runner.StartRoutine(runner.FrameSteps());
    EXPECT_FALSE(handle);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(host.Logged(LogLevel::Warning, "routine not started: Runner"));
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineAndIsLogged) {
    const RoutineHandle handle = runner.StartRoutine(runner.Throws());
    host.StepFrames(2);
    EXPECT_FALSE(host.Engine().IsRoutineRunning(handle));
    EXPECT_TRUE(host.Logged(LogLevel::Error, "routine failed"));
}
