#pragma once

#include "engine/runtime/GameObject.hpp"

#include <functional>
#include <map>
#include <string>

namespace Engine {

/// The component types that object templates may name. Game code registers its types once at start-up.
class ComponentRegistry {
public:
    using Factory = std::function<Component&(GameObject&)>;

    template <class T>
    void Register(const std::string& typeName);
    void Register(const std::string& typeName, Factory factory) { _factories[typeName] = std::move(factory); }
    bool Has(const std::string& typeName) const { return _factories.count(typeName) != 0; }
    /// Adds a component of the named type to the object; nullptr when the type is not registered.
    Component* Create(const std::string& typeName, GameObject& object) const;

private:
    std::map<std::string, Factory, std::less<>> _factories;
};

template <class T>
void ComponentRegistry::Register(const std::string& typeName)
{
    Register(typeName, [](GameObject& object) -> Component& { return object.AddComponent<T>(); });
}

} // namespace Engine
