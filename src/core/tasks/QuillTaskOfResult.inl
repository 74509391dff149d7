#pragma once

#include "core/tasks/ContinuationTaskFromQuillTask.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::QuillTasks {

template <class TResult>
const TResult& QuillTask<TResult>::Result() const
{
    switch (Status()) {
    case QuillTaskStatus::Resolved:
        return _result;
    case QuillTaskStatus::Rejected:
        RaiseCopy(*Error());
    case QuillTaskStatus::Pending:
        Raise(InvalidOperationException("Cannot get result in pending status"));
    }
    Raise(InvalidOperationException("Unsupported State"));
}

// Both keep the task for the registering call: on a completed task the handler runs inside it and may drop
// the caller's last reference.
template <class TResult>
std::shared_ptr<IQuillTask<TResult>> QuillTask<TResult>::FailResult(ErrorHandler errorhandler)
{
    auto self = SharedTyped();
    Fail(std::move(errorhandler));
    return self;
}

// The handler captures the task by address: only this task runs it, from its own completion (which holds
// the task while its handlers run) or from the registering call, so it cannot outlive the task and must
// not keep it alive.
template <class TResult>
std::shared_ptr<IQuillTask<TResult>> QuillTask<TResult>::Done(ResultHandler completeHandler)
{
    auto self = SharedTyped();
    QuillTask<void>::Done([this, completeHandler = std::move(completeHandler)] {
        if (!completeHandler) {
            RaiseMissingCallback();
        }
        completeHandler(Result());
    });
    return self;
}

template <class TResult>
std::shared_ptr<IQuillTask<>> QuillTask<TResult>::ThenValue(ValueCallback<void> onResolved)
{
    std::weak_ptr<IQuillTask<TResult>> self = SharedTyped();
    return ContinuationTaskFromQuillTask<>::Create(
        SharedUntyped(),
        [self, onResolved = std::move(onResolved)]() -> std::shared_ptr<IQuillTask<>> {
            if (!onResolved) {
                RaiseMissingCallback();
            }
            return onResolved(self.lock()->Result());
        },
        false);
}

template <class TResult>
std::shared_ptr<IQuillTask<TResult>> QuillTask<TResult>::ThenSame(ValueCallback<TResult> onResolved)
{
    return this->template ThenNew<TResult>(std::move(onResolved));
}

template <class TResult>
std::shared_ptr<IQuillTask<TResult>> QuillTask<TResult>::ThenResult(ResultHandler onResolved)
{
    std::weak_ptr<IQuillTask<TResult>> self = SharedTyped();
    return ThenSame([self, onResolved = std::move(onResolved)](const TResult& value) {
        if (!onResolved) {
            RaiseMissingCallback();
        }
        onResolved(value);
        return self.lock();
    });
}

template <class TResult>
std::shared_ptr<IQuillTask<TResult>> QuillTask<TResult>::CatchSame(ErrorCallback<TResult> onCatch)
{
    return this->template CatchNew<TResult>(std::move(onCatch));
}

template <class TResult>
std::shared_ptr<IQuillTask<TResult>> QuillTask<TResult>::CatchResult(ErrorHandler onCatch)
{
    std::weak_ptr<IQuillTask<TResult>> self = SharedTyped();
    return CatchSame([self, onCatch = std::move(onCatch)](const AggregateExceptionPtr& error) {
        if (!onCatch) {
            RaiseMissingCallback();
        }
        onCatch(error);
        return self.lock();
    });
}

template <class TResult>
void QuillTask<TResult>::SetValue(TResult value)
{
    ValidateStatus(QuillTaskStatus::Pending);
    _result = std::move(value);
    QuillTask<void>::Resolve();
}

template <class TResult>
void QuillTask<TResult>::Resolve()
{
    SetValue(TResult{});
}

} // namespace Quillhaven::QuillCore::QuillTasks
