/*
 * Runs an inactivity countdown driven by an outside tick. Start stamps the clock and subscribes to
 * the tick; every check measures the time since that stamp, and UpdateTime moves the stamp
 * forward. When the timeout is reached the module stops itself, sets its flag and raises the
 * event, so another countdown needs a new Start.
 */
#include "core/network/TimeoutModule.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <cmath>
#include <limits>

namespace Quillhaven::QuillCore::Network {

TimeoutModuleBase::TimeoutModuleBase(std::shared_ptr<ITickProvider> tickProvider,
                                     std::shared_ptr<IDateProvider> timeProvider)
    : _tickProvider(std::move(tickProvider)), _timeProvider(std::move(timeProvider))
{
    if (!_tickProvider) {
        Raise(ArgumentNullException("tickProvider"));
    }
    if (!_timeProvider) {
        Raise(ArgumentNullException("timeProvider"));
    }
    _onTimeout.Add([](const void*) {});
}

bool TimeoutModuleBase::TimeoutReached()
{
    if (_active) {
        HandleTick();
    }
    return _timeoutRiched;
}

void TimeoutModuleBase::Start()
{
    if (_active) {
        Raise(InvalidOperationException("TimeoutModule double start attempt"));
    }
    // The active flag and the stamp are set before StartInternal, so an override may already call
    // UpdateTime, which raises on a passive module.
    _active = true;
    _timeoutRiched = false;
    _lastDateTime = _timeProvider->GetCurrentTime();
    StartInternal();
    _tickSubscription = _tickProvider->OnTick().Subscribe([this](const void*) { HandleTick(); });
}

void TimeoutModuleBase::Stop()
{
    if (!_active) {
        return;
    }
    _active = false;
    _tickSubscription.Reset();
    StopInternal();
}

void TimeoutModuleBase::Reset()
{
    if (_active) {
        Stop();
    }
    _timeoutRiched = false;
}

void TimeoutModuleBase::UpdateTime()
{
    if (!_active) {
        Raise(InvalidOperationException("Try to update TimeoutModule in passive state"));
    }
    _lastDateTime = _timeProvider->GetCurrentTime();
}

void TimeoutModuleBase::HandleTick()
{
    const double elapsed = (_timeProvider->GetCurrentTime() - _lastDateTime).TotalMilliseconds();
    // Truncated to whole milliseconds; a clock that went backwards counts as no time at all.
    const auto elapsedMilliseconds = elapsed <= 0 ? 0u
        : elapsed >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
            ? std::numeric_limits<std::uint32_t>::max()
            : static_cast<std::uint32_t>(elapsed);
    // With a timeout of 1000, 999.9 ms truncates to 999 and keeps waiting. A timeout of 0 ends at
    // the first check.
    if (elapsedMilliseconds < _timeout) {
        return;
    }
    // Stopping before raising lets a handler call Start again without the double start error.
    Stop();
    _timeoutRiched = true;
    _onTimeout.Raise(dynamic_cast<const void*>(this));
}

} // namespace Quillhaven::QuillCore::Network
