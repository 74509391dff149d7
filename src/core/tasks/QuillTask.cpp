#include "core/tasks/QuillTask.hpp"

#include "core/tasks/TaskRejectedException.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::QuillTasks {

std::string_view StatusName(QuillTaskStatus status)
{
    switch (status) {
    case QuillTaskStatus::Pending:
        return "Pending";
    case QuillTaskStatus::Rejected:
        return "Rejected";
    case QuillTaskStatus::Resolved:
        return "Resolved";
    }
    return "Unknown";
}

std::string_view StateName(ContinuationTaskState state)
{
    switch (state) {
    case ContinuationTaskState::WaitFirstComplete:
        return "WaitFirstComplete";
    case ContinuationTaskState::WaitSecondComplete:
        return "WaitSecondComplete";
    case ContinuationTaskState::Completed:
        return "Completed";
    }
    return "Unknown";
}

void RaiseMissingCallback()
{
    Raise(NullReferenceException());
}

std::shared_ptr<IQuillTask<>> QuillTask<void>::Done(Action completeHandler)
{
    if (!completeHandler) {
        Raise(ArgumentNullException("completeHandler"));
    }
    // Held before a handler may run here: it may drop the caller's last reference.
    auto self = SharedUntyped();
    if (_status == QuillTaskStatus::Pending) {
        _doneAction.push_back(std::move(completeHandler));
    } else if (_status == QuillTaskStatus::Resolved) {
        completeHandler();
    }
    return self;
}

std::shared_ptr<IQuillTask<>> QuillTask<void>::Fail(ErrorHandler errorHandler)
{
    if (!errorHandler) {
        Raise(ArgumentNullException("errorHandler"));
    }
    auto self = SharedUntyped();
    if (_status == QuillTaskStatus::Pending) {
        _failAction.push_back(std::move(errorHandler));
    } else if (_status == QuillTaskStatus::Rejected) {
        errorHandler(_error);
    }
    return self;
}

std::shared_ptr<IQuillTask<>> QuillTask<void>::ThenTask(TaskCallback onResolved)
{
    if (!onResolved) {
        Raise(ArgumentNullException("onResolved"));
    }
    return ContinuationTaskFromQuillTask<>::Create(SharedUntyped(), std::move(onResolved), false);
}

// The callbacks made here hold their task weakly: the task's own handler list holds the continuation that
// holds the callback, and the task is alive whenever the callback runs (it is the one notifying, and holds
// itself while it does).
std::shared_ptr<IQuillTask<>> QuillTask<void>::ThenAction(Action onResolved)
{
    std::weak_ptr<QuillTask<void>> self = shared_from_this();
    return ContinuationTaskFromQuillTask<>::Create(
        SharedUntyped(),
        [self, onResolved = std::move(onResolved)]() -> std::shared_ptr<IQuillTask<>> {
            if (!onResolved) {
                RaiseMissingCallback();
            }
            onResolved();
            return self.lock();
        },
        false);
}

std::shared_ptr<IQuillTask<>> QuillTask<void>::CatchTask(CatchCallback onCatch)
{
    if (!onCatch) {
        Raise(ArgumentNullException("onCatch"));
    }
    std::weak_ptr<QuillTask<void>> self = shared_from_this();
    return ContinuationTaskFromQuillTask<>::Create(
        SharedUntyped(), [self, onCatch = std::move(onCatch)] { return onCatch(self.lock()->Error()); }, true);
}

std::shared_ptr<IQuillTask<>> QuillTask<void>::CatchAction(ErrorHandler onCatch)
{
    std::weak_ptr<QuillTask<void>> self = shared_from_this();
    return ContinuationTaskFromQuillTask<>::Create(
        SharedUntyped(),
        [self, onCatch = std::move(onCatch)]() -> std::shared_ptr<IQuillTask<>> {
            if (!onCatch) {
                RaiseMissingCallback();
            }
            auto task = self.lock();
            onCatch(task->Error());
            return task;
        },
        true);
}

void QuillTask<void>::Dispose()
{
    if (_status == QuillTaskStatus::Pending) {
        Reject(std::make_shared<ObjectDisposedException>("Reject Task with dispose"));
    }
}

// A handler may drop the last reference to the task, yet the handlers after it still read the task (its
// value, its error, the task a Then hands on): the task holds itself for the whole walk. Both lists are
// released before any handler runs, so what they hold goes when the walk ends.
void QuillTask<void>::Resolve()
{
    ValidateStatus(QuillTaskStatus::Pending);
    const std::shared_ptr<QuillTask<void>> self = weak_from_this().lock();
    _status = QuillTaskStatus::Resolved;
    std::vector<Action> handlers = std::exchange(_doneAction, {});
    _failAction.clear();
    for (const auto& handler : handlers) {
        handler();
    }
}

void QuillTask<void>::Reject()
{
    Reject(std::make_shared<TaskRejectedException>(std::string(TaskRejectedException::WithoutReasonMessage)));
}

void QuillTask<void>::Reject(ExceptionPtr ex)
{
    if (!ex) {
        Raise(ArgumentNullException("ex"));
    }
    ValidateStatus(QuillTaskStatus::Pending);
    const std::shared_ptr<QuillTask<void>> self = weak_from_this().lock();
    _status = QuillTaskStatus::Rejected;
    _error = std::make_shared<AggregateException>(std::move(ex));
    const AggregateExceptionPtr error = _error;
    std::vector<ErrorHandler> handlers = std::exchange(_failAction, {});
    _doneAction.clear();
    for (const auto& handler : handlers) {
        handler(error);
    }
}

void QuillTask<void>::ValidateStatus(QuillTaskStatus expectedStatus) const
{
    if (_status != expectedStatus) {
        Raise(InvalidOperationException(
            fmt::format("Expect Task state: {0} but was: {1}", StatusName(expectedStatus), StatusName(_status))));
    }
}

} // namespace Quillhaven::QuillCore::QuillTasks
