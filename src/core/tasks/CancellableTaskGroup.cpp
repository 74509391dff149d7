/*
 * Builds pairs of a task and its cancellation source, and combines them. Then and WaitAll each
 * join the tasks into one and link a fresh source to the input tokens. Cancelling an input
 * therefore cancels the combined source, but cancelling the combined source leaves the input
 * sources as they were.
 */
#include "core/tasks/CancellableTaskGroup.hpp"

#include "core/tasks/QuillTasksUtilitys.hpp"

namespace Quillhaven::QuillCore::QuillTasks {
namespace {

// Lets the check run in the initializer list, before the const member is set. The task is declared
// first, so when both arguments are missing the error names "task".
std::shared_ptr<IQuillTask<>> CheckedTask(std::shared_ptr<IQuillTask<>> task)
{
    if (!task) {
        Raise(ArgumentNullException("task"));
    }
    return task;
}

std::shared_ptr<CancellationTokenSource> CheckedCancellation(std::shared_ptr<CancellationTokenSource> cancellation)
{
    if (!cancellation) {
        Raise(ArgumentNullException("cancellation"));
    }
    return cancellation;
}

std::shared_ptr<CancellationTokenSource> SourceRunning(std::function<void()> cancelAtion)
{
    auto source = std::make_shared<CancellationTokenSource>();
    // The returned handle can be dropped because the callback stays registered without it. An
    // empty cancelAtion is refused here with an error naming "callback".
    source->Token().Register(std::move(cancelAtion));
    return source;
}

} // namespace

CancellableTaskGroup::CancellableTaskGroup(std::shared_ptr<IQuillTask<>> task_,
                                           std::shared_ptr<CancellationTokenSource> cancellation_)
    : task(CheckedTask(std::move(task_))), cancellation(CheckedCancellation(std::move(cancellation_)))
{
}

CancellableTaskGroup::CancellableTaskGroup(std::shared_ptr<IQuillTask<>> task_, std::function<void()> cancelAtion)
    : task(CheckedTask(std::move(task_))), cancellation(SourceRunning(std::move(cancelAtion)))
{
}

CancellableTaskGroup CancellableTaskGroup::Then(const CancellableTaskGroup& group) const
{
    // Captures the task pointer by value, since group may be gone by the time the lambda runs.
    auto chained = task->ThenTask([next = group.task] { return next; });
    return CancellableTaskGroup(
        chained, CancellationTokenSource::CreateLinkedTokenSource({cancellation->Token(), group.cancellation->Token()}));
}

CancellableTaskGroup CancellableTaskGroup::WaitAll(const std::vector<CancellableTaskGroup>& taskGroups)
{
    QuillTasksUtilitys::TaskList tasks;
    std::vector<CancellationToken> tokens;
    for (const auto& group : taskGroups) {
        tasks.push_back(group.task);
        tokens.push_back(group.cancellation->Token());
    }
    auto all = QuillTasksUtilitys::WaitAll(tasks);
    // With no groups the source has no parents, so only its own Cancel can cancel it.
    return CancellableTaskGroup(all, CancellationTokenSource::CreateLinkedTokenSource(tokens));
}

} // namespace Quillhaven::QuillCore::QuillTasks
