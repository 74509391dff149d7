#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Console.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class RoutineScheduler;

/// The calls a component gets over its life, in the order Component documents: Awake and OnEnable on
/// activation (queued while a scene or template is being built), Start before its first update, the update
/// phases, OnDisable on deactivation, and the teardown when its destroy takes effect. Owned by the runtime,
/// which drives it from the frame loop; a component's own errors are reported on the console and never stop
/// the calls to the others.
class ComponentLifecycle {
public:
    explicit ComponentLifecycle(RoutineScheduler& routines) : _routines(routines) {}
    ComponentLifecycle(const ComponentLifecycle&) = delete;
    ComponentLifecycle& operator=(const ComponentLifecycle&) = delete;

    /// Runs `call`, reporting what it raises as "<what> of <component's object> raised: ...".
    template <class Call>
    static void Guarded(const char* what, const Component& component, Call&& call);

    /// A component just attached to its object; activated at once when the object is active.
    void Register(Component& component);
    void Activate(Component& component);
    void Deactivate(Component& component);

    /// While building, activations wait; the outermost EndBuild runs them (and any they cause) in order.
    void BeginBuild() { ++_buildDepth; }
    void EndBuild();

    void RunStarts();
    void RunUpdates(float deltaTime);
    void RunLateUpdates(float deltaTime);
    /// Calls `visit` for every component that is active, enabled and not being destroyed, in creation order.
    void ForEachActive(const std::function<void(Component&)>& visit) const;

    /// Marks a destroy as requested (its routines stop at once); the teardown comes with the frame's end.
    void RequestDestroy(Component& component);
    /// Requests the destroy of one component alone; it leaves its object when the destroys are processed.
    void QueueDestroy(Component& component);
    bool HasQueuedDestroys() const { return !_destroyQueue.empty(); }
    /// Tears down and retires the components queued alone.
    void DestroyQueued();

    /// The teardown calls: OnDisable when OnEnable ran, then OnDestroy when Awake ran.
    void TearDown(Component& component);
    /// After the teardown: handles report the component destroyed and it gets no further calls.
    void Retire(Component& component);
    /// Drops the slots of retired components (called once the frame's destroys are done).
    void Compact();

private:
    static bool Updatable(const Component* component);

    RoutineScheduler& _routines;
    std::vector<Component*> _components;  // creation order; nulled when retired, compacted after destroys
    std::vector<std::weak_ptr<Component>> _startQueue;
    std::vector<std::weak_ptr<Component>> _activationQueue;  // deferred Awake / OnEnable while building
    std::vector<std::shared_ptr<Component>> _destroyQueue;
    int _buildDepth = 0;
};

template <class Call>
void ComponentLifecycle::Guarded(const char* what, const Component& component, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        Console::LogException(std::string(what) + " of " + component.Name() + " raised: " + error.what());
    } catch (...) {
        Console::LogException(std::string(what) + " of " + component.Name() + " raised an unknown error");
    }
}

} // namespace Engine
