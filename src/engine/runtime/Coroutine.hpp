#pragma once

#include "engine/runtime/Routine.hpp"
#include "engine/runtime/Yieldable.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class Object;

/// A started routine. Another routine can wait for it by yielding the shared_ptr; it resumes once this one
/// has ended or been stopped.
class Coroutine final : public Yieldable {
public:
    bool IsDone() const { return _done; }

private:
    friend class RoutineScheduler;
    enum class Wait { Frame, Seconds, RealSeconds, EndOfFrame, Object };

    std::weak_ptr<Object> _owner;
    bool _hasOwner = false;
    std::vector<Routine> _stack;  // outermost first; the back is the body that runs
    Wait _wait = Wait::Frame;
    double _remaining = 0;
    std::shared_ptr<Yieldable> _object;
    std::int64_t _yieldFrame = 0;
    bool _done = false;
};

} // namespace Engine
