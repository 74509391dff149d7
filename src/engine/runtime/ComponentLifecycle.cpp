/*
 * Moves components through their life using flags kept on each component and four lists shared by
 * the methods. Register() adds to the registry and may lead to Activate(), which calls Awake and
 * OnEnable and queues the start; RunStarts() must then run before the update phases will pick the
 * component up. Destruction goes in steps: a request marks the component, TearDown() makes the
 * last calls, Retire() empties its registry slot and Compact() closes the gaps.
 */
#include "engine/runtime/ComponentLifecycle.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/RoutineScheduler.hpp"

#include <algorithm>

namespace Engine {

namespace {

std::shared_ptr<Component> Owned(Component& component)
{
    // Needs a component already held by a shared_ptr; shared_from_this throws otherwise.
    return std::static_pointer_cast<Component>(component.shared_from_this());
}

} // namespace

bool ComponentLifecycle::Updatable(const Component* component)
{
    return component != nullptr && component->_started && !component->_destroyRequested &&
           component->IsActiveAndEnabled();
}

void ComponentLifecycle::Register(Component& component)
{
    component._registryIndex = _components.size();
    _components.push_back(&component);
    if (component._gameObject->ActiveInHierarchy()) {
        Activate(component);
    }
}

void ComponentLifecycle::Activate(Component& component)
{
    // The state is not checked here but when EndBuild() calls this again, since it may change
    // during the build. A component queued twice does no harm, as the flags below stop repeated
    // calls.
    if (_buildDepth > 0) {
        _activationQueue.push_back(Owned(component));
        return;
    }
    if (component.IsDestroyRequested() || !component._gameObject->ActiveInHierarchy()) {
        return;
    }
    if (!component._awoken) {
        // Set before the call, so an Awake that switches its component off and on again does not
        // run a second time. An Awake that throws is not retried either.
        component._awoken = true;
        Guarded("Awake", component, [&] { component.Awake(); });
    }
    // Awake may have disabled or destroyed the component, or switched its object off.
    if (component._enabled && !component._enabledCalled && !component.IsDestroyRequested() &&
        component._gameObject->ActiveInHierarchy()) {
        component._enabledCalled = true;
        Guarded("OnEnable", component, [&] { component.OnEnable(); });
        // Re-enabling a component before its Start has run must not queue it twice.
        if (!component._started && !component._pendingStart) {
            component._pendingStart = true;
            _startQueue.push_back(Owned(component));
        }
    }
}

void ComponentLifecycle::Deactivate(Component& component)
{
    if (component._enabledCalled) {
        // Cleared first, so a SetEnabled(false) inside OnDisable does not call OnDisable again.
        component._enabledCalled = false;
        Guarded("OnDisable", component, [&] { component.OnDisable(); });
    }
}

void ComponentLifecycle::EndBuild()
{
    if (--_buildDepth > 0) {
        return;
    }
    while (!_activationQueue.empty()) {
        // Taking the queue out keeps this loop valid when an Awake builds another tree: that build
        // fills the emptied member, and its own EndBuild() drains it.
        auto queue = std::move(_activationQueue);
        _activationQueue.clear();
        for (const auto& weak : queue) {
            if (auto component = weak.lock()) {
                Activate(*component);
            }
        }
    }
}

void ComponentLifecycle::RunStarts()
{
    // A component enabled by one of these Start calls goes into the emptied queue and waits for
    // the next RunStarts().
    auto starting = std::move(_startQueue);
    _startQueue.clear();
    for (const auto& weak : starting) {
        auto component = weak.lock();
        if (!component) {
            continue;
        }
        // Cleared even when Start is skipped below, so the next OnEnable can queue the component
        // again.
        component->_pendingStart = false;
        if (component->_started || component->IsDestroyRequested() || !component->IsActiveAndEnabled()) {
            continue;
        }
        component->_started = true;
        Guarded("Start", *component, [&] { component->Start(); });
    }
}

void ComponentLifecycle::RunUpdates(float deltaTime)
{
    // Components added during the phase wait for the next frame: the count is taken first.
    for (std::size_t i = 0, count = _components.size(); i < count; ++i) {
        // Access by index survives an Update that adds a component and makes the vector
        // reallocate. The slot is null once its component has been retired.
        if (Component* component = _components[i]; Updatable(component)) {
            Guarded("Update", *component, [&] { component->Update(deltaTime); });
        }
    }
}

void ComponentLifecycle::RunLateUpdates(float deltaTime)
{
    for (std::size_t i = 0, count = _components.size(); i < count; ++i) {
        if (Component* component = _components[i]; Updatable(component)) {
            Guarded("LateUpdate", *component, [&] { component->LateUpdate(deltaTime); });
        }
    }
}

void ComponentLifecycle::ForEachActive(const std::function<void(Component&)>& visit) const
{
    auto components = _components;  // a call may add components
    for (Component* component : components) {
        if (component != nullptr && !component->_destroyRequested && component->IsActiveAndEnabled()) {
            visit(*component);
        }
    }
}

void ComponentLifecycle::RequestDestroy(Component& component)
{
    component._destroyRequested = true;
    _routines.StopAllOwnedBy(&component);
}

void ComponentLifecycle::QueueDestroy(Component& component)
{
    // A repeated request is dropped, so a component enters the destroy queue at most once.
    if (component.IsDestroyRequested()) {
        return;
    }
    RequestDestroy(component);
    _destroyQueue.push_back(Owned(component));
}

void ComponentLifecycle::DestroyQueued()
{
    // Destroys requested from an OnDestroy land in the emptied member and wait for the next call.
    auto queued = std::move(_destroyQueue);
    _destroyQueue.clear();
    for (const auto& component : queued) {
        if (component->_destroyed) {
            continue;  // its object went first
        }
        TearDown(*component);
        Retire(*component);
        // The local queue still owns the component, so removing it from its object does not free
        // it during the loop.
        auto& list = component->_gameObject->_components;
        list.erase(std::remove(list.begin(), list.end(), component), list.end());
    }
}

void ComponentLifecycle::TearDown(Component& component)
{
    Deactivate(component);
    if (component._awoken) {
        Guarded("OnDestroy", component, [&] { component.OnDestroy(); });
    }
}

void ComponentLifecycle::Retire(Component& component)
{
    component._destroyed = true;
    // The slot is emptied rather than erased, so the indexes of the other components and of a
    // running update loop stay right. The pointer comparison keeps an outdated index from clearing
    // another component's slot.
    if (component._registryIndex < _components.size() && _components[component._registryIndex] == &component) {
        _components[component._registryIndex] = nullptr;
    }
}

void ComponentLifecycle::Compact()
{
    // With slots A, null, C, the last moves from index 2 to 1. This must not run inside an update
    // phase, whose count was taken earlier and would then reach past the end.
    std::erase(_components, nullptr);
    for (std::size_t i = 0; i < _components.size(); ++i) {
        _components[i]->_registryIndex = i;
    }
}

} // namespace Engine
