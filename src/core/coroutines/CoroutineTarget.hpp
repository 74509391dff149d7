#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Quillhaven::QuillCore::CoroutineSystem {

/// The owner of a coroutine, held weakly: the coroutine stops when the owner disappears. A plain object
/// is gone when its last shared_ptr is; an engine object (any handle with IsAlive() and Weak(), such as
/// Engine::Ref) also when the engine destroys it, even while its memory is still held.
class CoroutineTarget {
public:
    CoroutineTarget() = default;
    CoroutineTarget(std::nullptr_t) {}

    template <class T>
    CoroutineTarget(const std::shared_ptr<T>& object) : _reference(MostDerived(object))
    {
    }

    template <class Handle>
        requires requires(const Handle& handle) {
            { handle.IsAlive() } -> std::convertible_to<bool>;
            handle.Weak().lock();
        }
    CoroutineTarget(const Handle& engineObject)
        : _reference(MostDerived(engineObject.Weak().lock())),
          _isAlive([engineObject] { return static_cast<bool>(engineObject.IsAlive()); })
    {
    }

    /// Any weakly held object, with an optional extra liveness test (for objects destroyed before freed).
    CoroutineTarget(std::weak_ptr<void> object, std::function<bool()> isAlive)
        : _reference(std::move(object)), _isAlive(std::move(isAlive))
    {
    }

    /// The object exists and, for an engine object, has not been destroyed.
    bool IsAlive() const;
    bool IsEngineObject() const { return static_cast<bool>(_isAlive); }
    /// The object as it is now (null once freed), for error handlers.
    std::shared_ptr<void> Target() const { return _reference.lock(); }
    /// Both refer to the same object, and it still exists.
    bool IsSameObject(const CoroutineTarget& other) const;

private:
    // Points at the most derived object, so that a target given through different base pointers of one
    // object is still recognised as the same.
    template <class T>
    static std::shared_ptr<void> MostDerived(const std::shared_ptr<T>& object)
    {
        if constexpr (std::is_polymorphic_v<T>) {
            if (object) {
                return std::shared_ptr<void>(object, const_cast<void*>(dynamic_cast<const volatile void*>(object.get())));
            }
        }
        return std::const_pointer_cast<std::remove_cv_t<T>>(object);
    }

    std::weak_ptr<void> _reference;
    std::function<bool()> _isAlive;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
