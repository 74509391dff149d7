/*
 * Drives a CoroutineManager with a hand-moved clock and checks in which tick each sequence
 * advances, in what order, and where its errors go. The shared ManagerFixture supplies the
 * manager, the clock, a target object and a tick counter; its Tick advances them by one frame, in
 * which the manager walks its list of sequences. Small coroutines count steps, write names to a
 * journal or note the tick in which they resume, and the tests compare these traces with exact
 * values. Starting a sequence only queues it, so nothing shows until the first tick. The immediate
 * tests are the exception, since they run a processor inside the call.
 */
#include "common/MessageOf.hpp"
#include "core/coroutines/CoroutineManager.hpp"

#include "core/coroutines/CoroutineExceptions.hpp"
#include "core/coroutines/CoroutineSystemWaitForSeconds.hpp"
#include "core/coroutines/CoroutineTestSupport.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "engine/runtime/AsyncOperation.hpp"
#include "engine/runtime/Coroutine.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Quillhaven::QuillCore::CoroutineSystem {
namespace {

using QuillTasks::QuillTask;
using QuillTasks::QuillTaskCompletionSource;
using TestCommon::MessageOf;

// The manager fixture is a protected base, so test bodies can still pass *this to the helpers that
// take a ManagerFixture&.
class CoroutineManagerTest : public testing::Test, protected Testing::ManagerFixture {
protected:
    // Collects names or events in the order they happen. Sequences hold it by reference, so it
    // lives in the fixture and not in a helper.
    std::vector<std::string> journal;
};

// Counts one step before each yield and one more after the last, so a count of n takes n + 1 ticks
// to finish. The counter is held by reference across ticks and must outlive the sequence.
Engine::Routine Steps(int& steps, int count)
{
    for (int i = 0; i < count; ++i) {
        ++steps;
        co_yield nullptr;
    }
    ++steps;
}

TEST_F(CoroutineManagerTest, ThreeEmptyYieldsTakeFourTicksAndLeaveInTheLast)
{
    int steps = 0;
    auto processor = manager.StartCoroutine(target, Steps(steps, 3));
    EXPECT_EQ(steps, 0) << "the sequence must not run inside StartCoroutine";
    // Each of the first three ticks runs up to the next yield. The sequence stays in the list, for
    // the manager cannot yet know that nothing but the end remains.
    for (int expected = 1; expected <= 3; ++expected) {
        Tick();
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(processor->State(), CoroutineState::InProgress);
        EXPECT_EQ(manager.Count(), 1u);
    }
    // The fourth tick takes the last step, reaches the end and removes the entry in that same
    // tick.
    Tick();
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(processor->State(), CoroutineState::Completed);
    EXPECT_EQ(manager.Count(), 0u);
}

// The tick in which the sequence resumes after one yield, given what it yields (made at the first tick).
struct YieldCase {
    std::string name;
    // Builds the sequence under test, which must write the current tick to resumedAt once it
    // continues. A value of 0 means it has not resumed.
    std::function<Engine::Routine(Testing::ManagerFixture&, int& resumedAt)> body;
    int expectedResumeTick;
};

class YieldKindTest : public testing::TestWithParam<YieldCase>, protected Testing::ManagerFixture {};

TEST_P(YieldKindTest, ResumesAtExpectedTick)
{
    int resumedAt = 0;
    auto processor = manager.StartCoroutine(target, GetParam().body(*this, resumedAt));
    // The bound of ten ticks keeps a sequence that never resumes from hanging the test; resumedAt
    // then stays 0 and the check below fails.
    for (int i = 0; i < 10 && resumedAt == 0; ++i) {
        Tick();
    }
    EXPECT_EQ(resumedAt, GetParam().expectedResumeTick);
    EXPECT_EQ(processor->Exception(), nullptr);
}

// Takes the object by value, so the coroutine frame owns a reference to it while the sequence
// waits. The fixture and resumedAt are plain references and must live longer.
Engine::Routine YieldThen(Testing::ManagerFixture& fixture, int& resumedAt, std::shared_ptr<Engine::Yieldable> object)
{
    co_yield object;
    resumedAt = fixture.tick;
}

// Registers a handler on the fixture's clock that completes the task in the given tick. The
// handler stays registered for the rest of the test; the Pending check keeps it from completing
// the task a second time.
std::shared_ptr<QuillTask<>> TaskCompletedAtTick(Testing::ManagerFixture& fixture, int tick, bool reject)
{
    auto task = std::make_shared<QuillTask<>>();
    fixture.clock->OnUpdate().Add([&fixture, task, tick, reject] {
        if (fixture.tick == tick && task->Status() == QuillTasks::QuillTaskStatus::Pending) {
            reject ? task->Reject() : task->Resolve();
        }
    });
    return task;
}

Engine::Routine EmptyNested()
{
    // Needed to make this function a coroutine at all, as it has no yield.
    co_return;
}

Engine::Routine NestedYieldingOnce()
{
    co_yield nullptr;
}

// A yieldable of no kind the manager knows. It is neither refused nor waited for, but costs one
// tick like an empty yield.
class UnknownYieldable : public Engine::Yieldable {};

// Expected ticks follow from frames of 0.25 seconds. A wait of 1.0 yielded in tick 1 is charged in
// that same tick, so 0.75, 0.5, 0.25 and 0 remain after ticks 1 to 4, and it resumes in tick 4. A
// wait of 0.0 has nothing left to run down and resumes in tick 1. Whatever is already finished
// when yielded costs no tick.
INSTANTIATE_TEST_SUITE_P(
    Coroutines, YieldKindTest,
    testing::Values(
        YieldCase{"Nothing",
                  [](auto& f, int& at) -> Engine::Routine {
                      co_yield nullptr;
                      at = f.tick;
                  },
                  2},
        YieldCase{"WaitOneSecondAtQuarterFrames",
                  [](auto& f, int& at) { return YieldThen(f, at, std::make_shared<CoroutineSystemWaitForSeconds>(1.0)); },
                  4},
        YieldCase{"WaitZeroSeconds",
                  [](auto& f, int& at) { return YieldThen(f, at, std::make_shared<CoroutineSystemWaitForSeconds>(0.0)); },
                  1},
        YieldCase{"ResolvedTask",
                  [](auto& f, int& at) {
                      auto task = std::make_shared<QuillTask<>>();
                      // Finished before the sequence yields it, so the walk goes straight on
                      // within tick 1.
                      task->Resolve();
                      return YieldThen(f, at, task);
                  },
                  1},
        YieldCase{"RejectedTask",
                  [](auto& f, int& at) {
                      // A rejected task ends the wait just as a resolved one does, and the
                      // sequence goes on without an error. The result type differs from the case
                      // above, so tasks with a value are covered as well.
                      auto task = std::make_shared<QuillTask<int>>();
                      task->Reject();
                      return YieldThen(f, at, task);
                  },
                  1},
        // The clock's handler registered after the manager's runs after the walk, so a task completed in
        // tick 2 is first seen by the walk of tick 3.
        YieldCase{"TaskResolvedInTickTwo", [](auto& f, int& at) { return YieldThen(f, at, TaskCompletedAtTick(f, 2, false)); }, 3},
        YieldCase{"TaskRejectedInTickTwo", [](auto& f, int& at) { return YieldThen(f, at, TaskCompletedAtTick(f, 2, true)); }, 3},
        YieldCase{"NestedEndingAtOnce",
                  [](auto& f, int& at) -> Engine::Routine {
                      // The nested sequence ends without yielding, so the outer one continues in
                      // the same tick.
                      co_yield EmptyNested();
                      at = f.tick;
                  },
                  1},
        YieldCase{"NestedYieldingOnce",
                  [](auto& f, int& at) -> Engine::Routine {
                      // The nested yield uses up tick 1. In tick 2 the nested sequence ends and
                      // the outer one resumes at once, so leaving a nested sequence costs no extra
                      // tick.
                      co_yield NestedYieldingOnce();
                      at = f.tick;
                  },
                  2},
        YieldCase{"DoneAsyncOperation",
                  [](auto& f, int& at) {
                      auto operation = std::make_shared<Engine::AsyncOperation>();
                      operation->Complete();
                      return YieldThen(f, at, operation);
                  },
                  1},
        YieldCase{"AsyncOperationDoneInTickTwo",
                  [](auto& f, int& at) {
                      auto operation = std::make_shared<Engine::AsyncOperation>();
                      // Runs after the manager's walk for the same reason as the task cases: the
                      // operation is done late in tick 2 and noticed in tick 3.
                      f.clock->OnUpdate().Add([&f, operation] {
                          if (f.tick == 2) {
                              operation->Complete();
                          }
                      });
                      return YieldThen(f, at, operation);
                  },
                  3},
        YieldCase{"UnknownObject",
                  [](auto& f, int& at) { return YieldThen(f, at, std::make_shared<UnknownYieldable>()); }, 2},
        YieldCase{"WaitAfterAFinishedWaitChargesTheFrameOnce",
                  [](auto& f, int& at) -> Engine::Routine {
                      auto done = std::make_shared<QuillTask<>>();
                      done->Resolve();
                      // The finished task is passed in tick 1 without waiting, and the timed wait
                      // is reached in that same tick. That frame is not charged to the timer
                      // again, so the four quarters come from ticks 2 to 5. A wait yielded first
                      // would end in tick 4.
                      co_yield done;
                      co_yield std::make_shared<CoroutineSystemWaitForSeconds>(1.0);
                      at = f.tick;
                  },
                  5}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST_F(CoroutineManagerTest, PendingTaskKeepsSequenceWaitingAndRejectionRaisesNothing)
{
    QuillTaskCompletionSource<int> source;
    int resumedAt = 0;
    // The lambda is a temporary that is gone after this statement, while its coroutine runs on.
    // Everything it needs is therefore passed as a parameter, which the coroutine frame keeps;
    // captures would dangle.
    auto processor = manager.StartCoroutine(target, [](Testing::ManagerFixture& f, int& at, auto task) -> Engine::Routine {
        co_yield task;
        at = f.tick;
    }(*this, resumedAt, source.ResultTask()));
    Tick();
    Tick();
    EXPECT_EQ(resumedAt, 0);
    // Rejected between ticks, so the walk of tick 3 is the first to see it. The sequence resumes
    // and completes normally, with no exception recorded.
    source.SetError();
    Tick();
    EXPECT_EQ(resumedAt, 3);
    EXPECT_EQ(processor->State(), CoroutineState::Completed);
    EXPECT_EQ(processor->Exception(), nullptr);
}

struct RefusalCase {
    std::string name;
    std::function<Engine::Routine()> body;
    // Compared with the whole message, including a trailing space.
    std::string message;
};

class RefusedYieldTest : public testing::TestWithParam<RefusalCase>, protected Testing::ManagerFixture {};

TEST_P(RefusedYieldTest, StopsSequenceThroughItsHandler)
{
    std::shared_ptr<void> seenTarget;
    ExceptionPtr seenError;
    // Keeps what the handler receives, so the test can check that the target and the error are the
    // ones belonging to this sequence.
    auto processor = manager.StartCoroutine(target, GetParam().body(), [&](const std::shared_ptr<void>& who, const ExceptionPtr& error) {
        seenTarget = who;
        seenError = error;
    });
    // The sequence has a handler of its own, so the refusal must not escape from the tick.
    EXPECT_NO_THROW(Tick());
    ASSERT_NE(seenError, nullptr);
    EXPECT_EQ(seenError->Message(), GetParam().message);
    EXPECT_EQ(seenTarget, target);
    EXPECT_EQ(processor->State(), CoroutineState::Stopped);
    // The processor keeps the same exception object the handler was given, not merely an equal
    // one.
    EXPECT_EQ(processor->Exception(), seenError);
}

// Each body yields something that must not be used in this manager. Only the message for
// Engine.WaitForSeconds names a replacement; the other engine types end after "analogue " with
// nothing following, and that space is part of the expected text. Yielding a processor has a
// message of its own.
INSTANTIATE_TEST_SUITE_P(
    Coroutines, RefusedYieldTest,
    testing::Values(
        RefusalCase{"EngineWaitForSeconds", []() -> Engine::Routine { co_yield Engine::WaitForSeconds{1.0}; },
                    "Coroutine manager doesn't support: Engine.WaitForSeconds. Use Quill analogue "
                    "Quillhaven.QuillCore.CoroutineSystem.CoroutineSystemWaitForSeconds"},
        RefusalCase{"EngineRealtime", []() -> Engine::Routine { co_yield Engine::WaitForSecondsRealtime{1.0}; },
                    "Coroutine manager doesn't support: Engine.WaitForSecondsRealtime. Use Quill analogue "},
        RefusalCase{"EngineEndOfFrame", []() -> Engine::Routine { co_yield Engine::WaitForEndOfFrame{}; },
                    "Coroutine manager doesn't support: Engine.WaitForEndOfFrame. Use Quill analogue "},
        RefusalCase{"EngineCoroutine", []() -> Engine::Routine { co_yield std::make_shared<Engine::Coroutine>(); },
                    "Coroutine manager doesn't support: Engine.Coroutine. Use Quill analogue "},
        RefusalCase{"Processor",
                    []() -> Engine::Routine {
                        // The null clock does no harm here, because the processor is refused when
                        // yielded and is not run.
                        co_yield std::make_shared<EnumeratorCoroutineProcessor>(nullptr, std::make_shared<Engine::Routine>(EmptyNested()));
                    },
                    "You are not allow use IProcessor in yieldinig. Looks like you don't understand what you doing"}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST_F(CoroutineManagerTest, RefusalCarriesInstructionAndType)
{
    ExceptionPtr seen;
    manager.StartCoroutine(target, []() -> Engine::Routine { co_yield Engine::WaitForSeconds{2.0}; }(),
                           [&](const auto&, const ExceptionPtr& error) { seen = error; });
    Tick();
    // The handler receives the general exception pointer. The cast checks that the concrete type
    // survives, since only that type carries the name of the refused instruction.
    const auto refusal = std::dynamic_pointer_cast<const EngineYieldInstructionNotSupportedException>(seen);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->Instruction(), "Engine.WaitForSeconds");
    EXPECT_FALSE(refusal->StackTrace().empty());
}

TEST_F(CoroutineManagerTest, TargetGoneBeforeTickStopsWithoutAStep)
{
    int steps = 0;
    auto processor = manager.StartCoroutine(target, Steps(steps, 2));
    // Gives up the fixture's reference to the target. The sequence can stop only if the manager
    // does not keep the target alive itself, so a strong reference in the manager would break this
    // test.
    target.reset();
    Tick();
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(processor->State(), CoroutineState::Stopped);
    EXPECT_EQ(manager.Count(), 0u);
}

TEST_F(CoroutineManagerTest, DestroyedEngineObjectStopsItsCoroutine)
{
    bool destroyed = false;
    int steps = 0;
    // Pairs the pointer with a check of whether the object still counts as alive. The shared
    // pointer stays valid throughout, so it is the check alone that stops the sequence in the
    // second tick.
    auto processor = manager.StartCoroutine(CoroutineTarget(target, [&] { return !destroyed; }), Steps(steps, 5));
    Tick();
    EXPECT_EQ(steps, 1);
    destroyed = true;
    Tick();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(processor->State(), CoroutineState::Stopped);
}

TEST_F(CoroutineManagerTest, PausedTimerDoesNotRunDown)
{
    int resumedAt = 0;
    auto processor = manager.StartCoroutine(
        target, YieldThen(*this, resumedAt, std::make_shared<CoroutineSystemWaitForSeconds>(0.5)));
    Tick();  // 0.25 left
    // The two ticks that follow pass while the processor is paused and take nothing off the
    // remaining 0.25. The next active tick is the fourth, which uses it up.
    processor->Pause();
    Tick();
    Tick();
    EXPECT_EQ(processor->State(), CoroutineState::Paused);
    EXPECT_EQ(resumedAt, 0);
    processor->Resume();
    Tick();  // 0 left: resumes
    EXPECT_EQ(resumedAt, 4);
}

TEST_F(CoroutineManagerTest, PauseAndResumeRefusedOnceFinished)
{
    int steps = 0;
    // With a count of 0 there is no yield, so the first tick already completes the sequence.
    auto processor = manager.StartCoroutine(target, Steps(steps, 0));
    Tick();
    ASSERT_EQ(processor->State(), CoroutineState::Completed);
    EXPECT_EQ(MessageOf([&] { processor->Pause(); }), "Can't change coroutine state from Completed to Paused");
    // Stop is accepted even after completion and changes the state from Completed to Stopped,
    // whereas Pause and Resume refuse a finished processor. The messages name the state being left
    // and the state asked for.
    processor->Stop();
    EXPECT_EQ(processor->State(), CoroutineState::Stopped);
    EXPECT_EQ(MessageOf([&] { processor->Resume(); }), "Can't change coroutine state from Stopped to InProgress");
    EXPECT_THROW(processor->Pause(), CoroutineWrongStateException);
}

TEST_F(CoroutineManagerTest, StateChangeEventsThenCompletion)
{
    int steps = 0;
    auto processor = manager.StartCoroutine(target, Steps(steps, 1));
    processor->OnStateChange().Add([&](CoroutineState state) { journal.push_back(std::string(StateName(state))); });
    processor->OnComplete().Add([&](ICoroutineProcessor& which) {
        EXPECT_EQ(&which, processor.get());
        journal.push_back("complete");
    });
    // Pausing works before the first tick. Resume already moves the state to InProgress, so the
    // first tick reports no further change and the journal holds InProgress once.
    processor->Pause();
    processor->Resume();
    Tick();
    // The second tick ends the sequence. The state change is reported first and the completion
    // event after it, so a completion handler already sees the final state.
    Tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"Paused", "InProgress", "Completed", "complete"}));
}

// Gets through its first tick and throws when resumed in the second, so the error arises inside
// the manager's walk and not in StartCoroutine.
Engine::Routine Failing(int& steps)
{
    ++steps;
    co_yield nullptr;
    throw std::runtime_error("broken step");
}

TEST_F(CoroutineManagerTest, ErrorGoesToOwnHandlerBeforeOnError)
{
    int steps = 0;
    int managerErrors = 0;
    manager.OnError().Add([&](const auto&, const ExceptionPtr&) { ++managerErrors; });
    ExceptionPtr own;
    auto processor = manager.StartCoroutine(target, Failing(steps), [&](const auto&, const ExceptionPtr& error) { own = error; });
    Tick();
    Tick();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Message(), "broken step");
    // The sequence threw a std::runtime_error. The handler gets it as the library's own exception
    // pointer, with the text kept and the family marked as system.
    EXPECT_TRUE(own->IsSystemFamily());
    // An own handler takes the error completely; the manager-wide event is not raised as well.
    EXPECT_EQ(managerErrors, 0);
    EXPECT_EQ(processor->State(), CoroutineState::Stopped);
    EXPECT_EQ(processor->Exception(), own);
}

