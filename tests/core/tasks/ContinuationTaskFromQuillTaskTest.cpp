/*
 * Checks what a continuation does with its predecessor's outcome. The callback runs when the
 * predecessor completes, and a task it returns becomes a second task to wait for, whose outcome
 * then becomes the continuation's own. Application errors turn into a rejection wrapped one level
 * deeper, while system errors pass through the call that completed the predecessor. The typed
 * tests add values on top of this, and the last ones check who keeps a chain alive and how long
 * chains behave.
 */
#include "core/tasks/ContinuationTaskFromQuillTask.hpp"

#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"
#include "core/tasks/TaskRejectedException.hpp"
#include "core/tasks/TaskTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace Quillhaven::QuillCore::QuillTasks {
namespace {

using Testing::AggregateDepth;
using Testing::GameError;
using Testing::Innermost;
using Testing::MessageOf;

using Continuation = ContinuationTaskFromQuillTask<>;

std::shared_ptr<QuillTask<>> Pending()
{
    return std::make_shared<QuillTask<>>();
}

// Then hands back the interface, so this cast is what gives the tests access to State.
std::shared_ptr<Continuation> AsContinuation(const std::shared_ptr<IQuillTask<>>& task)
{
    auto continuation = std::dynamic_pointer_cast<Continuation>(task);
    EXPECT_NE(continuation, nullptr);
    return continuation;
}

TEST(ContinuationTest, ThenOnResolvedTaskRunsCallbackInsideThen)
{
    auto task = Pending();
    task->Resolve();
    int runs = 0;
    auto next = task->Then([&] { ++runs; });
    // The predecessor was already resolved, so the callback runs before Then returns.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(next->Status(), QuillTaskStatus::Resolved);
}

TEST(ContinuationTest, StatesFollowPredecessorAndReturnedTask)
{
    auto first = Pending();
    auto second = Pending();
    auto continuation = AsContinuation(first->Then([&] { return std::shared_ptr<IQuillTask<>>(second); }));
    EXPECT_EQ(continuation->State(), ContinuationTaskState::WaitFirstComplete);
    first->Resolve();
    // Resolving the first task runs the callback, but the continuation stays pending until the
    // returned task finishes too.
    EXPECT_EQ(continuation->State(), ContinuationTaskState::WaitSecondComplete);
    EXPECT_EQ(continuation->Status(), QuillTaskStatus::Pending);
    second->Resolve();
    EXPECT_EQ(continuation->State(), ContinuationTaskState::Completed);
    EXPECT_EQ(continuation->Status(), QuillTaskStatus::Resolved);
}

TEST(ContinuationTest, RejectedReturnedTaskRejectsContinuationOneLevelDeeper)
{
    auto first = Pending();
    auto second = Pending();
    auto continuation = first->Then([&] { return std::shared_ptr<IQuillTask<>>(second); });
    first->Resolve();
    const auto reason = std::make_shared<GameError>("no answer");
    second->Reject(reason);
    ASSERT_EQ(continuation->Status(), QuillTaskStatus::Rejected);
    // The second task's error is an aggregate around the reason, and the continuation wraps that
    // aggregate as it is instead of unpacking it.
    EXPECT_EQ(continuation->Error()->InnerException(), second->Error());
    EXPECT_EQ(Innermost(continuation->Error()), reason);
}

TEST(ContinuationTest, CallbackReturningNoTaskRejects)
{
    auto task = Pending();
    // The callback promises a task but returns an empty pointer. That is reported as a rejection
    // of the continuation, not thrown at whoever resolves the predecessor.
    auto next = task->Then([] { return std::shared_ptr<IQuillTask<>>(); });
    task->Resolve();
    ASSERT_EQ(next->Status(), QuillTaskStatus::Rejected);
    const auto reason = std::dynamic_pointer_cast<const NullReferenceException>(next->Error()->InnerException());
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->Message(), "Continuation callback returns null task!");
    EXPECT_EQ(AsContinuation(next)->State(), ContinuationTaskState::Completed);
}

