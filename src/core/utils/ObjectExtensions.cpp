/*
 * Builds a display name from an engine object's dynamic type and, when it belongs to a scene
 * hierarchy, its path there.
 */
#include "core/utils/ObjectExtensions.hpp"

#include "core/utils/SceneObjectExtensions.hpp"
#include "core/utils/TypeExtentions.hpp"

namespace Quillhaven::QuillCore::Utils {

std::string ObjectExtensions::EngineObjectName(const Engine::Object& obj)
{
    // typeid on a polymorphic reference yields the most derived type.
    std::string type = TypeExtentions::ReadableName(typeid(obj));
    if (dynamic_cast<const Engine::GameObject*>(&obj) != nullptr
        || dynamic_cast<const Engine::Component*>(&obj) != nullptr) {
        return EngineObjectExtensions::NameInScene(&obj) + " (" + type + ")";
    }
    return type;
}

} // namespace Quillhaven::QuillCore::Utils
