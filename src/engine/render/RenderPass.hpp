#pragma once

namespace Engine {
class Runtime;
}

namespace Engine::Render {

class RenderContext;

/// One layer of a frame. The window clears the screen, then runs its passes in the order they were added:
/// the world sprites first, then whatever was added (the interface canvases).
class RenderPass {
public:
    virtual ~RenderPass() = default;
    virtual void Draw(RenderContext& context, Runtime& runtime) = 0;
};

} // namespace Engine::Render
