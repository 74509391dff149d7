#pragma once

#include "engine/runtime/Easing.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/runtime/Yieldable.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace Engine {

/// A running interpolation that drives a setter. A routine can wait for it (co_yield the shared_ptr): the
/// wait ends when the tween completes or is killed.
///
/// Timing: a tween made in frame F advances by the game delta (real delta with SetUpdate(true)) of every
/// frame after F, first through its delay, then through its duration; in the frame where the elapsed time
/// reaches the duration (1e-7 s tolerance) it sets exactly the end value, runs OnUpdate, then OnComplete.
/// Tweens run after the components' Update and before the routines of a frame.
class Tween final : public CustomYieldInstruction {
public:
    using Apply = std::function<void(float easedProgress)>;

    Tween(Apply apply, double duration);

    Tween& SetEase(Ease ease);
    Tween& SetDelay(double seconds);
    /// true: advance by real time, unaffected by the time scale (and by a paused game).
    Tween& SetUpdate(bool independentOfTimeScale);
    /// Kills the tween (without completing it) as soon as the object's destroy has been requested.
    Tween& SetLink(std::weak_ptr<Object> object);
    Tween& OnUpdate(std::function<void()> handler);
    Tween& OnComplete(std::function<void()> handler);

    /// Stops the tween where it is; with complete = true it behaves as Complete().
    void Kill(bool complete = false);
    /// Jumps to the end value and runs OnUpdate and OnComplete, as if the duration had elapsed.
    void Complete();

    bool IsActive() const { return _active; }
    bool IsComplete() const { return _complete; }
    double Duration() const { return _duration; }
    double Elapsed() const { return _elapsed; }
    bool KeepWaiting() const override { return _active; }

private:
    friend class TweenManager;
    void Advance(double gameDelta, double realDelta);
    bool LinkGone() const;
    void Finish();

    Apply _apply;
    double _duration;
    double _delay = 0;
    double _elapsed = 0;
    double _delayElapsed = 0;
    Ease _ease = DefaultEase;
    bool _unscaled = false;
    bool _active = true;
    bool _complete = false;
    bool _hasLink = false;
    std::weak_ptr<Object> _link;
    std::int64_t _createdFrame = 0;
    std::function<void()> _onUpdate;
    std::function<void()> _onComplete;
};

using TweenHandle = std::shared_ptr<Tween>;

} // namespace Engine
