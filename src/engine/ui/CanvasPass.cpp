/*
 * Walks the nodes in the order BuildUILayout gives and draws the enabled graphics of each with
 * that node's transform, rectangle and canvas scale.
 */
#include "engine/ui/CanvasPass.hpp"

#include "engine/render/RenderContext.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UILayout.hpp"
#include "engine/runtime/GameObject.hpp"

namespace Engine::UI {

void CanvasPass::Draw(Render::RenderContext& context, Runtime& runtime)
{
    std::optional<PixelRect> clip;
    for (const UINode& node : BuildUILayout(runtime)) {
        // The context is told only when the clip differs from the previous node's, so neighbours
        // sharing one cost a single call.
        if (node.clip != clip) {
            clip = node.clip;
            context.SetClip(clip);
        }
        UIDrawContext draw{context, node.canvasScale};
        for (const auto& component : node.object->Components()) {
            auto* graphic = dynamic_cast<Graphic*>(component.get());
            if (graphic != nullptr && graphic->Enabled() && !graphic->IsDestroyRequested()) {
                graphic->Draw(draw, node.toScreen, node.rect);
            }
        }
    }
}

} // namespace Engine::UI