TEST_F(CoroutineManagerTest, ErrorWithoutOwnHandlerGoesToOnError)
{
    int steps = 0;
    std::shared_ptr<void> who;
    manager.OnError().Add([&](const std::shared_ptr<void>& errorTarget, const ExceptionPtr&) { who = errorTarget; });
    manager.StartCoroutine(target, Failing(steps));
    Tick();
    // With a handler on the manager-wide event the error counts as handled: the tick ends normally
    // and the stopped sequence is gone by its end.
    EXPECT_NO_THROW(Tick());
    EXPECT_EQ(who, target);
    EXPECT_EQ(manager.Count(), 0u);
}

TEST_F(CoroutineManagerTest, UnhandledErrorEndsTheTickAndOthersRunNextTick)
{
    int failingSteps = 0;
    int otherSteps = 0;
    // Started first, so it comes before the other sequence in the walk. That order is what lets
    // its error cut the other one off.
    auto failing = manager.StartCoroutine(target, Failing(failingSteps));
    manager.StartCoroutine(target, Steps(otherSteps, 5));
    Tick();
    EXPECT_EQ(otherSteps, 1);
    EXPECT_THROW(Tick(), std::runtime_error);
    // The exception left the walk before the second sequence had its turn, so its step count
    // stands still for this tick. The stopped entry is also still listed, which explains the count
    // of 2 below.
    EXPECT_EQ(otherSteps, 1);
    EXPECT_EQ(failing->State(), CoroutineState::Stopped);
    EXPECT_EQ(manager.Count(), 2u);
    // The next tick removes the stopped entry and carries on with the other sequence.
    Tick();
    EXPECT_EQ(otherSteps, 2);
    EXPECT_EQ(manager.Count(), 1u);
}

