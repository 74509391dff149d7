#pragma once

#include "core/coroutines/ICoroutineProcessor.hpp"

#include <memory>

namespace Quillhaven::QuillCore::CoroutineSystem {

/// Waits for an engine custom wait condition, such as any task, to stop asking to keep waiting.
class EngineCustomYieldCoroutineProcessor : public ICoroutineProcessor {
public:
    explicit EngineCustomYieldCoroutineProcessor(std::shared_ptr<Engine::CustomYieldInstruction> customInstruction)
        : _customInstruction(std::move(customInstruction))
    {
    }

    /// Re-reads the condition on every query; OnComplete is raised when the answer turns to completed.
    bool IsCompleted() override;
    ExceptionPtr Exception() const override { return nullptr; }
    CompleteEvent& OnComplete() override { return _onComplete; }
    void Update() override {}
    void Stop() override {}

private:
    std::shared_ptr<Engine::CustomYieldInstruction> _customInstruction;
    bool _isComplete = false;
    CompleteEvent _onComplete;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