// One kind of error a callback can throw. The name becomes part of the test's name, so it must be
// unique and use characters GoogleTest accepts there.
struct ThrowCase {
    std::string name;
    std::function<void()> raise;
};

// Covers errors that must not become a rejection but leave through the call that resolved the
// predecessor.
class SystemErrorEscapesTest : public testing::TestWithParam<ThrowCase> {};

TEST_P(SystemErrorEscapesTest, ReachesResolverAndLeavesContinuationPending)
{
    QuillTaskCompletionSource<> source;
    auto next = source.Task()->Then([&] {
        GetParam().raise();
        // Not reached, since the line above throws; it gives the lambda a task return type, so the
        // form that waits for a second task is tested.
        return source.Task();
    });
    bool escaped = false;
    try {
        source.Resolve();
    } catch (...) {
        escaped = true;
    }
    EXPECT_TRUE(escaped);
    EXPECT_EQ(next->Status(), QuillTaskStatus::Pending);
    // The error leaves before the continuation moves on, so it neither completes nor starts to
    // wait for a second task.
    EXPECT_EQ(AsContinuation(next)->State(), ContinuationTaskState::WaitFirstComplete);
}

// The last two cases lie outside the library's own exceptions: a standard one and a thrown number.
// Both escape in the same way.
INSTANTIATE_TEST_SUITE_P(
    Tasks, SystemErrorEscapesTest,
    testing::Values(ThrowCase{"InvalidOperation", [] { Raise(InvalidOperationException("state")); }},
                    ThrowCase{"ArgumentNull", [] { Raise(ArgumentNullException("value")); }},
                    ThrowCase{"NullReference", [] { Raise(NullReferenceException()); }},
                    ThrowCase{"ObjectDisposed", [] { Raise(ObjectDisposedException()); }},
                    ThrowCase{"TaskCanceled", [] { Raise(TaskCanceledException()); }},
                    ThrowCase{"TaskRejected", [] { Raise(TaskRejectedException("rejected")); }},
                    ThrowCase{"RuntimeOutOfRange", [] { throw std::out_of_range("index"); }},
                    ThrowCase{"UnknownType", [] { throw 42; }}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(ContinuationTest, SystemErrorEscapesUnchanged)
{
    auto task = Pending();
    // The returned continuation is dropped; the pending task keeps it and still runs it.
    task->Then([] { Raise(InvalidOperationException("kept as it is")); });
    try {
        task->Resolve();
        FAIL();
    } catch (const InvalidOperationException& error) {
        EXPECT_EQ(error.Message(), "kept as it is");
    }
}

TEST(ContinuationTest, ApplicationErrorRejectsContinuation)
{
    auto task = Pending();
    auto next = task->Then([] { Raise(GameError("level broken")); });
    // Unlike the system errors above, this one is absorbed: the resolver sees nothing and the
    // continuation carries it.
    EXPECT_NO_THROW(task->Resolve());
    ASSERT_EQ(next->Status(), QuillTaskStatus::Rejected);
    const auto reason = next->Error()->InnerException();
    ASSERT_NE(std::dynamic_pointer_cast<const GameError>(reason), nullptr);
    EXPECT_EQ(reason->Message(), "level broken");
    // The trace is expected because the error was really thrown through Raise, not just handed to
    // Reject.
    EXPECT_FALSE(reason->StackTrace().empty());
}

TEST(ContinuationTest, ReadingResultOfRejectedTaskRejectsWithItsAggregate)
{
    auto failed = std::make_shared<QuillTask<int>>();
    const auto reason = std::make_shared<GameError>("download failed");
    failed->Reject(reason);
    auto task = Pending();
    auto next = task->Then([&] {
        (void)failed->Result();
        return std::shared_ptr<IQuillTask<>>(task);
    });
    EXPECT_NO_THROW(task->Resolve());
    ASSERT_EQ(next->Status(), QuillTaskStatus::Rejected);
    // One level is the failed task's own aggregate and the second is the continuation's wrapper
    // around it.
    EXPECT_EQ(AggregateDepth(next->Error()), 2);
    EXPECT_EQ(Innermost(next->Error()), reason);
}

TEST(ContinuationTest, UncheckedPlainCallbackFailsAsNullReferenceWhenDue)
{
    auto task = Pending();
    // ThenAction accepts an empty callback without complaint; the failure appears only when the
    // callback is due.
    auto next = task->ThenAction(nullptr);
    EXPECT_EQ(next->Status(), QuillTaskStatus::Pending);
    // The null reference counts as a system error, so it reaches the resolver and leaves the
    // continuation pending.
    EXPECT_THROW(task->Resolve(), NullReferenceException);
    EXPECT_EQ(next->Status(), QuillTaskStatus::Pending);
}

TEST(ContinuationTest, PlainCatchRunsOnRejectAndKeepsChainRejected)
{
    auto rejected = Pending();
    rejected->Reject(std::make_shared<GameError>("e"));
    int runs = 0;
    AggregateExceptionPtr seen;
    auto next = rejected->Catch([&](const AggregateExceptionPtr& error) {
        ++runs;
        seen = error;
    });
    EXPECT_EQ(runs, 1);
    // The handler receives the very aggregate the task holds, not a copy.
    EXPECT_EQ(seen, rejected->Error());
    // A handler that returns no task only observes the error: the chain stays rejected, with the
    // original aggregate nested inside a new one.
    ASSERT_EQ(next->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(next->Error()->InnerException(), rejected->Error());

    auto resolved = Pending();
    resolved->Resolve();
    // With a resolved predecessor the handler is skipped, so runs stays at 1 and success passes
    // through.
    auto passed = resolved->Catch([&](const AggregateExceptionPtr&) { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(passed->Status(), QuillTaskStatus::Resolved);
}

TEST(ContinuationTest, TaskCatchRecoversWithReturnedTask)
{
    auto task = Pending();
    auto recovery = Pending();
    // A handler that returns a task can recover: the continuation takes that task's outcome in
    // place of the rejection.
    auto next = task->Catch([&](const AggregateExceptionPtr&) { return std::shared_ptr<IQuillTask<>>(recovery); });
    task->Reject();
    EXPECT_EQ(next->Status(), QuillTaskStatus::Pending);
    recovery->Resolve();
    EXPECT_EQ(next->Status(), QuillTaskStatus::Resolved);
}

// Each untyped continuation wraps the error once, giving 1, 2, 3 along the untyped chain. A typed
// one adds two levels, since it sits on an inner continuation that wraps the error first, so its
// chain runs 1, 3, 5.
TEST(ContinuationTest, AggregateNestsOneLevelPerUntypedAndTwoPerTypedContinuation)
{
    QuillTaskCompletionSource<int> source;
    auto untyped1 = source.ResultTask()->Then([] {});
    auto untyped2 = untyped1->Then([] {});
    auto typed = source.ResultTask()->ThenResult([](const int&) {});
    auto typedTwice = typed->ThenResult([](const int&) {});
    const auto reason = std::make_shared<GameError>("E");
    source.SetError(reason);

    EXPECT_EQ(AggregateDepth(source.ResultTask()->Error()), 1);
    EXPECT_EQ(AggregateDepth(untyped1->Error()), 2);
    EXPECT_EQ(AggregateDepth(untyped2->Error()), 3);
    EXPECT_EQ(AggregateDepth(typed->Error()), 3);
    EXPECT_EQ(AggregateDepth(typedTwice->Error()), 5);
    // The explicit casts bring the typed tasks to the common pointer type that the braced list
    // needs.
    for (const auto& task : {untyped1, untyped2, std::shared_ptr<IQuillTask<>>(typed), std::shared_ptr<IQuillTask<>>(typedTwice)}) {
        EXPECT_EQ(Innermost(task->Error()), reason);
    }
    EXPECT_EQ(untyped1->Error()->InnerException(), source.ResultTask()->Error());
}

TEST(ContinuationTest, DisposedContinuationRefusesLaterNotification)
{
    auto task = Pending();
    auto next = AsContinuation(task->Then([] {}));
    // Disposing a pending continuation rejects it but does not take it off the predecessor's list
    // of listeners.
    next->Dispose();
    ASSERT_EQ(next->Status(), QuillTaskStatus::Rejected);
    EXPECT_NE(std::dynamic_pointer_cast<const ObjectDisposedException>(next->Error()->InnerException()), nullptr);
    EXPECT_EQ(next->State(), ContinuationTaskState::Completed);
    // The predecessor still notifies the disposed continuation, which refuses to run because it is
    // already rejected, and that error comes out of Resolve.
    EXPECT_EQ(MessageOf([&] { task->Resolve(); }), "Cannot perform operation in Rejected status");
    // The predecessor takes its final status before it notifies, so the error does not undo its
    // completion.
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
}

TEST(ContinuationTest, DisposedWhileWaitingForReturnedTask)
{
    auto first = Pending();
    auto second = Pending();
    auto next = AsContinuation(first->Then([&] { return std::shared_ptr<IQuillTask<>>(second); }));
    first->Resolve();
    // By now the continuation listens to the second task, so it is that task's completion which
    // meets the refusal.
    next->Dispose();
    EXPECT_EQ(next->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(MessageOf([&] { second->Reject(); }), "Cannot perform operation in Rejected status");
}

TEST(ContinuationTest, ContinuationsCannotBeCompletedFromOutside)
{
    // The predecessor goes away with this statement; the returned pointer alone keeps the
    // continuation alive for the check.
    auto untyped = AsContinuation(Pending()->Then([] {}));
    EXPECT_EQ(MessageOf([&] { untyped->Resolve(); }), "Impossible to resolve continuation task");
    auto typed = std::dynamic_pointer_cast<ContinuationTaskFromQuillTask<int>>(
        std::make_shared<QuillTask<int>>()->ThenResult([](const int&) {}));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(MessageOf([&] { typed->Resolve(); }), "Impossible to resolve continuation task");
    EXPECT_EQ(MessageOf([&] { typed->SetValue(1); }), "Impossible to set value for continuation task");
    // A refused attempt to complete the task must leave its status as it was.
    EXPECT_EQ(typed->Status(), QuillTaskStatus::Pending);
}

TEST(ContinuationTest, MissingConstructorArgumentsAreNamed)
{
    const auto paramOf = [](auto&& f) {
        try {
            f();
        } catch (const ArgumentNullException& error) {
            return error.ParamName();
        }
        return std::string("<none>");
    };
    // The untyped and typed factories name their parameters differently, so each is checked
    // against its own names.
    EXPECT_EQ(paramOf([] { Continuation::Create(nullptr, [] { return Pending(); }, false); }), "currentQuillTask");
    EXPECT_EQ(paramOf([] { Continuation::Create(Pending(), nullptr, false); }), "nextAction");
    using Typed = ContinuationTaskFromQuillTask<int>;
    EXPECT_EQ(paramOf([] { Typed::Create(nullptr, [] { return std::make_shared<QuillTask<int>>(); }, false); }),
              "currentTask");
    EXPECT_EQ(paramOf([] { Typed::Create(Pending(), nullptr, false); }), "continuationTaskCallback");
}

TEST(TypedContinuationTest, ThenResultKeepsValue)
{
    auto task = std::make_shared<QuillTask<int>>();
    task->SetValue(42);
    int seen = 0;
    auto next = task->ThenResult([&](const int& value) { seen = value; });
    EXPECT_EQ(seen, 42);
    ASSERT_EQ(next->Status(), QuillTaskStatus::Resolved);
    // The callback returns nothing, so the predecessor's value is passed on unchanged.
    EXPECT_EQ(next->Result(), 42);
}

TEST(TypedContinuationTest, ThenToNewTypeTakesValueOfReturnedTask)
{
    QuillTaskCompletionSource<int> levels;
    QuillTaskCompletionSource<std::string> names;
    auto named = levels.ResultTask()->Then([&](const int& level) {
        EXPECT_EQ(level, 5);
        return names.ResultTask();
    });
    // The new value type comes from the task the callback returns: an int task leads to a string
    // task.
    static_assert(std::is_same_v<decltype(named), std::shared_ptr<IQuillTask<std::string>>>);
    levels.SetValue(5);
    // The callback has run with 5, but the value has to come from the names task, which is still
    // open.
    EXPECT_EQ(named->Status(), QuillTaskStatus::Pending);
    names.SetValue("Chapter 1");
    ASSERT_EQ(named->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(named->Result(), "Chapter 1");
}

TEST(TypedContinuationTest, ValueOfTaskNobodyElseKeepsIsTaken)
{
    QuillTaskCompletionSource<int> source;
    auto doubled = source.ResultTask()->Then(
        [](const int& value) { return QuillTasksUtilitys::GetCompletedTask(value * 2); });
    source.SetValue(21);
    ASSERT_EQ(doubled->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(doubled->Result(), 42);
}

TEST(TypedContinuationTest, ThenDispatchPicksTheFormByCallbackShape)
{
    // Left pending on purpose: no callback runs, and only the chosen overloads and their return
    // types matter.
    auto task = std::make_shared<QuillTask<int>>();
    auto plain = task->Then([] {});
    auto untyped = task->Then([](const int&) { return std::shared_ptr<IQuillTask<>>(std::make_shared<QuillTask<>>()); });
    auto same = task->Then([](const int&) { return std::make_shared<QuillTask<int>>(); });
    // Naming the type explicitly must select the same kind of typed continuation as deducing it.
    auto explicitNew = task->Then<double>([](const int&) { return std::make_shared<QuillTask<double>>(); });
    auto caught = task->Catch([](const AggregateExceptionPtr&) { return std::make_shared<QuillTask<int>>(); });
    auto caughtPlain = task->Catch([](const AggregateExceptionPtr&) {});
    static_assert(std::is_same_v<decltype(plain), std::shared_ptr<IQuillTask<>>>);
    static_assert(std::is_same_v<decltype(untyped), std::shared_ptr<IQuillTask<>>>);
    static_assert(std::is_same_v<decltype(same), std::shared_ptr<IQuillTask<int>>>);
    static_assert(std::is_same_v<decltype(explicitNew), std::shared_ptr<IQuillTask<double>>>);
    static_assert(std::is_same_v<decltype(caught), std::shared_ptr<IQuillTask<int>>>);
    static_assert(std::is_same_v<decltype(caughtPlain), std::shared_ptr<IQuillTask<>>>);
    EXPECT_NE(std::dynamic_pointer_cast<ContinuationTaskFromQuillTask<int>>(same), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ContinuationTaskFromQuillTask<double>>(explicitNew), nullptr);
}

TEST(TypedContinuationTest, CatchWhosePredecessorResolvesTakesItsValueWhenTypesAgree)
{
    auto task = std::make_shared<QuillTask<int>>();
    task->SetValue(8);
    int runs = 0;
    // The handler is not needed, and since both sides hold an int the value 8 can be passed
    // straight through.
    auto same = task->CatchResult([&](const AggregateExceptionPtr&) { ++runs; });
    ASSERT_EQ(same->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(same->Result(), 8);

    auto other = task->Catch([&](const AggregateExceptionPtr&) {
        ++runs;
        return std::make_shared<QuillTask<std::string>>();
    });
    // An int cannot serve as the string result, and the handler that would have supplied one is
    // not due, so the continuation has no value and is rejected.
    ASSERT_EQ(other->Status(), QuillTaskStatus::Rejected);
    EXPECT_NE(std::dynamic_pointer_cast<const InvalidOperationException>(other->Error()->InnerException()), nullptr);
    EXPECT_EQ(runs, 0);
}

TEST(TypedContinuationTest, CatchResultOnRejectedRunsHandlerAndStaysRejected)
{
    auto task = std::make_shared<QuillTask<int>>();
    task->Reject(std::make_shared<GameError>("lost"));
    int runs = 0;
    auto next = task->CatchResult([&](const AggregateExceptionPtr&) { ++runs; });
    EXPECT_EQ(runs, 1);
    // As with the plain catch, running the handler does not turn the rejection into success.
    EXPECT_EQ(next->Status(), QuillTaskStatus::Rejected);
}

TEST(TypedContinuationTest, DisposeRejectsThroughInnerContinuation)
{
    QuillTaskCompletionSource<int> source;
    auto next = source.ResultTask()->ThenResult([](const int&) {});
    next->Dispose();
    ASSERT_EQ(next->Status(), QuillTaskStatus::Rejected);
    // The inner continuation wraps the disposal error and the typed one wraps that again, which
    // makes two levels.
    EXPECT_EQ(AggregateDepth(next->Error()), 2);
    EXPECT_NE(std::dynamic_pointer_cast<const ObjectDisposedException>(Innermost(next->Error())), nullptr);
    // The inner continuation still listens to the source, so completing the source meets its
    // refusal.
    EXPECT_EQ(MessageOf([&] { source.SetValue(1); }), "Cannot perform operation in Rejected status");
}

TEST(ContinuationLifetimeTest, ChainIsKeptByItsSourceAlone)
{
    QuillTaskCompletionSource<int> source;
    int seen = 0;
    // No variable holds the continuation, so the source's task must keep it until it completes;
    // the value 1 then arrives as 2.
    source.ResultTask()->Then([](const int& v) { return QuillTasksUtilitys::GetCompletedTask(v + 1); })->Done([&](const int& v) {
        seen = v;
    });
    source.SetValue(1);
    EXPECT_EQ(seen, 2);
}

TEST(ContinuationLifetimeTest, ChainNobodyCanCompleteIsFreed)
{
    // Weak pointers let the test see whether the chain is freed without keeping it alive.
    std::weak_ptr<IQuillTask<int>> typed;
    std::weak_ptr<IQuillTask<>> untyped;
    {
        QuillTaskCompletionSource<int> first;
        QuillTaskCompletionSource<int> second;
        auto chained = first.ResultTask()->Then([&](const int&) { return second.ResultTask(); });
        typed = chained;
        untyped = first.ResultTask()->Then([&] { return second.ResultTask(); });
        // Both callbacks run now, and both continuations start to wait for the second task, which
        // is never completed.
        first.SetValue(1);
        EXPECT_FALSE(typed.expired());
    }
    // Both sources are gone with the scope. If a continuation and the task it waits for owned each
    // other in a circle, these pointers would still be valid.
    EXPECT_TRUE(typed.expired());
    EXPECT_TRUE(untyped.expired());
}

class LongChainTest : public testing::TestWithParam<int> {};

// Completion runs the whole chain nested inside the one completing call, and dropping a pending chain
// frees it link by link; both must hold up for chains as long as the benchmark's.
TEST_P(LongChainTest, ResolvesOnceAndFreesCleanly)
{
    const int length = GetParam();
    int runs = 0;
    QuillTaskCompletionSource<int> source;
    std::shared_ptr<IQuillTask<int>> tail = source.ResultTask();
    for (int i = 0; i < length; ++i) {
        // Each link passes the value on, so the 3 set at the head can be read at the tail.
        tail = tail->ThenResult([&runs](const int&) { ++runs; });
    }
    source.SetValue(3);
    EXPECT_EQ(runs, length);
    EXPECT_EQ(tail->Result(), 3);

    std::weak_ptr<IQuillTask<>> pendingTail;
    {
        QuillTaskCompletionSource<> never;
        std::shared_ptr<IQuillTask<>> link = never.Task();
        for (int i = 0; i < length; ++i) {
            link = link->Then([] {});
        }
        // At the end of the scope link goes first and the source after it, so the chain is
        // released from its head, each link letting go of the next.
        pendingTail = link;
    }
    EXPECT_TRUE(pendingTail.expired());
}

// A single link is the smallest case; 1000 links test the depth of nested calls.
INSTANTIATE_TEST_SUITE_P(Tasks, LongChainTest, testing::Values(1, 1000));

} // namespace
} // namespace Quillhaven::QuillCore::QuillTasks