TEST_F(CoroutineManagerTest, StartChecks)
{
    // Has no time provider, and the message names just that. The routines in this test use the
    // fixture's tick merely as a counter to refer to.
    CoroutineManager bare;
    EXPECT_EQ(MessageOf([&] { bare.StartCoroutine(target, Steps(tick, 1)); }), "TimeProvider");
    EXPECT_EQ(MessageOf([&] { manager.StartCoroutine(nullptr, Steps(tick, 1)); }), "parameter 'target'");
    // The only owner is a temporary, so the object is gone after this statement and lock() yields
    // null. An expired target must be refused like a null one.
    std::weak_ptr<int> gone = std::make_shared<int>(1);
    EXPECT_EQ(MessageOf([&] { manager.StartCoroutine(gone.lock(), Steps(tick, 1)); }), "parameter 'target'");
    EXPECT_EQ(MessageOf([&] { manager.StartCoroutine(target, Engine::Routine()); }), "parameter 'enumerator'");
    EXPECT_THROW(manager.StartCoroutine(target, Engine::Routine()), NullReferenceException);

    // Held by a shared pointer so the same sequence can be offered twice. The refusal covers
    // StartCoroutine and CreateProcessor alike.
    auto shared = std::make_shared<Engine::Routine>(Steps(tick, 1));
    manager.StartCoroutine(target, shared, {}, false);
    try {
        manager.StartCoroutine(target, shared, {}, false);
        FAIL();
    } catch (const DuplicateEnumeratorException& error) {
        EXPECT_EQ(error.Message(), "Can't add same enumerator twice");
        EXPECT_EQ(error.Enumerator(), shared);
    }
    EXPECT_THROW(manager.CreateProcessor(shared), DuplicateEnumeratorException);
    // Only the first start succeeded; none of the refused attempts may leave an entry behind.
    EXPECT_EQ(manager.Count(), 1u);
}

