#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/runtime/Transform.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

class GameObject;
using ObjectRef = Ref<GameObject>;

/// A named scene object: active flag, parent and children, a transform and components by type.
/// Create objects through Runtime::CreateObject (or Instantiate); they belong to the scene being built or run.
class GameObject : public Object {
public:
    GameObject(Runtime& runtime, std::string name);
    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    /// Activating or deactivating runs OnEnable / OnDisable on the components whose state changes.
    void SetActive(bool active);

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    GameObject* Parent() const { return _parent; }
    /// Re-parents this object (nullptr: a root of the scene it lives in). The local transform is kept.
    void SetParent(GameObject* parent);
    const std::vector<std::shared_ptr<GameObject>>& Children() const { return _children; }
    /// Position among the parent's children (or the scene's roots); later siblings draw over earlier ones.
    int SiblingIndex() const;
    /// Moves this object to `index` among its siblings (clamped to the valid range).
    void SetSiblingIndex(int index);
    /// The first direct child with this name, or nullptr.
    GameObject* FindChild(const std::string& name) const;
    /// A descendant by a path of names separated by '/', e.g. "View/Body"; nullptr when absent.
    GameObject* FindByPath(const std::string& path) const;

    template <class T, class... Args>
    T& AddComponent(Args&&... args)
    {
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }

    /// The first component of type T (or derived from it) that has not been destroyed, or nullptr.
    template <class T>
    T* GetComponent() const
    {
        for (const auto& c : _components) {
            if (auto* typed = dynamic_cast<T*>(c.get()); typed != nullptr && !c->IsDestroyRequested()) {
                return typed;
            }
        }
        return nullptr;
    }
    /// Like GetComponent, searching this object and then its descendants depth first.
    template <class T>
    T* GetComponentInChildren() const
    {
        if (T* own = GetComponent<T>()) {
            return own;
        }
        for (const auto& child : _children) {
            if (T* found = child->GetComponentInChildren<T>()) {
                return found;
            }
        }
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& Components() const { return _components; }

    /// Requests the destroy of this object, its components and its children at the end of the frame.
    void Destroy();

    Runtime& GetRuntime() const { return _runtime; }
    ObjectRef Self() { return ObjectRef(this); }

private:
    friend class Runtime;
    friend class Component;
    friend class ComponentLifecycle;
    void Attach(std::shared_ptr<Component> component);
    void RunActivation(bool becameActive);

    Runtime& _runtime;
    std::string _name;
    bool _activeSelf = true;
    bool _persistent = false;
    Transform _transform;
    GameObject* _parent = nullptr;
    std::vector<std::shared_ptr<GameObject>> _children;
    std::vector<std::shared_ptr<Component>> _components;
};

} // namespace Engine
