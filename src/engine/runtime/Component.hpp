#pragma once

#include "engine/runtime/Object.hpp"
#include "engine/runtime/Routine.hpp"

#include <memory>
#include <string>

namespace Engine {

class GameObject;
class Transform;
class Coroutine;
class TemplateFields;

/// A behaviour attached to a scene object. Lifecycle, in order: constructor; Deserialize (objects made from
/// a template, after the whole tree exists); Awake and OnEnable when the object is first active in the
/// hierarchy (deferred while a scene or template is being built); Start before the component's first
/// Update, at the start of the next update phase; Update / LateUpdate once per frame while enabled and
/// active; OnDisable / OnDestroy when its destroy takes effect at the end of the frame.
class Component : public Object {
public:
    ~Component() override;

    GameObject& GetGameObject() const { return *_gameObject; }
    Transform& GetTransform() const;
    Runtime& GetRuntime() const;
    const std::string& Name() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    /// Enabled, and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// Starts a routine owned by this component. Its first step runs inside this call, up to its first wait.
    /// The routine stops when StopRoutine / StopAllRoutines is called or when this component's destroy is
    /// requested (it never takes another step after that).
    std::shared_ptr<Coroutine> StartRoutine(Routine routine);
    void StopRoutine(const std::shared_ptr<Coroutine>& coroutine);
    void StopAllRoutines();

    /// Requests the destroy of this component alone (takes effect at the end of the frame).
    void Destroy();

    virtual void Deserialize(const TemplateFields& fields);
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update(float deltaTime) { (void)deltaTime; }
    virtual void LateUpdate(float deltaTime) { (void)deltaTime; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool hasFocus) { (void)hasFocus; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Runtime;
    friend class ComponentLifecycle;
    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    bool _pendingStart = false;
    std::size_t _registryIndex = 0;
};

/// A handle to a component of type T, from a live component reference.
template <class T>
Ref<T> RefTo(T& component)
{
    return Ref<T>(&component);
}

} // namespace Engine
