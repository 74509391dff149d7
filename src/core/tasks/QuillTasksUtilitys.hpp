#pragma once

#include "core/tasks/QuillTask.hpp"

#include <concepts>
#include <memory>
#include <ranges>
#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {

/// Ready-made tasks and the combinators over collections of tasks. Every call makes fresh tasks.
class QuillTasksUtilitys {
public:
    using TaskList = std::vector<std::shared_ptr<IQuillTask<>>>;

    static std::shared_ptr<IQuillTask<>> CompletedTask();
    /// Rejected without reason (TaskRejectedException "Task rejected without reason submission").
    static std::shared_ptr<IQuillTask<>> RejectedTask();

    template <class T>
    static std::shared_ptr<IQuillTask<T>> GetCompletedTask(T result)
    {
        auto task = std::make_shared<QuillTask<T>>();
        task->SetValue(std::move(result));
        return task;
    }
    template <class T>
    static std::shared_ptr<IQuillTask<T>> GetRejectedTask()
    {
        auto task = std::make_shared<QuillTask<T>>();
        task->Reject();
        return task;
    }
    /// A missing error is refused as Reject refuses it (argument-null error naming "ex").
    template <class T>
    static std::shared_ptr<IQuillTask<T>> GetRejectedTask(ExceptionPtr error)
    {
        auto task = std::make_shared<QuillTask<T>>();
        task->Reject(std::move(error));
        return task;
    }

    /// A WhenAllQuillTask over the tasks: waits for all of them, even after a failure.
    static std::shared_ptr<IQuillTask<>> WaitAll(const TaskList& tasksCollection);
    template <std::ranges::input_range Range>
        requires(!std::same_as<std::remove_cvref_t<Range>, TaskList>)
    static std::shared_ptr<IQuillTask<>> WaitAll(const Range& tasksCollection)
    {
        return WaitAll(ToTaskList(tasksCollection));
    }

    /// t1.Then(-> t2).Then(-> t3)...: resolves when all have resolved, rejected by the first rejected task in
    /// order. One task is returned as it is; an empty collection is refused (invalid-operation error); a
    /// missing element raises the null-reference error "One of task collection element is zero".
    static std::shared_ptr<IQuillTask<>> Sequence(const TaskList& tasksCollection);
    template <std::ranges::input_range Range>
        requires(!std::same_as<std::remove_cvref_t<Range>, TaskList>)
    static std::shared_ptr<IQuillTask<>> Sequence(const Range& tasksCollection)
    {
        return Sequence(ToTaskList(tasksCollection));
    }

private:
    template <class Range>
    static TaskList ToTaskList(const Range& tasks)
    {
        TaskList list;
        for (const auto& task : tasks) {
            list.push_back(task);
        }
        return list;
    }
};

} // namespace Quillhaven::QuillCore::QuillTasks
