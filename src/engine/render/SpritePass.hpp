#pragma once

#include "engine/render/RenderPass.hpp"

namespace Engine::Render {

/// Draws every active SpriteRenderer through the main camera (nothing without a camera).
class SpritePass : public RenderPass {
public:
    void Draw(RenderContext& context, Runtime& runtime) override;
};

} // namespace Engine::Render
