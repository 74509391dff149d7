#pragma once

#include "engine/runtime/Event.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {

/// A per-frame tick: OnUpdate is raised once a frame, deltaTime() is the length of that frame in seconds.
class ITimeProvider {
public:
    virtual ~ITimeProvider() = default;
    virtual float deltaTime() const = 0;
    virtual Engine::Event<>& OnUpdate() = 0;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
