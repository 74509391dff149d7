#pragma once

#include "core/coroutines/CoroutineManager.hpp"
#include "core/coroutines/ManualTimeProvider.hpp"

#include <memory>

namespace Quillhaven::QuillCore::CoroutineSystem::Testing {

/// A manager on a hand-driven clock with a plain object as the usual target.
class ManagerFixture {
public:
    ManagerFixture() { manager.TimeProvider(clock); }

    /// One frame; returns its number (1 for the first).
    int Tick(float seconds = 0.25f)
    {
        ++tick;
        clock->Tick(seconds);
        return tick;
    }

    std::shared_ptr<ManualTimeProvider> clock = std::make_shared<ManualTimeProvider>();
    CoroutineManager manager;
    std::shared_ptr<int> target = std::make_shared<int>(0);
    int tick = 0;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem::Testing
