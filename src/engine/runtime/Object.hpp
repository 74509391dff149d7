#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Engine {

class Runtime;

/// Base of scene objects and components. Objects are owned by their scene (or by the persistent set and
/// their parent object); everything else refers to them through Ref, which can tell a destroyed object.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// True once a destroy has taken effect (at the end of the frame in which it was requested).
    bool IsDestroyed() const { return _destroyed; }
    /// True from the moment a destroy is requested.
    bool IsDestroyRequested() const { return _destroyRequested || _destroyed; }

protected:
    Object() = default;

private:
    friend class Runtime;
    friend class GameObject;
    friend class ComponentLifecycle;
    bool _destroyRequested = false;
    bool _destroyed = false;
};

/// Raised when code reaches through a Ref to an object that has been destroyed or was never set.
class DestroyedObjectError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// A non-owning handle to a scene object or component. It never keeps the object alive and reports it
/// gone once its destroy has taken effect. Get() returns a pointer valid until the end of the current frame.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& object) : _ptr(object) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : _ptr(other.Weak())
    {
    }
    /// A handle to an object that is already owned elsewhere (objects and components always are).
    explicit Ref(T* object)
    {
        if (object != nullptr) {
            _ptr = std::static_pointer_cast<T>(std::shared_ptr<Object>(object->shared_from_this()));
        }
    }

    bool IsAlive() const
    {
        auto p = _ptr.lock();
        return p && !p->IsDestroyed();
    }
    explicit operator bool() const { return IsAlive(); }

    T* Get() const
    {
        auto p = _ptr.lock();
        return p && !p->IsDestroyed() ? p.get() : nullptr;
    }
    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

    const std::weak_ptr<T>& Weak() const { return _ptr; }

    /// Same object (or both empty), whether or not it is still alive.
    template <class U>
    bool operator==(const Ref<U>& other) const
    {
        return !_ptr.owner_before(other.Weak()) && !other.Weak().owner_before(_ptr);
    }

    template <class U>
    Ref<U> As() const
    {
        return Ref<U>(std::dynamic_pointer_cast<U>(_ptr.lock()));
    }

private:
    T& Checked() const
    {
        T* p = Get();
        if (p == nullptr) {
            throw DestroyedObjectError("the object has been destroyed or was never set, but it is still being accessed");
        }
        return *p;
    }
    std::weak_ptr<T> _ptr;
};

} // namespace Engine
