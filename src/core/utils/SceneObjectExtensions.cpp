#include "core/utils/SceneObjectExtensions.hpp"

#include "core/utils/IListExtensions.hpp"
#include "core/utils/ObjectExtensions.hpp"
#include "core/utils/TypeExtentions.hpp"
#include "engine/runtime/Runtime.hpp"

#include <cmath>
#include <random>
#include <vector>

namespace Quillhaven::QuillCore::Utils {

std::string SceneObjectExtensions::HeirarchyPath(const Engine::GameObject& go)
{
    std::vector<const Engine::GameObject*> chain;
    for (const Engine::GameObject* node = &go; node != nullptr; node = node->Parent()) {
        chain.push_back(node);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) {
            path += '/';
        }
        path += (*it)->Name();
    }
    return path;
}

std::string EngineObjectExtensions::HierarchyPath(const Engine::Transform& node)
{
    return SceneObjectExtensions::HeirarchyPath(node.GetGameObject());
}

std::string EngineObjectExtensions::NameInScene(const Engine::Object* object)
{
    if (object == nullptr) {
        return "null";
    }
    if (const auto* go = dynamic_cast<const Engine::GameObject*>(object)) {
        return SceneObjectExtensions::HeirarchyPath(*go);
    }
    if (const auto* component = dynamic_cast<const Engine::Component*>(object)) {
        return SceneObjectExtensions::HeirarchyPath(component->GetGameObject());
    }
    return TypeExtentions::ReadableName(typeid(*object));
}

void TransformExtensions::RoundPosition(Engine::Transform& transform, bool includeChildren)
{
    Engine::Vector3 p = transform.LocalPosition();
    transform.SetLocalPosition({std::nearbyint(p.x), std::nearbyint(p.y), std::nearbyint(p.z)});
    if (includeChildren) {
        for (const auto& child : transform.GetGameObject().Children()) {
            RoundPosition(child->GetTransform(), true);
        }
    }
}

std::string ObjectExtensions::EngineObjectName(const Engine::Object& obj)
{
    std::string type = TypeExtentions::ReadableName(typeid(obj));
    if (dynamic_cast<const Engine::GameObject*>(&obj) != nullptr
        || dynamic_cast<const Engine::Component*>(&obj) != nullptr) {
        return EngineObjectExtensions::NameInScene(&obj) + " (" + type + ")";
    }
    return type;
}

Engine::Random& IListExtensions::EngineRandom()
{
    if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
        return runtime->GetRandom();
    }
    static Engine::Random fallback;
    return fallback;
}

} // namespace Quillhaven::QuillCore::Utils
