/*
 * A target with nothing behind it is never alive and matches no other, so two empty targets are
 * not the same object.
 */
#include "core/coroutines/CoroutineTarget.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {

bool CoroutineTarget::IsAlive() const
{
    if (_reference.expired()) {
        return false;
    }
    return !_isAlive || _isAlive();
}

bool CoroutineTarget::IsSameObject(const CoroutineTarget& other) const
{
    const auto mine = Target();
    return mine && mine == other.Target();
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
