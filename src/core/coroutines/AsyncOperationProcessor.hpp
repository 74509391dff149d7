#pragma once

#include "core/coroutines/ICoroutineProcessor.hpp"
#include "engine/runtime/AsyncOperation.hpp"

#include <memory>

namespace Quillhaven::QuillCore::CoroutineSystem {

/// Waits for an engine asynchronous operation (a resource or scene load) to report itself done.
class AsyncOperationProcessor : public ICoroutineProcessor {
public:
    explicit AsyncOperationProcessor(std::shared_ptr<Engine::AsyncOperation> asyncOperation)
        : _asyncOperation(std::move(asyncOperation))
    {
    }

    /// OnComplete is raised by the query that first finds the operation done.
    bool IsCompleted() override;
    ExceptionPtr Exception() const override { return nullptr; }
    CompleteEvent& OnComplete() override { return _onComplete; }
    void Update() override {}
    void Stop() override {}

private:
    std::shared_ptr<Engine::AsyncOperation> _asyncOperation;
    bool _isComplete = false;
    CompleteEvent _onComplete;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
