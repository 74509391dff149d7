/*
 * Joins a collection of tasks into one by counting those still open. Create puts a success and a
 * failure callback on each task; these lower the count and gather errors. CheckCompletion then
 * settles the joined task, once the count is zero and registration has ended.
 */
#include "core/tasks/WhenAllQuillTask.hpp"

namespace Quillhaven::QuillCore::QuillTasks {

std::shared_ptr<WhenAllQuillTask> WhenAllQuillTask::Create(const std::vector<std::shared_ptr<IQuillTask<>>>& tasksCollection)
{
    auto whenAll = std::make_shared<WhenAllQuillTask>(PassKey{});
    for (const auto& task : tasksCollection) {
        if (!task) {
            Raise(NullReferenceException("One of tasks is null"));
        }
        ++whenAll->_waitingCount;
        task->Done([whenAll] { whenAll->CompleteTask(); });
        task->Fail([whenAll](const AggregateExceptionPtr& error) { whenAll->HandleTaskCompleteWithError(error); });
    }
    // A callback that runs during the loop can bring the count to zero before later tasks are
    // counted, so this flag holds completion back until here.
    whenAll->_isInitialisationComplete = true;
    whenAll->CheckCompletion();
    return whenAll;
}

void WhenAllQuillTask::Resolve()
{
    Raise(InvalidOperationException("ThenAllQuillTask cannot be resolved"));
}

void WhenAllQuillTask::CompleteTask()
{
    --_waitingCount;
    CheckCompletion();
}

void WhenAllQuillTask::HandleTaskCompleteWithError(const AggregateExceptionPtr& aggregateException)
{
    std::vector<ExceptionPtr> errors;
    if (_exception) {
        errors.push_back(_exception);
    }
    // Each further failure wraps the earlier aggregate: errors A then B give {{A}, B}.
    errors.push_back(aggregateException);
    _exception = std::make_shared<AggregateException>(std::move(errors));
    --_waitingCount;
    CheckCompletion();
}

void WhenAllQuillTask::CheckCompletion()
{
    if (Status() != QuillTaskStatus::Pending || _waitingCount != 0 || !_isInitialisationComplete) {
        return;
    }
    if (_exception) {
        Reject(_exception);
    } else {
        // The override in this class refuses, so the base version is named explicitly.
        QuillTask<void>::Resolve();
    }
}

} // namespace Quillhaven::QuillCore::QuillTasks
