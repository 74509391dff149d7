/*
 * Runs the factory stored under a type name on the object and returns the address of the component
 * it gives back.
 */
#include "engine/runtime/ComponentRegistry.hpp"

namespace Engine {

Component* ComponentRegistry::Create(const std::string& typeName, GameObject& object) const
{
    auto it = _factories.find(typeName);
    if (it == _factories.end()) {
        return nullptr;
    }
    return &it->second(object);
}

} // namespace Engine
