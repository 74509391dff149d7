/*
 * Loads the settings graphics share and ensures a RectTransform.
 */
#include "engine/ui/Graphic.hpp"

#include "engine/runtime/TemplateFields.hpp"

namespace Engine::UI {

void Graphic::Deserialize(const TemplateFields& fields)
{
    _color = fields.GetColor("color", _color);
    // Read after the colour, which would otherwise overwrite it.
    fields.Read("alpha", _color.a);
    fields.Read("raycastTarget", _raycastTarget);
}

void Graphic::Awake() { RectTransform::Of(GetGameObject()); }

} // namespace Engine::UI
