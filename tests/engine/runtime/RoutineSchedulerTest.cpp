/*
 * Checks in which frame a coroutine routine resumes for the different things it can yield, and
 * what ends it early. A test starts a routine on a component of a fresh runtime, advances that
 * runtime by hand with fixed steps, and compares the frame numbers the body recorded with the
 * expected ones. Starting already runs the body up to its first wait, so the first number is the
 * frame current at the start, 0 before any step. The bodies hold the runtime and the trace by
 * reference, so both must outlive the last step of the routine.
 */
#include "engine/runtime/AsyncOperation.hpp"
#include "engine/runtime/Runtime.hpp"

#include "common/ConsoleCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Engine;

namespace {

constexpr double kStep = 1.0 / 60.0;

class Owner : public Component {};

// Records the frame numbers at which a routine body passes its checkpoints.
struct Trace {
    // In the order the checkpoints were passed. The same number twice in a row means that the body
    // went on without waiting a frame.
    std::vector<std::int64_t> frames;
    void Mark(Runtime& runtime) { frames.push_back(runtime.GetTime().frameCount); }
};

class Flag : public CustomYieldInstruction {
public:
    bool waiting = true;
    bool KeepWaiting() const override { return waiting; }
};

// Each test gets its own runtime, whose frame count starts at 0, so the tests can compare absolute
// frame numbers.
struct RoutineFixture : ::testing::Test {
    Runtime runtime;
    Owner* owner = nullptr;
    Trace trace;

    void SetUp() override
    {
        // This reference ends with SetUp while the tests go on using owner, so the raw pointer
        // relies on the runtime keeping the object until it is destroyed.
        ObjectRef object = runtime.CreateObject("owner");
        owner = &object->AddComponent<Owner>();
    }
};

// Leaves frames + 1 marks, one at the start and one after each wait. With 0 frames it ends inside
// its first step without ever suspending.
Routine WaitFrames(Runtime& runtime, Trace& trace, int frames)
{
    trace.Mark(runtime);
    for (int i = 0; i < frames; ++i) {
        co_yield nullptr;
        trace.Mark(runtime);
    }
}

TEST_F(RoutineFixture, FirstStepRunsInsideStartAndEachFrameWaitResumesInTheNextFrame)
{
    runtime.RunFrames(2, kStep);  // frames 1 and 2 have passed
    owner->StartRoutine(WaitFrames(runtime, trace, 3));
    ASSERT_EQ(trace.frames.size(), 1u);
    EXPECT_EQ(trace.frames[0], 2);
    runtime.RunFrames(3, kStep);
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{2, 3, 4, 5}));
}

Routine WaitGameSeconds(Runtime& runtime, Trace& trace, double seconds)
{
    trace.Mark(runtime);
    co_yield WaitForSeconds{seconds};
    trace.Mark(runtime);
}

Routine WaitRealSeconds(Runtime& runtime, Trace& trace, double seconds)
{
    trace.Mark(runtime);
    co_yield WaitForSecondsRealtime{seconds};
    trace.Mark(runtime);
}

struct SecondsCase {
    double seconds;
    double step;
    // Counted from the frame of the start, and at least 1, because the test runs one frame fewer
    // before it looks.
    std::int64_t framesLater;
};

class SecondsWait : public RoutineFixture, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(SecondsWait, ResumesInTheFirstFrameWhoseDeltasReachTheWait)
{
    const SecondsCase c = GetParam();
    owner->StartRoutine(WaitGameSeconds(runtime, trace, c.seconds));
    // Stops one frame short, so that a wait ending early shows up apart from one ending late. For
    // an expected 1 this runs no frame at all.
    runtime.RunFrames(static_cast<int>(c.framesLater) - 1, c.step);
    EXPECT_EQ(trace.frames.size(), 1u) << "resumed too early";
    runtime.Step(c.step);
    ASSERT_EQ(trace.frames.size(), 2u) << "did not resume in frame " << c.framesLater;
    EXPECT_EQ(trace.frames[1] - trace.frames[0], c.framesLater);
}

