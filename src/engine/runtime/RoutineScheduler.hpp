#pragma once

#include "engine/runtime/Coroutine.hpp"
#include "engine/runtime/Routine.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class Object;

/// Runs routines across frames. When a routine resumes, measured from the frame F in which it yielded:
/// - nullptr: in frame F + 1.
/// - WaitForSeconds(s) / WaitForSecondsRealtime(s): in the first frame after F in which the sum of the game
///   (or real) deltas of the frames after F reaches s. Sums are kept in double and compared with a 1e-7 s
///   tolerance, so a 1 s wait at a fixed 1/60 s step always resumes in frame F + 60; s <= 0 resumes in F + 1.
/// - WaitForEndOfFrame: in the end-of-frame phase of F (or of F + 1 when yielded after that phase).
/// - a custom wait condition, an asynchronous operation, a started Coroutine (tweens are custom wait
///   conditions): at once when it is already satisfied; otherwise in the routine phase of the first frame in
///   which it is found satisfied (polled once per frame).
/// - a nested Routine: it starts at once; the outer routine resumes as soon as it ends, in the same step.
/// The routine phase comes after the components' Update and the tweens in a frame, so a routine waiting on a
/// tween resumes in the frame the tween completes.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the first step at once, up to the first wait. The owner (may be empty) is held weakly; once it is
    /// gone or its destroy has been requested, the routine takes no further step.
    std::shared_ptr<Coroutine> Start(Routine routine, std::weak_ptr<Object> owner, bool hasOwner);
    void Stop(const std::shared_ptr<Coroutine>& coroutine);
    void StopAllOwnedBy(const Object* owner);
    void StopAll();

    /// Called by the frame loop when frame number `frame` begins (before anything of the frame runs).
    void BeginFrame(std::int64_t frame);
    /// The routine phase of the current frame, with its game and real deltas.
    void Update(double deltaTime, double realDeltaTime);
    void RunEndOfFrame();
    std::size_t Count() const { return _running.size(); }

private:
    void Advance(Coroutine& coroutine);
    bool OwnerGone(const Coroutine& coroutine) const;
    void Finish(Coroutine& coroutine);
    void Compact();

    std::vector<std::shared_ptr<Coroutine>> _running;
    std::int64_t _frame = 0;
    bool _inEndOfFrame = false;
    int _executing = 0;
};

} // namespace Engine
