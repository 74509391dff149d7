#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Device.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class GameObject;
class Runtime;
}

/// One active interface element as the state dump and scripted presses see it.
struct UiElement {
    Engine::GameObject* object = nullptr;  ///< transient: valid until the end of the frame it was listed in
    std::string path;                      ///< see ObjectPath
    Engine::PixelRect rect;                ///< bounding box in window pixels (origin top left, y down)
    Engine::Render::ScreenPoint centre;    ///< its rectangle's centre as a screen point, where a press lands
};

/// The object's name after the names of its parents up to the scene root, joined by '/': "Canvas/Hud/Hint".
std::string ObjectPath(const Engine::GameObject& object);

/// Every active interface element, in drawing order: the objects shown on a root canvas (active in the
/// hierarchy, canvas enabled) that carry a RectTransform, the canvas itself included.
std::vector<UiElement> ListUiElements(Engine::Runtime& runtime);

/// The first element of ListUiElements with the path, or nullopt.
std::optional<UiElement> FindUiElement(Engine::Runtime& runtime, std::string_view path);

/// Whether any live object with a RectTransform has the path, shown or not: tells a hidden element from a
/// path that names nothing.
bool UiObjectExists(Engine::Runtime& runtime, std::string_view path);