// Writes its name once per tick for the given number of steps. The name is taken by value because
// the coroutine uses it long after the caller's string is gone.
Engine::Routine Journal(std::vector<std::string>& journal, std::string name, int steps)
{
    for (int i = 0; i < steps; ++i) {
        journal.push_back(name);
        co_yield nullptr;
    }
}

TEST_F(CoroutineManagerTest, RunOrderWithFrontAndBeforeInsertion)
{
    // The list grows from a to a, b, then before-a, a, b, and last first, before-a, a, b. The last
    // argument of StartCoroutine puts a sequence at the front, and the journal after one tick
    // shows the walk following the list.
    auto a = manager.StartCoroutine(target, Journal(journal, "a", 2));
    manager.StartCoroutine(target, Journal(journal, "b", 2));
    manager.StartCoroutineBefore(target, Journal(journal, "before-a", 2), a);
    manager.StartCoroutine(target, Journal(journal, "first", 2), {}, true);
    Tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "before-a", "a", "b"}));
    try {
        // This processor was built by hand and never given to the manager, so there is no position
        // to insert before.
        manager.StartCoroutineBefore(target, Journal(journal, "x", 1), std::make_shared<EnumeratorCoroutineProcessor>(clock, std::make_shared<Engine::Routine>(EmptyNested())));
        FAIL();
    } catch (const ArgumentException& error) {
        EXPECT_EQ(error.Message(), "There's no such element in coroutines list");
        EXPECT_EQ(error.ParamName(), "before");
    }
}

