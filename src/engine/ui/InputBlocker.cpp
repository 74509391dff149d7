/*
 * Asks for its object's RectTransform on waking; the header does the catching.
 */
#include "engine/ui/InputBlocker.hpp"

#include "engine/ui/RectTransform.hpp"
#include "engine/runtime/GameObject.hpp"

namespace Engine::UI {

void InputBlocker::Awake() { RectTransform::Of(GetGameObject()); }

} // namespace Engine::UI
