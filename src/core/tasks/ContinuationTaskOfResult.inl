#pragma once

#include "core/tasks/ContinuationTaskFromQuillTask.hpp"

namespace Quillhaven::QuillCore::QuillTasks {

template <class TResult>
std::shared_ptr<ContinuationTaskFromQuillTask<TResult>> ContinuationTaskFromQuillTask<TResult>::Create(
    std::shared_ptr<IQuillTask<>> currentTask, Callback continuationTaskCallback, bool fromReject)
{
    if (!currentTask) {
        Raise(ArgumentNullException("currentTask"));
    }
    if (!continuationTaskCallback) {
        Raise(ArgumentNullException("continuationTaskCallback"));
    }
    auto typed = std::make_shared<ContinuationTaskFromQuillTask>(PassKey{});
    typed->_predecessor = currentTask;
    std::weak_ptr<ContinuationTaskFromQuillTask> weakTyped = typed;
    // The value is taken by a handler registered before the inner continuation's own, so it is stored by
    // the time the inner continuation resolves, even when nobody else keeps the returned task.
    auto resultless = ContinuationTaskFromQuillTask<>::Create(
        currentTask,
        [typed, weakTyped, callback = std::move(continuationTaskCallback)]() -> std::shared_ptr<IQuillTask<>> {
            std::shared_ptr<IQuillTask<TResult>> next = callback();
            typed->_callbackRan = true;
            typed->_continuationTask = next;
            if (next) {
                next->Done([weakTyped](const TResult& value) {
                    if (auto self = weakTyped.lock()) {
                        self->_continuationValue = value;
                    }
                });
            }
            return next;
        },
        fromReject);
    typed->_resultlessTask = resultless;
    resultless->Fail([typed](const AggregateExceptionPtr& error) { typed->Reject(error); });
    resultless->Done([typed] { typed->HandleResultlessResolved(); });
    return typed;
}

template <class TResult>
void ContinuationTaskFromQuillTask<TResult>::HandleResultlessResolved()
{
    if (_callbackRan) {
        if (_continuationValue) {
            QuillTask<TResult>::SetValue(std::move(*_continuationValue));
        } else if (auto returned = _continuationTask.lock()) {
            QuillTask<TResult>::SetValue(returned->Result());
        } else {
            this->Reject(std::make_shared<InvalidOperationException>("The continuation task gave no result"));
        }
        return;
    }
    if (auto predecessor = std::dynamic_pointer_cast<IQuillTask<TResult>>(_predecessor.lock())) {
        QuillTask<TResult>::SetValue(predecessor->Result());
        return;
    }
    this->Reject(std::make_shared<InvalidOperationException>(
        "Catch continuation cannot take a result from a resolved task of another result type"));
}

template <class TResult>
void ContinuationTaskFromQuillTask<TResult>::Dispose()
{
    if (auto resultless = _resultlessTask.lock()) {
        resultless->Dispose();
    } else {
        QuillTask<TResult>::Dispose();
    }
}

template <class TResult>
template <class TNewResult>
std::shared_ptr<IQuillTask<TNewResult>> IQuillTask<TResult>::ThenNew(ValueCallback<TNewResult> onResolved)
{
    std::weak_ptr<IQuillTask<TResult>> self = SharedTyped();
    return ContinuationTaskFromQuillTask<TNewResult>::Create(
        SharedTyped(),
        [self, onResolved = std::move(onResolved)]() -> std::shared_ptr<IQuillTask<TNewResult>> {
            if (!onResolved) {
                RaiseMissingCallback();
            }
            return onResolved(self.lock()->Result());
        },
        false);
}

template <class TResult>
template <class TNewResult>
std::shared_ptr<IQuillTask<TNewResult>> IQuillTask<TResult>::CatchNew(ErrorCallback<TNewResult> onCatch)
{
    std::weak_ptr<IQuillTask<TResult>> self = SharedTyped();
    return ContinuationTaskFromQuillTask<TNewResult>::Create(
        SharedTyped(),
        [self, onCatch = std::move(onCatch)]() -> std::shared_ptr<IQuillTask<TNewResult>> {
            if (!onCatch) {
                RaiseMissingCallback();
            }
            return onCatch(self.lock()->Error());
        },
        true);
}

} // namespace Quillhaven::QuillCore::QuillTasks
