#pragma once

#include "core/tasks/QuillTask.hpp"

#include <memory>
#include <optional>

namespace Quillhaven::QuillCore::QuillTasks {

/// The task a Then or Catch returns: it waits for its predecessor, runs the callback when due (Then: on
/// resolve, Catch: on reject) and then waits for the task the callback returned. Each level wraps the
/// reason it passes on in one more aggregate error.
template <>
class ContinuationTaskFromQuillTask<void> : public QuillTask<void> {
    struct PassKey {};

public:
    /// Registers on the predecessor at once; when it has already completed, the continuation advances (and
    /// may run the callback) inside this call. A system-family error of the callback comes out of it.
    static std::shared_ptr<ContinuationTaskFromQuillTask> Create(std::shared_ptr<IQuillTask<>> currentQuillTask,
                                                                 TaskCallback nextAction, bool fromCatch);

    ContinuationTaskFromQuillTask(PassKey, TaskCallback nextAction, bool isCatch)
        : fromCatch(isCatch), _nextActionDelegate(std::move(nextAction))
    {
    }

    /// Refused: a continuation completes only through its predecessor and the returned task.
    void Resolve() override;
    void Dispose() override;
    ContinuationTaskState State() const { return _state; }

    const bool fromCatch;

private:
    void HandleTaskCompleted();
    void HandleTaskFailed(const AggregateExceptionPtr& exception);
    void InitNextTask();
    void ResolveInternal();
    void RejectInternal(const AggregateExceptionPtr& exception);
    void CheckWaitingState() const;

    // Released once it has run: it may hold the very task it returns, whose handlers hold this continuation.
    TaskCallback _nextActionDelegate;
    ContinuationTaskState _state = ContinuationTaskState::WaitFirstComplete;
};

/// The typed continuation: an untyped continuation does the sequencing; this task takes the value of the
/// task the callback returned. A Catch continuation whose predecessor resolves (the callback never runs)
/// resolves with the predecessor's value when the predecessor is a task of the same result type, and is
/// rejected with an invalid-operation error otherwise.
template <class TResult>
class ContinuationTaskFromQuillTask : public QuillTask<TResult> {
    struct PassKey {};

public:
    using Callback = std::function<std::shared_ptr<IQuillTask<TResult>>()>;

    static std::shared_ptr<ContinuationTaskFromQuillTask> Create(std::shared_ptr<IQuillTask<>> currentTask,
                                                                 Callback continuationTaskCallback, bool fromReject);

    explicit ContinuationTaskFromQuillTask(PassKey) {}

    void Resolve() override { Raise(InvalidOperationException("Impossible to resolve continuation task")); }
    void SetValue(TResult) override { Raise(InvalidOperationException("Impossible to set value for continuation task")); }
    /// Disposes the inner continuation; this task is then rejected through it.
    void Dispose() override;

private:
    void HandleResultlessResolved();

    // Weak links only: the chain is owned forwards (a task's handlers own what follows it), so that a chain
    // nobody can complete any more is freed instead of keeping itself alive.
    std::weak_ptr<ContinuationTaskFromQuillTask<>> _resultlessTask;
    std::weak_ptr<IQuillTask<TResult>> _continuationTask;
    std::weak_ptr<IQuillTask<>> _predecessor;
    std::optional<TResult> _continuationValue;
    bool _callbackRan = false;
};

} // namespace Quillhaven::QuillCore::QuillTasks

#include "core/tasks/ContinuationTaskOfResult.inl"
#include "core/tasks/QuillTaskOfResult.inl"
