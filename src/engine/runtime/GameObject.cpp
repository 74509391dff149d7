/*
 * Maintains the tree of scene objects and turns changes of the active state into lifecycle calls
 * on components. An object sits in exactly one sibling list, its parent's children or the
 * runtime's roots, and that list must agree with its parent pointer. SetActive and SetParent both
 * compare the effective state before and after the change, and walk the subtree only when it
 * differs.
 */
#include "engine/runtime/GameObject.hpp"

#include "engine/runtime/Runtime.hpp"

#include <algorithm>

namespace Engine {

GameObject::GameObject(Runtime& runtime, std::string name)
    : _runtime(runtime), _name(std::move(name)), _transform(*this)
{
}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const
{
    for (const GameObject* object = this; object != nullptr; object = object->_parent) {
        if (!object->_activeSelf) {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active)
{
    if (_activeSelf == active) {
        return;
    }
    // Under an inactive parent both values are false, so the flag changes but no component is
    // notified.
    bool before = ActiveInHierarchy();
    _activeSelf = active;
    bool after = ActiveInHierarchy();
    if (before != after && !IsDestroyRequested()) {
        RunActivation(after);
    }
}

void GameObject::RunActivation(bool becameActive)
{
    // The copied pointers also keep the components alive during the loop; ones added meanwhile are
    // not visited by it.
    auto components = _components;  // handlers may add components
    for (const auto& component : components) {
        if (component->IsDestroyRequested()) {
            continue;
        }
        if (becameActive) {
            _runtime.Lifecycle().Activate(*component);
        } else {
            _runtime.Lifecycle().Deactivate(*component);
        }
    }
    auto children = _children;
    for (const auto& child : children) {
        // A child that is itself switched off was inactive before and stays so. The parent check
        // skips children that a handler moved elsewhere during the walk.
        if (child->_activeSelf && child->_parent == this) {
            child->RunActivation(becameActive);
        }
    }
}

void GameObject::SetParent(GameObject* parent)
{
    if (parent == _parent || parent == this) {
        return;
    }
    for (GameObject* p = parent; p != nullptr; p = p->_parent) {
        if (p == this) {
            return;  // would make a cycle
        }
    }
    bool before = ActiveInHierarchy();
    // Holds a reference across the move, since the old list may be the only owner. The object must
    // therefore already be managed by a shared_ptr.
    auto self = std::static_pointer_cast<GameObject>(shared_from_this());
    // Chosen while _parent still names the old parent.
    auto& oldList = _parent != nullptr ? _parent->_children : _runtime.RootsOf(*this);
    oldList.erase(std::remove(oldList.begin(), oldList.end(), self), oldList.end());
    _parent = parent;
    if (parent != nullptr) {
        _persistent = parent->_persistent;
        parent->_children.push_back(self);
    } else {
        _runtime.RootsOf(*this).push_back(self);
    }
    // Moving an active object from an active parent to an inactive one changes true to false, so
    // its components are deactivated.
    bool after = ActiveInHierarchy();
    if (before != after && !IsDestroyRequested()) {
        RunActivation(after);
    }
}

int GameObject::SiblingIndex() const
{
    const auto& siblings = _parent != nullptr ? _parent->_children : _runtime.RootsOf(*this);
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void GameObject::SetSiblingIndex(int index)
{
    auto& siblings = _parent != nullptr ? _parent->_children : _runtime.RootsOf(*this);
    int current = SiblingIndex();
    if (current < 0 || siblings.empty()) {
        return;
    }
    // The target is the final index, counted after removal: in A B C D, moving A to 2 gives B C A
    // D. The clamp keeps the insertion point valid in the shortened list.
    int target = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    auto self = siblings[static_cast<std::size_t>(current)];
    siblings.erase(siblings.begin() + current);
    siblings.insert(siblings.begin() + target, std::move(self));
}

GameObject* GameObject::FindChild(const std::string& name) const
{
    for (const auto& child : _children) {
        if (child->_name == name && !child->IsDestroyRequested()) {
            return child.get();
        }
    }
    return nullptr;
}

// Takes the first match at each level and does not go back to try a sibling of the same name.
// Empty parts and "." stay on the current object, so "View//Body" equals "View/Body" and an empty
// path returns this object.
GameObject* GameObject::FindByPath(const std::string& path) const
{
    const GameObject* current = this;
    std::size_t start = 0;
    while (current != nullptr && start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty() && part != ".") {
            current = current->FindChild(part);
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return const_cast<GameObject*>(current);
}

void GameObject::Attach(std::shared_ptr<Component> component)
{
    // The owner and the list entry are set before Register, so the component can already be found
    // through its object when the lifecycle receives it.
    component->_gameObject = this;
    _components.push_back(component);
    _runtime.Lifecycle().Register(*component);
}

void GameObject::Destroy() { _runtime.Destroy(*this); }

} // namespace Engine
