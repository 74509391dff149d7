/*
 * Pairs a task with the source that cancels it and checks how such pairs combine. Chaining and
 * waiting for all both build a new pair whose task depends on the given tasks and whose source is
 * linked to theirs. Cancellation travels from a part to the combined pair, not back.
 */
#include "core/tasks/CancellableTaskGroup.hpp"

#include "core/tasks/TaskTestSupport.hpp"

#include <gtest/gtest.h>

namespace Quillhaven::QuillCore::QuillTasks {
namespace {

TEST(CancellableTaskGroupTest, CancelActionRunsWhenItsSourceIsCancelled)
{
    int cancels = 0;
    CancellableTaskGroup group(std::make_shared<QuillTask<>>(), [&] { ++cancels; });
    EXPECT_EQ(cancels, 0);
    group.cancellation->Cancel();
    EXPECT_EQ(cancels, 1);
}

TEST(CancellableTaskGroupTest, MissingPartsAreNamed)
{
    const auto paramOf = [](auto&& f) {
        try {
            f();
        } catch (const ArgumentNullException& error) {
            return error.ParamName();
        }
        return std::string("<none>");
    };
    EXPECT_EQ(paramOf([] { CancellableTaskGroup(nullptr, std::make_shared<CancellationTokenSource>()); }), "task");
    // The lambda is wrapped explicitly so that the overload taking a cancel action is chosen.
    EXPECT_EQ(paramOf([] { CancellableTaskGroup(nullptr, std::function<void()>([] {})); }), "task");
    EXPECT_EQ(paramOf([] {
                  // A typed empty pointer selects the overload taking a source, where a bare
                  // nullptr would not say which is meant.
                  CancellableTaskGroup(std::make_shared<QuillTask<>>(), std::shared_ptr<CancellationTokenSource>());
              }),
              "cancellation");
}

TEST(CancellableTaskGroupTest, ThenChainsTasksAndLinksSources)
{
    auto firstTask = std::make_shared<QuillTask<>>();
    auto secondTask = std::make_shared<QuillTask<>>();
    int firstCancels = 0;
    int secondCancels = 0;
    CancellableTaskGroup first(firstTask, [&] { ++firstCancels; });
    CancellableTaskGroup second(secondTask, [&] { ++secondCancels; });
    const auto chained = first.Then(second);

    firstTask->Resolve();
    // One finished task is not enough; the chain waits for the second as well.
    EXPECT_EQ(chained.task->Status(), QuillTaskStatus::Pending);
    secondTask->Resolve();
    EXPECT_EQ(chained.task->Status(), QuillTaskStatus::Resolved);

    chained.cancellation->Cancel();
    // Cancelling the combined source leaves both parts alone, so neither cancel action runs.
    EXPECT_EQ(firstCancels, 0);
    EXPECT_EQ(secondCancels, 0);

    // A fresh chain is needed because the earlier one's source is already cancelled.
    const auto again = first.Then(second);
    second.cancellation->Cancel();
    EXPECT_TRUE(again.cancellation->IsCancellationRequested());
    EXPECT_FALSE(first.cancellation->IsCancellationRequested());
}

TEST(CancellableTaskGroupTest, WaitAllCombinesTasksAndSources)
{
    auto a = std::make_shared<QuillTask<>>();
    auto b = std::make_shared<QuillTask<>>();
    const std::vector<CancellableTaskGroup> groups{CancellableTaskGroup(a, [] {}), CancellableTaskGroup(b, [] {})};
    const auto all = CancellableTaskGroup::WaitAll(groups);
    a->Resolve();
    EXPECT_EQ(all.task->Status(), QuillTaskStatus::Pending);
    b->Resolve();
    EXPECT_EQ(all.task->Status(), QuillTaskStatus::Resolved);
    // Cancelling one member is enough to cancel the combined source, while its sibling stays
    // untouched.
    groups[1].cancellation->Cancel();
    EXPECT_TRUE(all.cancellation->IsCancellationRequested());
    EXPECT_FALSE(groups[0].cancellation->IsCancellationRequested());
}

} // namespace
} // namespace Quillhaven::QuillCore::QuillTasks
