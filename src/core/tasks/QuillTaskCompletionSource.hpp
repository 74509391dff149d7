#pragma once

#include "core/tasks/QuillTask.hpp"
#include "core/tasks/TaskRejectedException.hpp"

#include <memory>

namespace Quillhaven::QuillCore::QuillTasks {

/// How producers complete a task: keep the source, hand out Task()/ResultTask(), later call exactly one of
/// the completing operations. A second one raises "Expect Task state: {0} but was: {1}".
template <class TResult = void>
class QuillTaskCompletionSource;

template <>
class QuillTaskCompletionSource<void> {
public:
    QuillTaskCompletionSource() : _controledTask(std::make_shared<QuillTask<>>()) {}

    std::shared_ptr<IQuillTask<>> Task() const { return _controledTask; }
    void Resolve() { _controledTask->Resolve(); }
    void SetError(ExceptionPtr ex)
    {
        if (!ex) {
            Raise(ArgumentNullException("ex"));
        }
        _controledTask->Reject(std::move(ex));
    }
    /// Rejects with TaskRejectedException "Task rejected without reason submission".
    void SetError() { _controledTask->Reject(); }
    /// Rejects with a task-cancelled error carrying its default text.
    void CancelTask() { _controledTask->Reject(std::make_shared<TaskCanceledException>()); }

private:
    std::shared_ptr<QuillTask<>> _controledTask;
};

template <class TResult>
class QuillTaskCompletionSource {
public:
    QuillTaskCompletionSource() : _controlledTask(std::make_shared<QuillTask<TResult>>()) {}

    std::shared_ptr<IQuillTask<TResult>> ResultTask() const { return _controlledTask; }
    void SetValue(TResult value) { _controlledTask->SetValue(std::move(value)); }
    void SetError(ExceptionPtr ex)
    {
        if (!ex) {
            Raise(ArgumentNullException("ex"));
        }
        _controlledTask->Reject(std::move(ex));
    }
    void SetError() { _controlledTask->Reject(); }
    void CancelTask() { _controlledTask->Reject(std::make_shared<TaskCanceledException>()); }

private:
    std::shared_ptr<QuillTask<TResult>> _controlledTask;
};

} // namespace Quillhaven::QuillCore::QuillTasks
