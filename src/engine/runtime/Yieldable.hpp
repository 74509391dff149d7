#pragma once

namespace Engine {

/// Root of everything a routine can wait on by pointer: custom wait conditions, asynchronous operations,
/// started routines and library-defined instructions. Routines receive these as std::shared_ptr<Yieldable>
/// and tell the kinds apart with dynamic_cast.
class Yieldable {
public:
    virtual ~Yieldable() = default;
};

/// A wait condition polled once per frame: a routine that yields it resumes in the first frame in which
/// KeepWaiting() answers false (or at once, when it already does when yielded).
class CustomYieldInstruction : public Yieldable {
public:
    virtual bool KeepWaiting() const = 0;
};

} // namespace Engine
