/*
 * Derives scene paths by climbing parent links, and adjusts transforms by rounding their positions
 * or changing their sibling order. The path functions share a single climb over GameObject
 * parents, whether they start from a transform, a component or the object itself.
 */
#include "core/utils/SceneObjectExtensions.hpp"

#include "core/utils/TypeExtentions.hpp"

#include <cmath>
#include <vector>

namespace Quillhaven::QuillCore::Utils {

std::string SceneObjectExtensions::HeirarchyPath(const Engine::GameObject& go)
{
    std::vector<const Engine::GameObject*> chain;
    for (const Engine::GameObject* node = &go; node != nullptr; node = node->Parent()) {
        chain.push_back(node);
    }
    std::string path;
    // The chain was collected from the object upward, so it is read backward to put the root's
    // name first.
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
    // nearbyint follows the current rounding mode; under the default one, 2.5 gives 2 and 3.5
    // gives 4.
    transform.SetLocalPosition({std::nearbyint(p.x), std::nearbyint(p.y), std::nearbyint(p.z)});
    if (includeChildren) {
        for (const auto& child : transform.GetGameObject().Children()) {
            RoundPosition(child->GetTransform(), true);
        }
    }
}

void TransformExtensions::SetTransformAfterOrBefore(Engine::Transform& currentTransform,
                                                    const Engine::Transform& target, bool isBefore)
{
    Engine::GameObject& moved = currentTransform.GetGameObject();
    const Engine::GameObject& anchor = target.GetGameObject();
    if (&moved == &anchor) {
        return;
    }
    // Sibling indices can be compared only under one parent, so this move must come before either
    // index is read.
    if (moved.Parent() != anchor.Parent()) {
        moved.SetParent(anchor.Parent());
    }
    int current = moved.SiblingIndex();
    int anchorIndex = anchor.SiblingIndex();
    // SetSiblingIndex takes the object out before it inserts it, so the anchor shifts down by one when the
    // moved object stood in front of it.
    if (current < anchorIndex) {
        --anchorIndex;
    }
    // With siblings A, B, C, moving A before C starts from indices 0 and 2. The anchor drops to 1
    // and A lands there, giving B, A, C; moving it after C uses index 2.
    moved.SetSiblingIndex(isBefore ? anchorIndex : anchorIndex + 1);
}

} // namespace Quillhaven::QuillCore::Utils
