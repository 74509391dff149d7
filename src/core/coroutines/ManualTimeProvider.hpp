#pragma once

#include "core/coroutines/ITimeProvider.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {

/// A tick source driven by hand, for tools and tests that run the library without the engine's frame loop.
class ManualTimeProvider : public ITimeProvider {
public:
    float deltaTime() const override { return _deltaTime; }
    Engine::Event<>& OnUpdate() override { return _onUpdate; }

    /// One frame of the given length: sets deltaTime and raises OnUpdate. Handler errors come out of here.
    void Tick(float frameSeconds)
    {
        _deltaTime = frameSeconds;
        _onUpdate.Raise();
    }

private:
    float _deltaTime = 0.0f;
    Engine::Event<> _onUpdate;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
