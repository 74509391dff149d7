#pragma once

#include "engine/render/RenderPass.hpp"

namespace Engine::UI {

/// Draws the graphics of every root canvas over the world (see BuildUILayout for the order).
class CanvasPass : public Render::RenderPass {
public:
    void Draw(Render::RenderContext& context, Runtime& runtime) override;
};

} // namespace Engine::UI
