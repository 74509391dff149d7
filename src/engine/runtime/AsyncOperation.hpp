#pragma once

#include "engine/runtime/Event.hpp"
#include "engine/runtime/Yieldable.hpp"

#include <functional>

namespace Engine {

/// An operation that finishes later (a resource load, a scene load, a web request). A routine that yields it
/// resumes in the first frame in which IsDone() holds, or at once when it is already done when yielded.
class AsyncOperation : public Yieldable {
public:
    bool IsDone() const { return _done; }
    float Progress() const { return _done ? 1.0f : _progress; }

    /// Runs handler when the operation completes; at once (inside this call) when it already has.
    void OnCompleted(std::function<void(AsyncOperation&)> handler);

    /// For producers: marks the operation done and runs the completion handlers once. Later calls do nothing.
    void Complete();
    void SetProgress(float progress) { _progress = progress; }

private:
    bool _done = false;
    float _progress = 0.0f;
    Event<AsyncOperation&> _completed;
};

} // namespace Engine