TEST_F(CoroutineManagerTest, StartedDuringTickAppendedRunsNowPutFirstWaits)
{
    // Starts two sequences from inside the walk. Parameters replace captures, since the lambda
    // itself does not outlive the statement.
    manager.StartCoroutine(target, [](CoroutineManager& m, std::shared_ptr<int> owner, std::vector<std::string>& j) -> Engine::Routine {
        m.StartCoroutine(owner, Journal(j, "appended", 1));
        // The front of the list lies behind the current position of the walk, so this one waits
        // for tick 2. The appended one lies ahead and still runs in tick 1.
        m.StartCoroutine(owner, Journal(j, "front", 1), {}, true);
        co_return;
    }(manager, target, journal));
    Tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"appended"}));
    Tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"appended", "front"}));
}

TEST_F(CoroutineManagerTest, StopForTargetAndStopAll)
{
    auto other = std::make_shared<std::string>("other");
    auto mine = manager.StartCoroutine(target, Journal(journal, "mine", 5));
    auto theirs = manager.StartCoroutine(other, Journal(journal, "theirs", 5));
    // Marks the matching processors as stopped at once but leaves them in the list, so the count
    // stays at 2 until the next walk removes them.
    manager.StopAllCoroutinesForTarget(target);
    EXPECT_EQ(mine->State(), CoroutineState::Stopped);
    EXPECT_EQ(theirs->State(), CoroutineState::NotStarted);
    EXPECT_EQ(manager.Count(), 2u);
    Tick();
    EXPECT_EQ(journal, (std::vector<std::string>{"theirs"}));
    EXPECT_EQ(manager.Count(), 1u);
    EXPECT_THROW(manager.StopAllCoroutinesForTarget(nullptr), NullReferenceException);
    manager.StopAllCoroutines();
    EXPECT_EQ(theirs->State(), CoroutineState::Stopped);
}

