/*
 * Owns suspended coroutine bodies and carries what they yield. MoveNext clears the promise's
 * current value and resumes the body, whose next co_yield fills it for the caller to read through
 * Current. A nested routine travels inside that value until TakeNested moves it out.
 */
#include "engine/runtime/Routine.hpp"

namespace Engine {

// Defined here because destroying the unique_ptr needs Routine to be a complete type.
YieldValue::~YieldValue() = default;

Routine YieldValue::TakeNested()
{
    Routine result;
    if (_nested) {
        result = std::move(*_nested);
        _nested.reset();
    }
    _kind = Kind::None;
    return result;
}

YieldValue YieldValue::FromSeconds(Kind kind, double seconds)
{
    YieldValue value;
    value._kind = kind;
    value._seconds = seconds;
    return value;
}

YieldValue YieldValue::FromObject(std::shared_ptr<Yieldable> object)
{
    YieldValue value;
    if (object) {
        value._kind = Kind::Object;
        value._object = std::move(object);
    }
    return value;
}

YieldValue YieldValue::FromNested(Routine&& nested)
{
    YieldValue value;
    if (nested.Valid()) {
        value._kind = Kind::Nested;
        value._nested = std::make_unique<Routine>(std::move(nested));
    }
    return value;
}

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other) {
        if (_handle) {
            _handle.destroy();
        }
        _handle = std::exchange(other._handle, {});
    }
    return *this;
}

Routine::~Routine()
{
    if (_handle) {
        _handle.destroy();
    }
}

bool Routine::MoveNext()
{
    if (!_handle || _handle.done()) {
        return false;
    }
    // Cleared first, so a body that ends without yielding again leaves None and not its previous
    // wait.
    _handle.promise().current = YieldValue::None();
    _handle.resume();
    if (_handle.promise().error) {
        // Taken out of the promise so it is raised once; the next call finds the body done.
        std::exception_ptr error = std::exchange(_handle.promise().error, nullptr);
        std::rethrow_exception(error);
    }
    return !_handle.done();
}

YieldValue& Routine::Current()
{
    static thread_local YieldValue empty;
    if (!_handle) {
        empty = YieldValue::None();
        return empty;
    }
    return _handle.promise().current;
}

} // namespace Engine
