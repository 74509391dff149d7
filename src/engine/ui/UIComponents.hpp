#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::UI {

/// Registers the template type names "RectTransform", "Canvas", "CanvasScaler", "Image", "Label",
/// "RichLabel", "Button", "ProgressBar", "InputBlocker", "ScrollList", "VerticalLayout" and
/// "PointerSurface".
void RegisterComponents(ComponentRegistry& registry);

} // namespace Engine::UI
