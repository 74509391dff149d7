#pragma once

namespace Engine {

class Runtime;

/// A platform service driven by the frame loop (input and window events, web polling, rendering, audio).
/// BeginFrame runs before the update phase of every frame, Render after LateUpdate, Shutdown once when the
/// runtime stops. Systems run in the order they were added.
class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;
    virtual void BeginFrame(Runtime& runtime) { (void)runtime; }
    virtual void Render(Runtime& runtime) { (void)runtime; }
    virtual void Shutdown(Runtime& runtime) { (void)runtime; }
};

} // namespace Engine
