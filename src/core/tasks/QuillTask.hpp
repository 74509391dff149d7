#pragma once

#include "core/tasks/IQuillTaskOfResult.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {

/// The untyped task. Always owned by a std::shared_ptr (make it with std::make_shared).
template <>
class QuillTask<void> : public virtual IQuillTask<void>, public std::enable_shared_from_this<QuillTask<void>> {
public:
    QuillTask() = default;
    QuillTask(const QuillTask&) = delete;
    QuillTask& operator=(const QuillTask&) = delete;

    bool KeepWaiting() const override { return _status == QuillTaskStatus::Pending; }
    QuillTaskStatus Status() const override { return _status; }
    AggregateExceptionPtr Error() const override { return _error; }
    std::shared_ptr<IQuillTask<>> Done(Action completeHandler) override;
    std::shared_ptr<IQuillTask<>> Fail(ErrorHandler errorHandler) override;
    std::shared_ptr<IQuillTask<>> ThenTask(TaskCallback onResolved) override;
    std::shared_ptr<IQuillTask<>> ThenAction(Action onResolved) override;
    std::shared_ptr<IQuillTask<>> CatchTask(CatchCallback onCatch) override;
    std::shared_ptr<IQuillTask<>> CatchAction(ErrorHandler onCatch) override;
    void Dispose() override;

    /// Library-internal (producers use a completion source): completes the task and runs the done handlers.
    /// A handler's error stops the list and comes out of this call; the task stays Resolved.
    virtual void Resolve();
    /// Library-internal: rejects with TaskRejectedException "Task rejected without reason submission".
    virtual void Reject();
    /// Library-internal: rejects with a new aggregate error holding exactly ex, then runs the fail handlers.
    virtual void Reject(ExceptionPtr ex);

protected:
    /// Invalid-operation error "Expect Task state: {0} but was: {1}" unless the status is the expected one.
    void ValidateStatus(QuillTaskStatus expectedStatus) const;
    std::shared_ptr<IQuillTask<>> SharedUntyped() { return shared_from_this(); }

private:
    QuillTaskStatus _status = QuillTaskStatus::Pending;
    AggregateExceptionPtr _error;
    std::vector<Action> _doneAction;
    std::vector<ErrorHandler> _failAction;
};

/// Raises the null-reference error of a callback that was not checked up front and is now due to run.
[[noreturn]] void RaiseMissingCallback();

/// The typed task. TResult must be default-constructible and copyable.
template <class TResult>
class QuillTask : public QuillTask<void>, public IQuillTask<TResult> {
public:
    using typename IQuillTask<TResult>::ResultHandler;
    using ErrorHandler = IQuillTask<void>::ErrorHandler;
    template <class TNext>
    using ValueCallback = typename IQuillTask<TResult>::template ValueCallback<TNext>;
    template <class TNext>
    using ErrorCallback = typename IQuillTask<TResult>::template ErrorCallback<TNext>;

    using QuillTask<void>::Done;
    using IQuillTask<TResult>::Then;
    using IQuillTask<TResult>::Catch;

    const TResult& Result() const override;
    std::shared_ptr<IQuillTask<TResult>> FailResult(ErrorHandler errorhandler) override;
    std::shared_ptr<IQuillTask<TResult>> Done(ResultHandler completeHandler) override;
    std::shared_ptr<IQuillTask<>> ThenValue(ValueCallback<void> onResolved) override;
    std::shared_ptr<IQuillTask<TResult>> ThenSame(ValueCallback<TResult> onResolved) override;
    std::shared_ptr<IQuillTask<TResult>> ThenResult(ResultHandler onResolved) override;
    std::shared_ptr<IQuillTask<TResult>> CatchSame(ErrorCallback<TResult> onCatch) override;
    std::shared_ptr<IQuillTask<TResult>> CatchResult(ErrorHandler onCatch) override;

    /// Library-internal: stores the value and resolves. A refused call leaves the stored value unchanged.
    virtual void SetValue(TResult value);
    /// Resolves with the type's default value.
    void Resolve() override;

protected:
    std::shared_ptr<IQuillTask<TResult>> SharedTyped() override
    {
        return std::static_pointer_cast<QuillTask<TResult>>(shared_from_this());
    }

private:
    TResult _result{};
};

} // namespace Quillhaven::QuillCore::QuillTasks

// Continuations and the typed task's member definitions need each other; the continuation header brings
// in both, in the order they compile in.
#include "core/tasks/ContinuationTaskFromQuillTask.hpp"
