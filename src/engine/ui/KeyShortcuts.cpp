/*
 * Maps key names to lists of button paths and turns a key press into a click injected at the
 * centre of a button. The KeyDown subscription lasts from OnEnable to OnDisable and leads to
 * Press, which tries the paths in order.
 */
#include "engine/ui/KeyShortcuts.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/RectTransform.hpp"

namespace Engine::UI {

namespace {

// An object counts as within itself; a null object is within nothing.
bool IsWithin(const GameObject* object, const GameObject& ancestor)
{
    for (; object != nullptr; object = object->Parent()) {
        if (object == &ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

void KeyShortcuts::Deserialize(const TemplateFields& fields)
{
    if (!fields.Has("keys")) {
        return;
    }
    const nlohmann::json& keys = fields.Json()["keys"];
    if (!keys.is_object()) {
        fields.Report("keys", "expected an object from key names to lists of button paths");
        return;
    }
    for (const auto& [key, paths] : keys.items()) {
        std::vector<std::string> list;
        if (paths.is_array()) {
            for (const auto& path : paths) {
                if (path.is_string()) {
                    list.push_back(path.get<std::string>());
                }
            }
        }
        // One entry that is not a string rejects the whole list: three entries with a number among
        // them leave a list of 2, which differs from 3. Other keys are still read.
        if (!paths.is_array() || list.size() != paths.size()) {
            fields.Report("keys." + key, "expected a list of button paths");
            continue;
        }
        _keys[key] = std::move(list);
    }
}

void KeyShortcuts::OnEnable()
{
    if (auto* input = GetRuntime().GetSystem<InputSystem>()) {
        _keyDown = input->KeyDown.Subscribe([this](const std::string& key) { Press(key); });
    }
}

void KeyShortcuts::OnDisable() { _keyDown.Reset(); }

void KeyShortcuts::Bind(const std::string& key, std::vector<std::string> buttonPaths) { _keys[key] = std::move(buttonPaths); }

bool KeyShortcuts::Press(const std::string& key)
{
    auto it = _keys.find(key);
    auto* input = GetRuntime().GetSystem<InputSystem>();
    if (it == _keys.end() || input == nullptr) {
        return false;
    }
    for (const std::string& path : it->second) {
        GameObject* object = GetGameObject().FindByPath(path);
        auto* button = object != nullptr ? object->GetComponent<Button>() : nullptr;
        if (button == nullptr || !object->ActiveInHierarchy() || !button->IsActiveAndEnabled() || !button->Interactable()) {
            continue;
        }
        const UIRect rect = RectTransform::Of(*object).Rect();
        // The middle of the rectangle in local coordinates, taken to the screen: x = -50 with
        // width 100 gives 0. Only this point is tested for cover.
        const Vector2 centre = RectTransform::Of(*object).LocalToScreen().Apply({rect.x + rect.width / 2, rect.y + rect.height / 2});
        const Render::ScreenPoint point{centre.x, centre.y};
        // The hit may be a child of the button, so being anywhere below it is enough.
        if (!IsWithin(input->ObjectUnder(GetRuntime(), point), *object)) {
            continue;  // covered by something else: a click would not reach it either
        }
        // Only queued here, so true means a click is on its way; during key handling that is the
        // next frame.
        input->InjectClick(point, kKeyPointer);
        return true;
    }
    return false;
}

} // namespace Engine::UI
