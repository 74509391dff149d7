/*
 * Joins two waits into one task: the continuation waits for its predecessor, runs the callback if
 * the outcome calls for it, then takes on the outcome of the task the callback returned. The same
 * two handlers serve both waits, and _state tells them which one has ended. An outcome that does
 * not call for the callback passes straight through.
 */
#include "core/tasks/ContinuationTaskFromQuillTask.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::QuillTasks {

std::shared_ptr<ContinuationTaskFromQuillTask<>> ContinuationTaskFromQuillTask<void>::Create(
    std::shared_ptr<IQuillTask<>> currentQuillTask, TaskCallback nextAction, bool fromCatch)
{
    if (!currentQuillTask) {
        Raise(ArgumentNullException("currentQuillTask"));
    }
    if (!nextAction) {
        Raise(ArgumentNullException("nextAction"));
    }
    auto continuation = std::make_shared<ContinuationTaskFromQuillTask>(PassKey{}, std::move(nextAction), fromCatch);
    // Both handlers own the continuation, so a pending predecessor keeps it alive even when the
    // caller drops the returned pointer.
    currentQuillTask->Done([continuation] { continuation->HandleTaskCompleted(); });
    currentQuillTask->Fail([continuation](const AggregateExceptionPtr& error) { continuation->HandleTaskFailed(error); });
    return continuation;
}

void ContinuationTaskFromQuillTask<void>::Resolve()
{
    Raise(InvalidOperationException("Impossible to resolve continuation task"));
}

void ContinuationTaskFromQuillTask<void>::Dispose()
{
    // Set before the base call, because rejecting a pending task runs its fail handlers
    // synchronously and they can read State().
    _state = ContinuationTaskState::Completed;
    QuillTask<void>::Dispose();
}

void ContinuationTaskFromQuillTask<void>::HandleTaskCompleted()
{
    CheckWaitingState();
    // With fromCatch false, the first notification runs the callback and the second, in
    // WaitSecondComplete, resolves this task. With fromCatch true, a resolved predecessor resolves
    // it at once.
    if (_state == ContinuationTaskState::WaitFirstComplete && !fromCatch) {
        InitNextTask();
    } else {
        ResolveInternal();
    }
}

void ContinuationTaskFromQuillTask<void>::HandleTaskFailed(const AggregateExceptionPtr& exception)
{
    CheckWaitingState();
    if (_state == ContinuationTaskState::WaitFirstComplete && fromCatch) {
        InitNextTask();
    } else {
        RejectInternal(exception);
    }
}

void ContinuationTaskFromQuillTask<void>::InitNextTask()
{
    TaskCallback callback = std::exchange(_nextActionDelegate, nullptr);
    std::shared_ptr<IQuillTask<>> next;
    std::shared_ptr<Exception> applicationError;
    try {
        next = callback();
    } catch (...) {
        std::shared_ptr<Exception> error = ToException(std::current_exception());
        // A system-family error leaves through the call that delivered the notification; any other
        // error becomes this task's rejection reason.
        if (error->IsSystemFamily()) {
            throw;
        }
        applicationError = std::move(error);
    }
    if (applicationError) {
        _state = ContinuationTaskState::Completed;
        Reject(std::move(applicationError));
        return;
    }
    if (!next) {
        _state = ContinuationTaskState::Completed;
        Reject(std::make_shared<NullReferenceException>("Continuation callback returns null task!"));
        return;
    }
    // Must precede the registration: an already completed task calls back inside Done or Fail, and
    // a Then still in WaitFirstComplete would enter InitNextTask again with an emptied callback.
    _state = ContinuationTaskState::WaitSecondComplete;
    auto self = std::static_pointer_cast<ContinuationTaskFromQuillTask>(shared_from_this());
    next->Done([self] { self->HandleTaskCompleted(); });
    next->Fail([self](const AggregateExceptionPtr& error) { self->HandleTaskFailed(error); });
}

void ContinuationTaskFromQuillTask<void>::ResolveInternal()
{
    _state = ContinuationTaskState::Completed;
    // Qualified because this class's own Resolve override raises.
    QuillTask<void>::Resolve();
}

void ContinuationTaskFromQuillTask<void>::RejectInternal(const AggregateExceptionPtr& exception)
{
    _state = ContinuationTaskState::Completed;
    Reject(exception);
}

void ContinuationTaskFromQuillTask<void>::CheckWaitingState() const
{
    if (_state == ContinuationTaskState::Completed) {
        Raise(InvalidOperationException(fmt::format("Cannot perform operation in {0} status", StatusName(Status()))));
    }
}

} // namespace Quillhaven::QuillCore::QuillTasks
