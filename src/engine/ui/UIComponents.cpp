/*
 * Fills the registry with the names that templates use for interface components. Most names stand
 * for a component type that is registered directly; "RectTransform" and "RichLabel" bring a
 * function of their own, because one may reuse an existing component and the other has to set up
 * the component it adds.
 */
#include "engine/ui/UIComponents.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputBlocker.hpp"
#include "engine/ui/KeyShortcuts.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/PointerSurface.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/VerticalLayout.hpp"
#include "engine/runtime/ComponentRegistry.hpp"

namespace Engine::UI {

void RegisterComponents(ComponentRegistry& registry)
{
    // An object has at most one RectTransform: naming one where the object has it already configures that one.
    registry.Register("RectTransform", [](GameObject& object) -> Component& { return RectTransform::Of(object); });
    registry.Register<Canvas>("Canvas");
    registry.Register<CanvasScaler>("CanvasScaler");
    registry.Register<Image>("Image");
    registry.Register<Label>("Label");
    // There is no separate type behind this name: the object gets an ordinary Label with rich text
    // turned on, so code that looks for a Label finds this one too.
    registry.Register("RichLabel", [](GameObject& object) -> Component& {
        auto& label = object.AddComponent<Label>();
        label.SetRichText(true);
        return label;
    });
    registry.Register<Button>("Button");
    registry.Register<ProgressBar>("ProgressBar");
    registry.Register<InputBlocker>("InputBlocker");
    registry.Register<KeyShortcuts>("KeyShortcuts");
    registry.Register<ScrollList>("ScrollList");
    registry.Register<VerticalLayout>("VerticalLayout");
    registry.Register<PointerSurface>("PointerSurface");
}

} // namespace Engine::UI