TEST_F(CoroutineManagerTest, TargetIsRecognisedThroughAnyBasePointer)
{
    struct Base1 {
        virtual ~Base1() = default;
        int a = 0;
    };
    struct Base2 {
        virtual ~Base2() = default;
        int b = 0;
    };
    // With two bases, the Base2 part lies at another address than the Base1 part. Comparing plain
    // addresses would take the two pointers for different targets, although they share one owner.
    struct Owner : Base1, Base2 {};
    auto owner = std::make_shared<Owner>();
    auto processor = manager.StartCoroutine(std::shared_ptr<Base1>(owner), Journal(journal, "x", 3));
    manager.StopAllCoroutinesForTarget(std::shared_ptr<Base2>(owner));
    EXPECT_EQ(processor->State(), CoroutineState::Stopped);
}

TEST_F(CoroutineManagerTest, ProcessorImmediateRunsToCompletionInsideTheCall)
{
    // Moves the clock directly, so it has a frame length of 0.25 while the fixture's tick counter
    // stays at 0. The wait of 1.0 is then run down in repeated updates within the call.
    clock->Tick(0.25f);
    // Starts at -1 because 0 is the expected result here: the sequence resumes before the fixture
    // has counted a tick.
    int resumedAt = -1;
    auto processor = manager.CreateProcessor(YieldThen(*this, resumedAt, std::make_shared<CoroutineSystemWaitForSeconds>(1.0)));
    manager.StartProcessorImmediate(target, processor, {});
    EXPECT_EQ(processor->State(), CoroutineState::Completed);
    EXPECT_EQ(resumedAt, 0);
    EXPECT_EQ(manager.Count(), 0u);
}

