#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/ui/RectTransform.hpp"

#include <optional>
#include <vector>

namespace Engine {
class GameObject;
class Runtime;
}

namespace Engine::UI {

/// One shown object of an interface tree, as placed for this frame.
struct UINode {
    GameObject* object = nullptr;
    Affine2 toScreen;                  ///< own space to screen pixels (y up)
    UIRect rect;                       ///< own rectangle
    std::optional<PixelRect> clip;     ///< screen area it is drawn and hit in; nullopt: anywhere
    float canvasScale = 1;
};

/// The shown interface objects of every root canvas in drawing order (canvases by sorting order, each
/// object before its children). Vertical layouts are applied on the way.
std::vector<UINode> BuildUILayout(Runtime& runtime);

/// The top-most node under the point that catches the pointer, or nullptr.
const UINode* RaycastUI(const std::vector<UINode>& nodes, Render::ScreenPoint point);

} // namespace Engine::UI
