/*
 * Tests the helpers that combine tasks or hand out completed ones. A fixture makes pending tasks,
 * which are passed as a list to WaitAll or Sequence and then completed by hand in a chosen order,
 * with the combined status checked between steps. WaitAll waits for the whole list and gathers the
 * failures, while Sequence goes by list order and rejects with the first failure it meets there.
 * The combined task completes inside the call that settles it, so no test has to wait.
 */
#include "core/tasks/QuillTasksUtilitys.hpp"

#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/TaskRejectedException.hpp"
#include "core/tasks/TaskTestSupport.hpp"
#include "core/tasks/WhenAllQuillTask.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {
namespace {

using Testing::GameError;
using Testing::Innermost;
using Testing::MessageOf;

class PendingTasksTest : public testing::Test {
protected:
    // Returns a shared copy rather than a reference into the vector, so the result stays valid
    // when later calls make the vector grow.
    std::shared_ptr<QuillTask<>> Add()
    {
        tasks.push_back(std::make_shared<QuillTask<>>());
        return tasks.back();
    }
    // Copies the pointers as they are now; a task added afterwards is not part of a list already
    // passed to a helper.
    QuillTasksUtilitys::TaskList List() const { return {tasks.begin(), tasks.end()}; }

    std::vector<std::shared_ptr<QuillTask<>>> tasks;
};

using WaitAllTest = PendingTasksTest;

TEST_F(WaitAllTest, ResolvesInsideTheLastResolve)
{
    Add();
    Add();
    Add();
    auto all = QuillTasksUtilitys::WaitAll(List());
    bool done = false;
    all->Done([&] { done = true; });
    tasks[0]->Resolve();
    // Completing 0, 2 and then 1 shows that what counts is the number still open, not whether the
    // last element of the list is done.
    tasks[2]->Resolve();
    EXPECT_EQ(all->Status(), QuillTaskStatus::Pending);
    tasks[1]->Resolve();
    EXPECT_TRUE(done);
}

TEST_F(WaitAllTest, WaitsForAllAfterAFailure)
{
    auto failed = Add();
    Add();
    // The failure exists before WaitAll is called, yet the combined task stays pending until the
    // other task ends too.
    failed->Reject(std::make_shared<GameError>("first"));
    auto all = QuillTasksUtilitys::WaitAll(List());
    EXPECT_EQ(all->Status(), QuillTaskStatus::Pending);
    tasks[1]->Resolve();
    ASSERT_EQ(all->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Innermost(all->Error())->Message(), "first");
}

TEST_F(WaitAllTest, CollectsFailuresInOrderWithNesting)
{
    Add();
    Add();
    auto all = QuillTasksUtilitys::WaitAll(List());
    const auto e1 = std::make_shared<GameError>("E1");
    const auto e2 = std::make_shared<GameError>("E2");
    tasks[0]->Reject(e1);
    tasks[1]->Reject(e2);
    ASSERT_EQ(all->Status(), QuillTaskStatus::Rejected);
    // Reject wraps the collected error (aggregate of (aggregate of E1's error), E2's error) once more.
    const auto collected = std::dynamic_pointer_cast<const AggregateException>(all->Error()->InnerException());
    ASSERT_NE(collected, nullptr);
    ASSERT_EQ(collected->InnerExceptions().size(), 2u);
    const auto earlier = std::dynamic_pointer_cast<const AggregateException>(collected->InnerExceptions()[0]);
    ASSERT_NE(earlier, nullptr);
    ASSERT_EQ(earlier->InnerExceptions().size(), 1u);
    // The entries are the tasks' own aggregates, not the raw reasons: each task wraps its reason
    // once before WaitAll collects it, so E1 itself lies one level deeper.
    EXPECT_EQ(earlier->InnerExceptions()[0], tasks[0]->Error());
    EXPECT_EQ(collected->InnerExceptions()[1], tasks[1]->Error());
    EXPECT_EQ(Innermost(tasks[0]->Error()), e1);
}

TEST_F(WaitAllTest, EmptyAndAlreadyResolvedCollectionsResolveWhenCreated)
{
    // With nothing left to complete, no later call could resolve the combined task, so it has to
    // be resolved while it is created.
    EXPECT_EQ(QuillTasksUtilitys::WaitAll(QuillTasksUtilitys::TaskList{})->Status(), QuillTaskStatus::Resolved);
    Add()->Resolve();
    Add()->Resolve();
    EXPECT_EQ(QuillTasksUtilitys::WaitAll(List())->Status(), QuillTaskStatus::Resolved);
}

TEST_F(WaitAllTest, AcceptsTypedTasksAndRefusesOutsideResolve)
{
    std::vector<std::shared_ptr<IQuillTask<int>>> typed{QuillTasksUtilitys::GetCompletedTask(1),
                                                        std::make_shared<QuillTask<int>>()};
    auto all = QuillTasksUtilitys::WaitAll(typed);
    EXPECT_EQ(all->Status(), QuillTaskStatus::Pending);
    // Resolve is called through the concrete type. Only the inputs may settle a combined task, and
    // the refused call must not disturb it: the value set below still resolves it.
    auto whenAll = std::dynamic_pointer_cast<WhenAllQuillTask>(all);
    ASSERT_NE(whenAll, nullptr);
    EXPECT_EQ(MessageOf([&] { whenAll->Resolve(); }), "ThenAllQuillTask cannot be resolved");
    std::dynamic_pointer_cast<QuillTask<int>>(typed[1])->SetValue(2);
    EXPECT_EQ(all->Status(), QuillTaskStatus::Resolved);
}

TEST_F(WaitAllTest, MissingElementRaisesAfterEarlierRegistered)
{
    auto first = Add();
    auto list = List();
    list.push_back(nullptr);
    EXPECT_EQ(MessageOf([&] { QuillTasksUtilitys::WaitAll(list); }), "One of tasks is null");
    EXPECT_THROW(QuillTasksUtilitys::WaitAll(list), NullReferenceException);
    // Both failed calls reached the first task before they met the null. Resolving it runs
    // whatever they registered, which must not fail although no combined task was returned.
    EXPECT_NO_THROW(first->Resolve());
}

using SequenceTest = PendingTasksTest;

TEST_F(SequenceTest, RejectedLaterTaskWaitsForEarlierOne)
{
    auto t1 = Add();
    auto t2 = Add();
    t2->Reject(std::make_shared<GameError>("second"));
    // The second task has already failed, but Sequence reports in list order and cannot pass the
    // first task while that is pending.
    auto chain = QuillTasksUtilitys::Sequence(List());
    EXPECT_EQ(chain->Status(), QuillTaskStatus::Pending);
    t1->Resolve();
    ASSERT_EQ(chain->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Innermost(chain->Error())->Message(), "second");
}

TEST_F(SequenceTest, FirstRejectionInOrderWinsAndLaterTasksAreNotWaitedFor)
{
    Add();
    Add();
    Add();
    auto chain = QuillTasksUtilitys::Sequence(List());
    tasks[0]->Resolve();
    tasks[1]->Reject(std::make_shared<GameError>("middle"));
    // The failure in the middle settles the chain at once; the third task is still pending and
    // cannot change the outcome.
    ASSERT_EQ(chain->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Innermost(chain->Error())->Message(), "middle");
    EXPECT_EQ(tasks[2]->Status(), QuillTaskStatus::Pending);
}

TEST_F(SequenceTest, ResolvesOnlyWhenAllResolvedWhateverTheCompletionOrder)
{
    Add();
    Add();
    Add();
    auto chain = QuillTasksUtilitys::Sequence(List());
    // Finishing in reverse order leaves the chain pending until the first task resolves; the other
    // two are then found completed and the chain resolves within that same call.
    tasks[2]->Resolve();
    tasks[1]->Resolve();
    EXPECT_EQ(chain->Status(), QuillTaskStatus::Pending);
    tasks[0]->Resolve();
    EXPECT_EQ(chain->Status(), QuillTaskStatus::Resolved);
}

TEST_F(SequenceTest, EdgeInputs)
{
    auto single = Add();
    // A single task is returned as it is, without a wrapper, so completing or disposing the result
    // acts on the caller's own task.
    EXPECT_EQ(QuillTasksUtilitys::Sequence(List()), single);
    EXPECT_THROW(QuillTasksUtilitys::Sequence(QuillTasksUtilitys::TaskList{}), InvalidOperationException);
    // Null elements are looked for even when the list holds just one, so a null is not handed back
    // as the result.
    EXPECT_EQ(MessageOf([] { QuillTasksUtilitys::Sequence(QuillTasksUtilitys::TaskList{nullptr}); }),
              "One of task collection element is zero");
}

TEST(QuillTasksUtilitysTest, ReadyMadeTasks)
{
    auto completed = QuillTasksUtilitys::CompletedTask();
    EXPECT_EQ(completed->Status(), QuillTaskStatus::Resolved);
    // Each call makes a new task, so callers do not share one object and its state.
    EXPECT_NE(completed, QuillTasksUtilitys::CompletedTask());

    auto rejected = QuillTasksUtilitys::RejectedTask();
    ASSERT_EQ(rejected->Status(), QuillTaskStatus::Rejected);
    EXPECT_NE(std::dynamic_pointer_cast<const TaskRejectedException>(rejected->Error()->InnerException()), nullptr);

    EXPECT_EQ(QuillTasksUtilitys::GetCompletedTask(std::string("v"))->Result(), "v");

    auto typedRejected = QuillTasksUtilitys::GetRejectedTask<int>();
    ASSERT_EQ(typedRejected->Status(), QuillTaskStatus::Rejected);
    const auto reason = std::dynamic_pointer_cast<const TaskRejectedException>(typedRejected->Error()->InnerException());
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->Message(), "Task rejected without reason submission");

    const auto error = std::make_shared<GameError>("given");
    EXPECT_EQ(QuillTasksUtilitys::GetRejectedTask<int>(error)->Error()->InnerException(), error);
    // Leaving the reason out gives the default one, but an explicit null is refused before a task
    // is returned.
    EXPECT_THROW(QuillTasksUtilitys::GetRejectedTask<int>(nullptr), ArgumentNullException);
}

} // namespace
} // namespace Quillhaven::QuillCore::QuillTasks