TEST_F(CoroutineManagerTest, ProcessorImmediateGivesUpOnWaitsForLaterFrames)
{
    // The low limit keeps the test short. A task that is still pending cannot finish inside the
    // call, so only the limit ends the repeated updates.
    CoroutineManager bounded(CoroutineManagerSettings{.maxImmediateUpdates = 10});
    bounded.TimeProvider(clock);
    auto pending = std::make_shared<QuillTask<>>();
    int resumedAt = 0;
    auto processor = bounded.CreateProcessor(YieldThen(*this, resumedAt, pending));
    EXPECT_THROW(bounded.StartProcessorImmediate(target, processor, {}), InvalidOperationException);
    ExceptionPtr handled;
    // With a handler the same error goes to it and the call returns normally, whereas the call
    // above let it out to the caller.
    bounded.StartProcessorImmediate(target, processor, [&](const auto&, const ExceptionPtr& error) { handled = error; });
    EXPECT_NE(std::dynamic_pointer_cast<const InvalidOperationException>(handled), nullptr);
}

TEST_F(CoroutineManagerTest, ChangingTimeProviderLeavesTheOldOne)
{
    int steps = 0;
    manager.StartCoroutine(target, Steps(steps, 5));
    auto other = std::make_shared<ManualTimeProvider>();
    manager.TimeProvider(other);
    // Ticks the old clock, which must no longer reach the manager. The waiting sequence is not
    // lost: it takes its first step when the new provider ticks.
    Tick();
    EXPECT_EQ(steps, 0);
    other->Tick(0.25f);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(clock->OnUpdate().Count(), 0u);
}

TEST_F(CoroutineManagerTest, DisposeStopsEverythingAndLeavesProvider)
{
    int steps = 0;
    auto processor = manager.StartCoroutine(target, Steps(steps, 5));
    // Added so that the later check for no handlers shows that Dispose cleared the event.
    manager.OnError().Add([](const auto&, const auto&) {});
    manager.Dispose();
    EXPECT_EQ(processor->State(), CoroutineState::Stopped);
    EXPECT_EQ(manager.TimeProvider(), nullptr);
    EXPECT_FALSE(manager.OnError().HasHandlers());
    // No handler may remain on the clock, since it can outlive the manager and would go on calling
    // it.
    EXPECT_EQ(clock->OnUpdate().Count(), 0u);
}

} // namespace
} // namespace Quillhaven::QuillCore::CoroutineSystem