// A wait of 0 still costs one frame. With steps of 0.3, three frames give 0.9 and the fourth
// reaches 1.2, hence 4. Ten steps of 0.1 add up to slightly less than 1 in double arithmetic, yet
// frame 10 is expected, so a bare comparison with the plain sum would resume a frame late.
INSTANTIATE_TEST_SUITE_P(Frames, SecondsWait,
                         ::testing::Values(SecondsCase{1.0, 1.0 / 60.0, 60}, SecondsCase{0.5, 1.0 / 60.0, 30},
                                           SecondsCase{2.0, 1.0 / 60.0, 120}, SecondsCase{1.0, 0.1, 10},
                                           SecondsCase{1.0, 1.0 / 30.0, 30}, SecondsCase{0.0, 1.0 / 60.0, 1},
                                           SecondsCase{0.01, 1.0 / 60.0, 1}, SecondsCase{1.0, 0.3, 4}));

TEST_F(RoutineFixture, GameSecondsFollowTheTimeScaleAndRealSecondsDoNot)
{
    Trace real;
    owner->StartRoutine(WaitGameSeconds(runtime, trace, 1.0));
    owner->StartRoutine(WaitRealSeconds(runtime, real, 1.0));
    // Set after both waits began, so the scale has to act on the frames as they pass. Sixty frames
    // then give 0.5 game seconds but one real second, and the game wait ends in frame 120.
    runtime.SetTimeScale(0.5f);
    runtime.RunFrames(60, kStep);
    EXPECT_EQ(trace.frames.size(), 1u);
    EXPECT_EQ(real.frames.size(), 2u);
    runtime.RunFrames(60, kStep);
    EXPECT_EQ(trace.frames.size(), 2u);
    EXPECT_EQ(trace.frames[1], 120);
}

// Takes any yieldable by shared pointer, so one body serves conditions, operations, tweens and
// started routines.
Routine WaitOn(Runtime& runtime, Trace& trace, std::shared_ptr<Yieldable> what)
{
    trace.Mark(runtime);
    co_yield what;
    trace.Mark(runtime);
}

TEST_F(RoutineFixture, CustomConditionIsPolledOncePerFrameAndAlreadyMetConditionsDoNotWait)
{
    auto flag = std::make_shared<Flag>();
    owner->StartRoutine(WaitOn(runtime, trace, flag));
    runtime.RunFrames(3, kStep);
    EXPECT_EQ(trace.frames.size(), 1u);
    flag->waiting = false;
    runtime.Step(kStep);
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{0, 4}));

    // The condition no longer holds the routine back, so both marks fall inside StartRoutine, in
    // frame 4, with no step in between.
    Trace immediate;
    owner->StartRoutine(WaitOn(runtime, immediate, flag));
    EXPECT_EQ(immediate.frames, (std::vector<std::int64_t>{4, 4}));
}

TEST_F(RoutineFixture, AsyncOperationResumesInTheFrameAfterItCompletes)
{
    auto operation = std::make_shared<AsyncOperation>();
    owner->StartRoutine(WaitOn(runtime, trace, operation));
    runtime.Step(kStep);
    // Completing does not resume the body on the spot, which would record frame 1; the next step
    // does.
    operation->Complete();  // between frames 1 and 2
    runtime.Step(kStep);
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{0, 2}));
}

TEST_F(RoutineFixture, TweenWaitResumesInTheFrameTheTweenCompletes)
{
    float value = 0;
    auto tween = runtime.Tweens().To<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.5);
    owner->StartRoutine(WaitOn(runtime, trace, tween));
    // Half a second is 30 steps. The waiter must notice the end within frame 30 itself, not one
    // frame later.
    runtime.RunFrames(29, kStep);
    EXPECT_EQ(trace.frames.size(), 1u);
    runtime.Step(kStep);
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{0, 30}));
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST_F(RoutineFixture, WaitingForAStartedRoutineResumesWhenItEnds)
{
    Trace inner;
    auto started = owner->StartRoutine(WaitFrames(runtime, inner, 2));
    owner->StartRoutine(WaitOn(runtime, trace, started));
    runtime.RunFrames(3, kStep);
    EXPECT_EQ(inner.frames, (std::vector<std::int64_t>{0, 1, 2}));
    // The inner routine was started first, so it ends before the waiter is polled in frame 2.
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{0, 2}));
}

// Yields the routine itself, not a handle from StartRoutine, so the inner one runs as part of the
// outer.
Routine Outer(Runtime& runtime, Trace& trace, Trace& inner, int innerFrames)
{
    trace.Mark(runtime);
    co_yield WaitFrames(runtime, inner, innerFrames);
    trace.Mark(runtime);
}

