#pragma once

#include "core/coroutines/ITimeProvider.hpp"
#include "core/errors/Exception.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"

#include <memory>

namespace Quillhaven::QuillCore::CoroutineSystem {

/// The engine-driven tick: a component on a persistent object that raises OnUpdate every frame with the
/// engine's (scaled) frame delta.
class FrameTimeProvider : public Engine::Component, public ITimeProvider {
public:
    using ErrorEvent = Engine::Event<FrameTimeProvider&, const ExceptionPtr&>;

    /// The provider of the current runtime: the first live one found in the loaded scenes, else a new one
    /// on a new object "-FrameTimeProvider" kept across scene loads. Needs a current runtime.
    static std::shared_ptr<FrameTimeProvider> Instance();

    float deltaTime() const override { return _deltaTime; }
    Engine::Event<>& OnUpdate() override { return _onUpdate; }
    /// Gets an error that an OnUpdate handler raised; without handlers the error goes to the engine
    /// console. Either way the remaining OnUpdate handlers of that frame are skipped.
    ErrorEvent& OnError() { return _onError; }

    void Update(float frameDeltaTime) override;

private:
    float _deltaTime = 0.0f;
    Engine::Event<> _onUpdate;
    ErrorEvent _onError;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
