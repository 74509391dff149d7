/*
 * Moves a tween through its delay and duration and ends it. Advance and Complete both end through
 * Finish, which applies the end value and runs the handlers; a plain Kill or a lost link only
 * clears _active, so no handler runs. Once _active is false, Advance and Complete do nothing.
 */
#include "engine/runtime/Tween.hpp"

#include <algorithm>

namespace Engine {

namespace {
// Absorbs rounding in summed frame deltas, which could otherwise leave a tween just short of its
// end and cost it one more frame.
constexpr double kTimeTolerance = 1e-7;
}

Tween::Tween(Apply apply, double duration) : _apply(std::move(apply)), _duration(std::max(0.0, duration)) {}

Tween& Tween::SetEase(Ease ease)
{
    _ease = ease;
    return *this;
}

Tween& Tween::SetDelay(double seconds)
{
    _delay = std::max(0.0, seconds);
    return *this;
}

Tween& Tween::SetUpdate(bool independentOfTimeScale)
{
    _unscaled = independentOfTimeScale;
    return *this;
}

Tween& Tween::SetLink(std::weak_ptr<Object> object)
{
    _link = std::move(object);
    _hasLink = true;
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> handler)
{
    _onUpdate = std::move(handler);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> handler)
{
    _onComplete = std::move(handler);
    return *this;
}

bool Tween::LinkGone() const
{
    // An expired weak_ptr looks the same as one that was never set, so the flag tells an unlinked
    // tween from one whose object is gone.
    if (!_hasLink) {
        return false;
    }
    auto linked = _link.lock();
    return !linked || linked->IsDestroyRequested();
}

void Tween::Kill(bool complete)
{
    if (complete) {
        Complete();
        return;
    }
    _active = false;
}

void Tween::Complete()
{
    if (!_active) {
        return;
    }
    if (LinkGone()) {
        _active = false;
        return;
    }
    _elapsed = _duration;
    Finish();
}

void Tween::Finish()
{
    // Deactivate before the callbacks so that a handler starting a new tween on the same target, or waiting
    // routines polled later, see this one as over.
    if (_apply) {
        // Passes 1 directly instead of evaluating the ease, so the end value does not depend on
        // the curve.
        _apply(1.0f);
    }
    _active = false;
    _complete = true;
    if (_onUpdate) {
        _onUpdate();
    }
    if (_onComplete) {
        // Moved to a local so the handler's captures are released once it has run.
        auto onComplete = std::move(_onComplete);
        onComplete();
    }
}

void Tween::Advance(double gameDelta, double realDelta)
{
    if (!_active) {
        return;
    }
    if (LinkGone()) {
        _active = false;
        return;
    }
    double delta = _unscaled ? realDelta : gameDelta;
    if (_delayElapsed + kTimeTolerance < _delay) {
        double room = _delay - _delayElapsed;
        double used = std::min(room, delta);
        _delayElapsed += used;
        // Time left over from the delay counts towards the duration: with delay 0.5, 0.45 already
        // waited and a delta of 0.1, 0.05 carries on.
        delta -= used;
        if (_delayElapsed + kTimeTolerance < _delay) {
            return;
        }
    }
    _elapsed += delta;
    // A zero duration finishes here and so does not reach the division below.
    if (_elapsed + kTimeTolerance >= _duration) {
        _elapsed = _duration;
        Finish();
        return;
    }
    if (_apply) {
        _apply(Evaluate(_ease, static_cast<float>(_elapsed / _duration)));
    }
    if (_onUpdate) {
        _onUpdate();
    }
}

} // namespace Engine