TEST_F(RoutineFixture, NestedRoutineStartsAtOnceAndTheOuterGoesOnInTheSameStepItEnds)
{
    Trace inner;
    owner->StartRoutine(Outer(runtime, trace, inner, 0));
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{0, 0}));

    Trace outer2;
    Trace inner2;
    owner->StartRoutine(Outer(runtime, outer2, inner2, 2));
    EXPECT_EQ(inner2.frames, (std::vector<std::int64_t>{0}));
    runtime.RunFrames(2, kStep);
    EXPECT_EQ(inner2.frames, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(outer2.frames, (std::vector<std::int64_t>{0, 2}));
}

Routine EndOfFrameRoutine(Runtime& runtime, Trace& trace, bool& renderedBefore, int& renders)
{
    co_yield WaitForEndOfFrame{};
    renderedBefore = renders > 0;
    trace.Mark(runtime);
}

TEST_F(RoutineFixture, EndOfFrameResumesLaterInTheSameFrame)
{
    struct CountRenders : RuntimeSystem {
        // Points at a local of the test, so the runtime must not render after the test body has
        // returned.
        int* renders;
        explicit CountRenders(int* r) : renders(r) {}
        void Render(Runtime&) override { ++*renders; }
    };
    int renders = 0;
    bool renderedBefore = false;
    runtime.AddSystem(std::make_shared<CountRenders>(&renders));
    runtime.Step(kStep);
    // Started between frames 1 and 2, so the next end of frame is that of frame 2. The body makes
    // no mark before its wait, which leaves a single entry.
    owner->StartRoutine(EndOfFrameRoutine(runtime, trace, renderedBefore, renders));
    runtime.Step(kStep);
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(renderedBefore);
}

TEST_F(RoutineFixture, RoutinesStopWithTheirOwnerAndNeverStepAfterTheDestroyRequest)
{
    owner->StartRoutine(WaitFrames(runtime, trace, 10));
    runtime.Step(kStep);
    // Asked for after frame 1, so a mark for frame 2 would mean a step after the request.
    owner->GetGameObject().Destroy();
    runtime.RunFrames(3, kStep);
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(runtime.Routines().Count(), 0u);
}

TEST_F(RoutineFixture, StopRoutineAndStopAllRoutines)
{
    Trace other;
    auto first = owner->StartRoutine(WaitFrames(runtime, trace, 10));
    owner->StartRoutine(WaitFrames(runtime, other, 10));
    runtime.Step(kStep);
    owner->StopRoutine(first);
    // A stopped routine counts as done at once, without another step.
    EXPECT_TRUE(first->IsDone());
    runtime.Step(kStep);
    owner->StopAllRoutines();
    runtime.Step(kStep);
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(other.frames, (std::vector<std::int64_t>{0, 1, 2}));
}

Routine StopsItself(Component& owner, Trace& trace, Runtime& runtime)
{
    trace.Mark(runtime);
    co_yield nullptr;
    // Runs while this very body is being stepped. Its coroutine state must survive until the next
    // yield, since the mark below still uses it.
    owner.StopAllRoutines();
    trace.Mark(runtime);
    co_yield nullptr;
    trace.Mark(runtime);
}

TEST_F(RoutineFixture, ARoutineStoppingItselfFinishesItsStepAndGoesNoFurther)
{
    owner->StartRoutine(StopsItself(*owner, trace, runtime));
    runtime.RunFrames(3, kStep);
    EXPECT_EQ(trace.frames, (std::vector<std::int64_t>{0, 1}));
}

// Throws only after a wait, so the error comes out of a frame's step and not out of StartRoutine.
Routine Throws(Runtime& runtime, Trace& trace)
{
    trace.Mark(runtime);
    co_yield nullptr;
    throw std::runtime_error("boom");
}

TEST_F(RoutineFixture, AnErrorInABodyStopsOnlyThatRoutineAndIsLogged)
{
    TestCommon::ConsoleCapture console;
    Trace other;
    owner->StartRoutine(Throws(runtime, trace));
    // Started after the failing routine and still due in frames 1 and 2, so its three marks show
    // that the error did not cut the stepping short.
    owner->StartRoutine(WaitFrames(runtime, other, 2));
    runtime.RunFrames(3, kStep);
    auto logged = console.Texts(LogType::Exception);
    EXPECT_EQ(other.frames.size(), 3u);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("boom"), std::string::npos);
}

} // namespace
