#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Transform.hpp"

#include <string>

namespace Quillhaven::QuillCore::Utils {

class SceneObjectExtensions {
public:
    /// The names from the scene root down to the object, joined by "/": "Canvas/Lobby/PlayButton".
    static std::string HeirarchyPath(const Engine::GameObject& go);
};

class EngineObjectExtensions {
public:
    static std::string HierarchyPath(const Engine::Transform& node);
    /// The hierarchy path of a scene object or of a component's object; the readable type name of any other
    /// engine object; "null" for none.
    static std::string NameInScene(const Engine::Object* object);
};

class TransformExtensions {
public:
    /// Rounds the local position components to the nearest integers (halves to even), over the whole
    /// subtree when includeChildren.
    static void RoundPosition(Engine::Transform& transform, bool includeChildren);
    /// Moves currentTransform's object next to target's among target's siblings: just before it when isBefore,
    /// just after it otherwise. An object under another parent is moved under target's parent first (its
    /// local transform is kept). Placing an object next to itself changes nothing.
    static void SetTransformAfterOrBefore(Engine::Transform& currentTransform, const Engine::Transform& target,
                                          bool isBefore);
};

} // namespace Quillhaven::QuillCore::Utils
