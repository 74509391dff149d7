/*
 * Exercises the task type through its public calls: handlers are attached, the task is resolved,
 * rejected or disposed, and its status, result and error are read back. Completion runs the queued
 * handlers inside the completing call, so a test can check their effects on the next line without
 * waiting. The larger parameterized part crosses a table of handler kinds with the moment at which
 * the last owner lets go of the task, to show that a running handler can still read its value or
 * error. The closing tests drive a completion source, which completes the task it hands out.
 */
#include "core/tasks/QuillTask.hpp"

#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"
#include "core/tasks/TaskRejectedException.hpp"
#include "core/tasks/TaskTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {
namespace {

using Testing::GameError;
using Testing::MessageOf;

TEST(QuillTaskTest, DoneHandlersRunInRegistrationOrderInsideResolve)
{
    auto task = std::make_shared<QuillTask<>>();
    std::vector<int> order;
    task->Done([&] { order.push_back(1); });
    task->Done([&] { order.push_back(2); });
    // While the task is pending, registering only queues a handler; nothing has run yet and
    // KeepWaiting stays true until completion.
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(task->KeepWaiting());
    task->Resolve();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(task->KeepWaiting());
}

TEST(QuillTaskTest, HandlerErrorStopsTheListAndLeavesCallerWithIt)
{
    auto task = std::make_shared<QuillTask<>>();
    bool secondRan = false;
    task->Done([] { Raise(GameError("first failed")); });
    task->Done([&] { secondRan = true; });
    // The handler's error leaves through Resolve, but the completion is not rolled back: the
    // second handler is skipped and the task still ends as Resolved, so Resolve must not be
    // retried.
    EXPECT_THROW(task->Resolve(), GameError);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    // The list that ran is released: a later Done on the resolved task runs only the new handler.
    int later = 0;
    task->Done([&] { ++later; });
    EXPECT_EQ(later, 1);
    EXPECT_FALSE(secondRan);
}

TEST(QuillTaskTest, FailHandlerErrorPropagatesOutOfReject)
{
    auto task = std::make_shared<QuillTask<>>();
    bool secondRan = false;
    task->Fail([](const AggregateExceptionPtr&) { Raise(GameError("boom")); });
    task->Fail([&](const AggregateExceptionPtr&) { secondRan = true; });
    // Rejection follows the same rule as resolution: the first handler error ends the list and
    // reaches the caller, while the status stays Rejected.
    EXPECT_THROW(task->Reject(std::make_shared<GameError>("reason")), GameError);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(task->Status(), QuillTaskStatus::Rejected);
}

TEST(QuillTaskTest, HandlersOnCompletedTasksRunAtOnceOrNever)
{
    auto resolved = std::make_shared<QuillTask<>>();
    resolved->Resolve();
    auto rejected = std::make_shared<QuillTask<>>();
    rejected->Reject();

    int done = 0;
    int failed = 0;
    // On a resolved task Done runs its handler before returning and Fail discards its own, so done
    // goes from 0 to 1 and failed stays 0. The rejected task below mirrors this.
    resolved->Done([&] { ++done; });
    resolved->Fail([&](const AggregateExceptionPtr&) { ++failed; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(failed, 0);

    AggregateExceptionPtr seen;
    rejected->Done([&] { ++done; });
    rejected->Fail([&](const AggregateExceptionPtr& error) { seen = error; ++failed; });
    EXPECT_EQ(done, 1);
    EXPECT_EQ(failed, 1);
    // Shared pointers compare by address, so this requires the handler to get the very aggregate
    // the task stores, not an equal copy.
    EXPECT_EQ(seen, rejected->Error());
}

TEST(QuillTaskTest, HandlerRegisteringDuringCompletionRunsAtOnce)
{
    auto task = std::make_shared<QuillTask<>>();
    std::vector<std::string> order;
    // The task already counts as resolved while its list runs, so the nested Done calls its
    // handler at once. If it were queued behind the running one, the order would be outer, after,
    // inner. The lambda takes task by reference because an owning copy stored inside the task
    // would form a cycle while it is pending.
    task->Done([&] {
        order.push_back("outer");
        task->Done([&] { order.push_back("inner"); });
        order.push_back("after");
    });
    task->Resolve();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner", "after"}));
}

TEST(QuillTaskTest, RejectWrapsReasonInOneAggregate)
{
    auto task = std::make_shared<QuillTask<>>();
    // Error is null until the task is rejected, so a caller has to check the status or the pointer
    // before following it.
    EXPECT_EQ(task->Error(), nullptr);
    const auto reason = std::make_shared<GameError>("lost");
    task->Reject(reason);
    ASSERT_NE(task->Error(), nullptr);
    ASSERT_EQ(task->Error()->InnerExceptions().size(), 1u);
    EXPECT_EQ(task->Error()->InnerExceptions()[0], reason);
}

TEST(QuillTaskTest, RejectWithoutReasonUsesTaskRejectedException)
{
    auto task = std::make_shared<QuillTask<>>();
    task->Reject();
    // Even the default reason is wrapped in an aggregate, so it is reached through InnerException.
    // The cast gives null for any other type, which is why the assertion comes before the first
    // read.
    const auto reason = std::dynamic_pointer_cast<const TaskRejectedException>(task->Error()->InnerException());
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->Message(), "Task rejected without reason submission");
    EXPECT_TRUE(reason->IsSystemFamily());
    EXPECT_EQ(reason->TypeName(), "Quillhaven.QuillCore.QuillTasks.TaskRejectedException");
}

// A pair of completions of which the second must be refused. The name becomes part of the test
// name, so it has to be unique and use only characters that gtest accepts there.
struct SecondCompletionCase {
    std::string name;
    std::function<void(QuillTask<int>&)> first;
    std::function<void(QuillTask<int>&)> second;
    std::string message;
};

class SecondCompletionTest : public testing::TestWithParam<SecondCompletionCase> {};

TEST_P(SecondCompletionTest, RefusedWithExpectedAndActualStatus)
{
    auto task = std::make_shared<QuillTask<int>>();
    GetParam().first(*task);
    // The status is taken between the two calls, so one check serves the resolved and the rejected
    // rows: a refused completion must leave the status as the first one set it.
    const auto status = task->Status();
    EXPECT_EQ(MessageOf([&] { GetParam().second(*task); }), GetParam().message);
    EXPECT_EQ(task->Status(), status);
}

const auto resolveWith7 = [](QuillTask<int>& task) { task.SetValue(7); };
const auto rejectIt = [](QuillTask<int>& task) { task.Reject(); };

// The rows try Resolve, SetValue and Reject on a resolved task, then Resolve and Reject on a
// rejected one. The expected state in the message is Pending throughout; only the actual state
// follows from the first call.
INSTANTIATE_TEST_SUITE_P(
    Tasks, SecondCompletionTest,
    testing::Values(
        SecondCompletionCase{"ResolveTwice", resolveWith7, [](QuillTask<int>& task) { task.Resolve(); },
                             "Expect Task state: Pending but was: Resolved"},
        SecondCompletionCase{"SetValueTwice", resolveWith7, [](QuillTask<int>& task) { task.SetValue(9); },
                             "Expect Task state: Pending but was: Resolved"},
        SecondCompletionCase{"RejectResolved", resolveWith7, rejectIt, "Expect Task state: Pending but was: Resolved"},
        SecondCompletionCase{"ResolveRejected", rejectIt, [](QuillTask<int>& task) { task.Resolve(); },
                             "Expect Task state: Pending but was: Rejected"},
        SecondCompletionCase{"RejectTwice", rejectIt, rejectIt, "Expect Task state: Pending but was: Rejected"}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(QuillTaskTest, SecondSetValueKeepsFirstValue)
{
    auto task = std::make_shared<QuillTask<int>>();
    task->SetValue(7);
    // The state has to be checked before the value is stored. If 9 were written first, the call
    // would still throw but Result would return 9 instead of 7.
    EXPECT_THROW(task->SetValue(9), InvalidOperationException);
    EXPECT_EQ(task->Result(), 7);
}

TEST(QuillTaskTest, ResultInEachState)
{
    auto pending = std::make_shared<QuillTask<std::string>>();
    // Reading the result too early throws instead of blocking, and it leaves the task unchanged,
    // so the read can be repeated on the next line.
    EXPECT_EQ(MessageOf([&] { (void)pending->Result(); }), "Cannot get result in pending status");
    EXPECT_THROW((void)pending->Result(), InvalidOperationException);

    auto resolved = std::make_shared<QuillTask<std::string>>();
    resolved->SetValue("level 5");
    EXPECT_EQ(resolved->Result(), "level 5");

    auto defaulted = std::make_shared<QuillTask<int>>();
    // Resolving a typed task without a value leaves a default one, which is 0 for int; Result does
    // not treat this as an error.
    defaulted->Resolve();
    EXPECT_EQ(defaulted->Result(), 0);

    auto rejected = std::make_shared<QuillTask<std::string>>();
    const auto reason = std::make_shared<GameError>("no level");
    rejected->Reject(reason);
    // A try block is used because the contents of the caught aggregate are checked, not just its
    // type. FAIL covers the case where Result returns normally.
    try {
        (void)rejected->Result();
        FAIL() << "Result of a rejected task returned";
    } catch (const AggregateException& error) {
        ASSERT_EQ(error.InnerExceptions().size(), 1u);
        EXPECT_EQ(error.InnerExceptions()[0], reason);
        EXPECT_EQ(error.Message(), rejected->Error()->Message());
    }
}

TEST(QuillTaskTest, DisposeRejectsPendingTaskOnly)
{
    auto pending = std::make_shared<QuillTask<>>();
    // Disposing a pending task rejects it with ObjectDisposedException, so it does not stay
    // pending. On a completed task Dispose changes nothing, and the value 3 below remains
    // readable.
    pending->Dispose();
    ASSERT_EQ(pending->Status(), QuillTaskStatus::Rejected);
    const auto reason = std::dynamic_pointer_cast<const ObjectDisposedException>(pending->Error()->InnerException());
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->Message(), "Reject Task with dispose");

    auto resolved = std::make_shared<QuillTask<int>>();
    resolved->SetValue(3);
    resolved->Dispose();
    EXPECT_EQ(resolved->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(resolved->Result(), 3);
}

TEST(QuillTaskTest, MissingArgumentsAreNamed)
{
    auto task = std::make_shared<QuillTask<int>>();
    // Gives the parameter name carried by the error, or a marker when nothing is thrown; other
    // exception types escape and fail the test. The marker is built as std::string because both
    // returns must deduce the same type.
    const auto paramOf = [](auto&& f) {
        try {
            f();
        } catch (const ArgumentNullException& error) {
            return error.ParamName();
        }
        return std::string("<none>");
    };
    // The typed empty value selects the overload of Done that takes no result; a ResultHandler
    // would select the other one.
    EXPECT_EQ(paramOf([&] { task->Done(IQuillTask<>::Action{}); }), "completeHandler");
    EXPECT_EQ(paramOf([&] { task->Fail(nullptr); }), "errorHandler");
    EXPECT_EQ(paramOf([&] { task->FailResult(nullptr); }), "errorHandler");
    EXPECT_EQ(paramOf([&] { task->ThenTask(nullptr); }), "onResolved");
    EXPECT_EQ(paramOf([&] { task->CatchTask(nullptr); }), "onCatch");
    // Passing a null reason is an error, whereas calling Reject with no argument is allowed and
    // supplies a default reason. The refused call must leave the task pending, as checked below.
    EXPECT_EQ(paramOf([&] { task->Reject(nullptr); }), "ex");
    EXPECT_EQ(task->Status(), QuillTaskStatus::Pending);
}

TEST(QuillTaskTest, TypedDoneGetsValueAndUncheckedHandlerFailsWhenDue)
{
    auto task = std::make_shared<QuillTask<int>>();
    int seen = 0;
    auto same = task->Done([&](const int& value) { seen = value; });
    // Done returns the task itself so calls can be chained. Both sides are compared as interface
    // pointers, the type that Done returns.
    EXPECT_EQ(same.get(), static_cast<IQuillTask<int>*>(task.get()));
    // An empty handler that takes the value is accepted at registration and fails only when its
    // turn comes. By then the first handler has stored 11, and the error leaves through SetValue.
    task->Done(IQuillTask<int>::ResultHandler{});
    EXPECT_THROW(task->SetValue(11), NullReferenceException);
    EXPECT_EQ(seen, 11);
}

TEST(QuillTaskTest, ResolvedHandlersAreReleased)
{
    auto task = std::make_shared<QuillTask<>>();
    auto token = std::make_shared<int>(0);
    task->Done([token] {});
    task->Fail([token](const AggregateExceptionPtr&) {});
    // The three owners are the local variable and one copy in each handler. Resolving must release
    // both lists, including the Fail handler that never ran, which brings the count to 1;
    // otherwise captured objects would live as long as the task.
    EXPECT_EQ(token.use_count(), 3);
    task->Resolve();
    EXPECT_EQ(token.use_count(), 1);
}

// Every kind of handler, registered on a task whose only owner is dropped while handlers run. Each handler
// calls drop() before it reads what it was given, and records that in seen.
using Owner = std::shared_ptr<IQuillTask<int>>;
using Drop = std::function<void()>;
using Attach = std::function<std::shared_ptr<IQuillTask<>>(Owner& task, const Drop& drop, std::string& seen)>;

// Called after the owner was dropped, so the error reference must still be valid then, not just
// when the handler starts.
std::string ReasonOf(const AggregateExceptionPtr& error)
{
    return error->InnerException()->Message();
}

// One row of the table. When rejects is true the task is rejected with "lost", otherwise it is
// given 7, and expectedSeen is what the handler should write from that. A row whose attach returns
// null has no continuation, so its expectedContinuation is not compared.
struct HandlerKind {
    std::string name;
    bool rejects;
    // Handlers capture drop and seen by reference and may run after attach has returned. The
    // caller must therefore pass objects that outlive the completion; a temporary made from a
    // plain lambda would dangle.
    Attach attach;
    std::string expectedSeen;
    // Status of the continuation the handler made, when it made one.
    QuillTaskStatus expectedContinuation = QuillTaskStatus::Pending;
};

// gtest finds this overload by argument-dependent lookup and prints the row's name as the
// parameter value instead of its raw bytes.
void PrintTo(const HandlerKind& kind, std::ostream* os)
{
    *os << kind.name;
}

// Who lets go of the task's last owner.
enum class DroppedBy { EarlierHandler, HandlerItself, HandlerOnCompletedTask };

const char* NameOf(DroppedBy droppedBy)
{
    // There is no default branch, so a compiler can warn when an enumerator is added without a
    // name. The return after the switch is reached only by a value outside the enumeration.
    switch (droppedBy) {
    case DroppedBy::EarlierHandler:
        return "EarlierHandler";
    case DroppedBy::HandlerItself:
        return "HandlerItself";
    case DroppedBy::HandlerOnCompletedTask:
        return "HandlerOnCompletedTask";
    }
    return "Unknown";
}

void PrintTo(DroppedBy droppedBy, std::ostream* os)
{
    *os << NameOf(droppedBy);
}

// Rows marked false run on a task resolved with 7, so handlers that take the value write "7"; rows
// marked true run on a rejected one and write its reason. A new row must call drop before touching
// its argument, or it no longer tests the lifetime.
const HandlerKind kHandlerKinds[] = {
    {"Done", false,
     [](Owner& task, const Drop& drop, std::string& seen) {
         task->Done(IQuillTask<>::Action([&] { drop(); seen = "done"; }));
         return std::shared_ptr<IQuillTask<>>();
     },
     "done"},
    {"DoneWithValue", false,
     [](Owner& task, const Drop& drop, std::string& seen) {
         task->Done([&](const int& value) { drop(); seen = std::to_string(value); });
         return std::shared_ptr<IQuillTask<>>();
     },
     "7"},
    {"ThenAction", false,
     [](Owner& task, const Drop& drop, std::string& seen) { return task->Then([&] { drop(); seen = "then"; }); },
     "then", QuillTaskStatus::Resolved},
    {"ThenTask", false,
     [](Owner& task, const Drop& drop, std::string& seen) {
         // The continuation follows the task returned by the callback. That task is already
         // completed, so the continuation is Resolved by the time the outer call ends.
         return task->Then([&] { drop(); seen = "then"; return QuillTasksUtilitys::CompletedTask(); });
     },
     "then", QuillTaskStatus::Resolved},
    {"ThenValue", false,
     [](Owner& task, const Drop& drop, std::string& seen) {
         return task->Then([&](const int& value) {
             drop();
             seen = std::to_string(value);
             return QuillTasksUtilitys::CompletedTask();
         });
     },
     "7", QuillTaskStatus::Resolved},
    {"ThenSame", false,
     [](Owner& task, const Drop& drop, std::string& seen) -> std::shared_ptr<IQuillTask<>> {
         return task->Then([&](const int& value) {
             drop();
             seen = std::to_string(value);
             // The value is read a second time here, so the reference has to stay valid up to the
             // end of the callback, not only for the first read after the drop.
             return QuillTasksUtilitys::GetCompletedTask(value);
         });
     },
     "7", QuillTaskStatus::Resolved},
    {"ThenNew", false,
     [](Owner& task, const Drop& drop, std::string& seen) -> std::shared_ptr<IQuillTask<>> {
         return task->Then([&](const int& value) {
             drop();
             seen = std::to_string(value);
             // Returning a string task gives a continuation of another type than the int source,
             // whereas the row above keeps int.
             return QuillTasksUtilitys::GetCompletedTask(seen);
         });
     },
     "7", QuillTaskStatus::Resolved},
    {"ThenResult", false,
     [](Owner& task, const Drop& drop, std::string& seen) -> std::shared_ptr<IQuillTask<>> {
         return task->ThenResult([&](const int& value) { drop(); seen = std::to_string(value); });
     },
     "7", QuillTaskStatus::Resolved},
    // The callback never runs; the continuation takes its value from the task that resolved.
    {"CatchOfResolved", false,
     [](Owner& task, const Drop&, std::string& seen) -> std::shared_ptr<IQuillTask<>> {
         // The drop parameter is unnamed because a callback that does not run cannot release the
         // owner. In the EarlierHandler case the owner is still gone before the continuation takes
         // its value.
         return task->Catch([&](const AggregateExceptionPtr&) {
             seen = "caught";
             return QuillTasksUtilitys::GetCompletedTask(0);
         });
     },
     "", QuillTaskStatus::Resolved},
    {"Fail", true,
     [](Owner& task, const Drop& drop, std::string& seen) {
         task->Fail([&](const AggregateExceptionPtr& error) { drop(); seen = ReasonOf(error); });
         return std::shared_ptr<IQuillTask<>>();
     },
     "lost"},
    {"FailResult", true,
     [](Owner& task, const Drop& drop, std::string& seen) {
         task->FailResult([&](const AggregateExceptionPtr& error) { drop(); seen = ReasonOf(error); });
         return std::shared_ptr<IQuillTask<>>();
     },
     "lost"},
    {"CatchAction", true,
     [](Owner& task, const Drop& drop, std::string& seen) {
         // A callback that returns nothing only observes the error, so the continuation stays
         // Rejected. The next rows return a completed task, which counts as recovery and gives
         // Resolved.
         return task->Catch([&](const AggregateExceptionPtr& error) { drop(); seen = ReasonOf(error); });
     },
     "lost", QuillTaskStatus::Rejected},
    {"CatchTask", true,
     [](Owner& task, const Drop& drop, std::string& seen) {
         return task->Catch([&](const AggregateExceptionPtr& error) {
             drop();
             seen = ReasonOf(error);
             return QuillTasksUtilitys::CompletedTask();
         });
     },
     "lost", QuillTaskStatus::Resolved},
    {"CatchSame", true,
     [](Owner& task, const Drop& drop, std::string& seen) -> std::shared_ptr<IQuillTask<>> {
         return task->Catch([&](const AggregateExceptionPtr& error) {
             drop();
             seen = ReasonOf(error);
             return QuillTasksUtilitys::GetCompletedTask(0);
         });
     },
     "lost", QuillTaskStatus::Resolved},
    {"CatchNew", true,
     [](Owner& task, const Drop& drop, std::string& seen) -> std::shared_ptr<IQuillTask<>> {
         return task->Catch([&](const AggregateExceptionPtr& error) {
             drop();
             seen = ReasonOf(error);
             return QuillTasksUtilitys::GetCompletedTask(seen);
         });
     },
     "lost", QuillTaskStatus::Resolved},
    {"CatchResult", true,
     [](Owner& task, const Drop& drop, std::string& seen) -> std::shared_ptr<IQuillTask<>> {
         // As with the plain action, returning nothing does not recover the typed continuation; it
         // has no replacement value and ends Rejected.
         return task->CatchResult([&](const AggregateExceptionPtr& error) { drop(); seen = ReasonOf(error); });
     },
     "lost", QuillTaskStatus::Rejected},
};

// The parameter pairs a row with a way of dropping the owner: 16 rows times 3 ways gives 48 tests.
class LastOwnerDroppedTest : public testing::TestWithParam<std::tuple<HandlerKind, DroppedBy>> {};

TEST_P(LastOwnerDroppedTest, HandlerStillSeesItsTask)
{
    // Named references rather than a structured binding: clang 14 cannot capture bindings in a lambda.
    const HandlerKind& kind = std::get<0>(GetParam());
    const DroppedBy droppedBy = std::get<1>(GetParam());
    // A control block of its own: with make_shared the watching weak_ptr would keep the task's memory
    // allocated after the last owner went, and the sanitizer could not see a read of a destroyed task.
    std::shared_ptr<QuillTask<int>> typed(new QuillTask<int>());
    // A non-owning pointer lets the test complete the task without adding an owner. It is used
    // only to start the completion, while owner still holds the task; after a drop it may dangle.
    QuillTask<int>* completer = typed.get();
    std::weak_ptr<QuillTask<int>> watch = typed;
    // Moving leaves typed empty, so owner is the only owner. With a copy the task would survive
    // every drop and the test would prove nothing.
    Owner owner = std::move(typed);
    // Captures owner by reference so that it empties the test's own pointer. Resetting an empty
    // pointer has no effect, so a repeated drop does no harm.
    const Drop drop = [&owner] { owner.reset(); };
    const Drop keep = [] {};
    auto complete = [&] {
        if (kind.rejects) {
            completer->Reject(std::make_shared<GameError>("lost"));
        } else {
            completer->SetValue(7);
        }
    };

    std::string seen;
    std::shared_ptr<IQuillTask<>> continuation;
    switch (droppedBy) {
    case DroppedBy::EarlierHandler:
        // A releasing handler goes on both lists because kind.rejects decides which one runs. They
        // are registered before the row's handler and so run first, which means the owner is
        // already gone when that handler starts; it gets keep since nothing is left to drop.
        owner->Done(IQuillTask<>::Action(drop));
        owner->Fail([&](const AggregateExceptionPtr&) { drop(); });
        continuation = kind.attach(owner, keep, seen);
        complete();
        break;
    case DroppedBy::HandlerItself:
        continuation = kind.attach(owner, drop, seen);
        // The handler releases the last owner while SetValue or Reject is still on the stack, so
        // the task has to stay alive until that call finishes.
        complete();
        break;
    case DroppedBy::HandlerOnCompletedTask:
        complete();
        // The handler runs inside the registration call and empties the same pointer through which
        // that call was made, so here it is the registering method that must survive the loss of
        // its owner.
        continuation = kind.attach(owner, drop, seen);
        break;
    }

    EXPECT_EQ(seen, kind.expectedSeen);
    if (continuation) {
        EXPECT_EQ(continuation->Status(), kind.expectedContinuation);
    }
    // Needed where no handler dropped the owner, as with the Catch callback that never runs. The
    // continuation is still held at this point, so an expired watch also shows that neither it nor
    // a leftover handler keeps the source task alive.
    owner.reset();
    EXPECT_TRUE(watch.expired());
}

// Builds names such as ThenTask_DroppedByHandlerItself, so a failure shows both the row and the
// moment of release.
std::string LastOwnerCaseName(const testing::TestParamInfo<LastOwnerDroppedTest::ParamType>& info)
{
    return std::get<0>(info.param).name + "_DroppedBy" + NameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, LastOwnerDroppedTest,
    testing::Combine(testing::ValuesIn(kHandlerKinds),
                     testing::Values(DroppedBy::EarlierHandler, DroppedBy::HandlerItself, DroppedBy::HandlerOnCompletedTask)),
    LastOwnerCaseName);

TEST(QuillTaskCompletionSourceTest, CompletesItsTask)
{
    QuillTaskCompletionSource<> source;
    int done = 0;
    source.Task()->Done([&] { ++done; });
    source.Resolve();
    EXPECT_EQ(done, 1);
    // A second completion through the source is refused with the same message as one made directly
    // on a task.
    EXPECT_EQ(MessageOf([&] { source.Resolve(); }), "Expect Task state: Pending but was: Resolved");

    QuillTaskCompletionSource<std::string> typed;
    std::string value;
    // ResultTask gives the typed view, whose handlers receive the value; Task, used above, was
    // enough for a handler without one.
    typed.ResultTask()->Done([&](const std::string& v) { value = v; });
    typed.SetValue("ok");
    EXPECT_EQ(value, "ok");
}

TEST(QuillTaskCompletionSourceTest, ErrorsAndCancellation)
{
    QuillTaskCompletionSource<int> withError;
    const auto reason = std::make_shared<GameError>("server down");
    withError.SetError(reason);
    EXPECT_EQ(withError.ResultTask()->Error()->InnerException(), reason);
    // An explicit null is refused, while SetError without an argument, used just below, falls back
    // to the default rejection reason.
    EXPECT_THROW(QuillTaskCompletionSource<>().SetError(nullptr), ArgumentNullException);

    QuillTaskCompletionSource<> withoutReason;
    withoutReason.SetError();
    EXPECT_NE(std::dynamic_pointer_cast<const TaskRejectedException>(withoutReason.Task()->Error()->InnerException()),
              nullptr);

    QuillTaskCompletionSource<int> cancelled;
    // Cancelling is a rejection with TaskCanceledException rather than a status of its own, which
    // is why the second attempt reports Rejected as the actual state.
    cancelled.CancelTask();
    const auto cancel = std::dynamic_pointer_cast<const TaskCanceledException>(cancelled.ResultTask()->Error()->InnerException());
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->Message(), "A task was canceled.");
    EXPECT_EQ(MessageOf([&] { cancelled.CancelTask(); }), "Expect Task state: Pending but was: Rejected");
}

} // namespace
} // namespace Quillhaven::QuillCore::QuillTasks
