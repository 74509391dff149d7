/*
 * Gives a component its view of the engine by forwarding to its object and, through that, to the
 * runtime. Routines go to the scheduler and enabling goes to the lifecycle. Most of these calls
 * dereference _gameObject, so they need a component that is already attached.
 */
#include "engine/runtime/Component.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"

namespace Engine {

Component::~Component() = default;

Transform& Component::GetTransform() const { return _gameObject->GetTransform(); }
Runtime& Component::GetRuntime() const { return _gameObject->GetRuntime(); }
const std::string& Component::Name() const { return _gameObject->Name(); }

void Component::SetEnabled(bool enabled)
{
    if (_enabled == enabled) {
        return;
    }
    // Stored before the lifecycle is called, because Activate() reads the flag to decide on
    // OnEnable.
    _enabled = enabled;
    // While the object is inactive or the component is going away, only the flag changes and no
    // callback runs.
    if (_gameObject != nullptr && _gameObject->ActiveInHierarchy() && !IsDestroyRequested()) {
        if (enabled) {
            GetRuntime().Lifecycle().Activate(*this);
        } else {
            GetRuntime().Lifecycle().Deactivate(*this);
        }
    }
}

bool Component::IsActiveAndEnabled() const
{
    return _enabled && _gameObject != nullptr && _gameObject->ActiveInHierarchy();
}

std::shared_ptr<Coroutine> Component::StartRoutine(Routine routine)
{
    return GetRuntime().Routines().Start(std::move(routine), weak_from_this(), true);
}

void Component::StopRoutine(const std::shared_ptr<Coroutine>& coroutine) { GetRuntime().Routines().Stop(coroutine); }

void Component::StopAllRoutines() { GetRuntime().Routines().StopAllOwnedBy(this); }

void Component::Destroy() { GetRuntime().Destroy(*this); }

void Component::Deserialize(const TemplateFields& fields) { (void)fields; }

} // namespace Engine
