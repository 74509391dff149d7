/*
 * Makes tasks that are already resolved or rejected, and combines a collection into a single task,
 * either through WhenAllQuillTask or as a chain of continuations.
 */
#include "core/tasks/QuillTasksUtilitys.hpp"

#include "core/tasks/WhenAllQuillTask.hpp"

namespace Quillhaven::QuillCore::QuillTasks {

std::shared_ptr<IQuillTask<>> QuillTasksUtilitys::CompletedTask()
{
    auto task = std::make_shared<QuillTask<>>();
    task->Resolve();
    return task;
}

std::shared_ptr<IQuillTask<>> QuillTasksUtilitys::RejectedTask()
{
    auto task = std::make_shared<QuillTask<>>();
    task->Reject();
    return task;
}

std::shared_ptr<IQuillTask<>> QuillTasksUtilitys::WaitAll(const TaskList& tasksCollection)
{
    return WhenAllQuillTask::Create(tasksCollection);
}

std::shared_ptr<IQuillTask<>> QuillTasksUtilitys::Sequence(const TaskList& tasksCollection)
{
    for (const auto& task : tasksCollection) {
        if (!task) {
            Raise(NullReferenceException("One of task collection element is zero"));
        }
    }
    if (tasksCollection.empty()) {
        Raise(InvalidOperationException("Sequence contains no elements"));
    }
    // The tasks already exist, so the chain orders the waiting, not their start. For A, B, C the
    // loop makes c1 (A, then B) and c2 (c1, then C) and returns c2; if A rejects, c1 and c2 reject
    // without waiting for B or C. A single task is returned as is.
    std::shared_ptr<IQuillTask<>> chain = tasksCollection.front();
    for (std::size_t i = 1; i < tasksCollection.size(); ++i) {
        chain = chain->ThenTask([next = tasksCollection[i]] { return next; });
    }
    return chain;
}

} // namespace Quillhaven::QuillCore::QuillTasks
