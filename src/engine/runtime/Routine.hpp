#pragma once

#include "engine/runtime/Yieldable.hpp"

#include <coroutine>
#include <cstddef>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace Engine {

/// Wait instructions a routine body can yield by value. Pointer kinds (custom wait conditions, asynchronous
/// operations, started routines, library instructions) are yielded as std::shared_ptr to a Yieldable.
struct WaitForSeconds {
    double Seconds = 0;  ///< game (scaled) seconds
};
struct WaitForSecondsRealtime {
    double Seconds = 0;  ///< real seconds, independent of the time scale
};
struct WaitForEndOfFrame {};

class Routine;

/// What a routine yielded last. Kind None (co_yield nullptr) means "resume in the next frame".
class YieldValue {
public:
    enum class Kind { None, Seconds, RealSeconds, EndOfFrame, Nested, Object };

    YieldValue() = default;
    YieldValue(YieldValue&&) noexcept = default;
    YieldValue& operator=(YieldValue&&) noexcept = default;
    ~YieldValue();

    Kind GetKind() const { return _kind; }
    double Seconds() const { return _seconds; }
    const std::shared_ptr<Yieldable>& Object() const { return _object; }
    /// The nested routine (Kind::Nested); the caller takes it over, leaving this value empty.
    Routine TakeNested();

    static YieldValue None() { return YieldValue(); }
    static YieldValue FromSeconds(Kind kind, double seconds);
    static YieldValue FromObject(std::shared_ptr<Yieldable> object);
    static YieldValue FromNested(Routine&& nested);

private:
    Kind _kind = Kind::None;
    double _seconds = 0;
    std::shared_ptr<Yieldable> _object;
    std::unique_ptr<Routine> _nested;
};

/// A routine body: a C++20 coroutine that yields wait instructions. It is an enumerator: MoveNext() runs the
/// body up to its next co_yield (or its end) and Current() tells what it waits for. The engine's scheduler
/// and the core library's coroutine manager both drive this one type. Move-only; destroying it destroys
/// the suspended body (its locals run their destructors).
class Routine {
public:
    struct promise_type {
        YieldValue current;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::suspend_always yield_value(std::nullptr_t) noexcept
        {
            current = YieldValue::None();
            return {};
        }
        std::suspend_always yield_value(WaitForSeconds wait)
        {
            current = YieldValue::FromSeconds(YieldValue::Kind::Seconds, wait.Seconds);
            return {};
        }
        std::suspend_always yield_value(WaitForSecondsRealtime wait)
        {
            current = YieldValue::FromSeconds(YieldValue::Kind::RealSeconds, wait.Seconds);
            return {};
        }
        std::suspend_always yield_value(WaitForEndOfFrame)
        {
            current = YieldValue::FromSeconds(YieldValue::Kind::EndOfFrame, 0);
            return {};
        }
        std::suspend_always yield_value(Routine&& nested)
        {
            current = YieldValue::FromNested(std::move(nested));
            return {};
        }
        template <class T>
            requires std::is_base_of_v<Yieldable, T>
        std::suspend_always yield_value(std::shared_ptr<T> object)
        {
            current = YieldValue::FromObject(std::move(object));
            return {};
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    /// Runs the body to its next yield. Returns false once the body has ended (and for an empty routine).
    /// An exception thrown by the body comes out of this call; the routine then counts as ended.
    bool MoveNext();
    /// The value of the last yield; None before the first MoveNext and after the end.
    YieldValue& Current();
    bool Done() const { return !_handle || _handle.done(); }
    bool Valid() const { return static_cast<bool>(_handle); }
    /// Identity of the body (stable across moves): two Routine objects never share one.
    const void* Identity() const { return _handle ? _handle.address() : nullptr; }

private:
    explicit Routine(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
    std::coroutine_handle<promise_type> _handle;
};

} // namespace Engine
