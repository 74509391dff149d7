#pragma once

#include "core/utils/DateTime.hpp"
#include "engine/runtime/Event.hpp"

#include <cstdint>
#include <memory>

namespace Quillhaven::QuillCore::Network {

/// A tick source; handlers take the sender.
class ITickProvider {
public:
    virtual ~ITickProvider() = default;
    virtual Engine::Event<const void*>& OnTick() = 0;
};

class IDateProvider {
public:
    virtual ~IDateProvider() = default;
    virtual Utils::DateTime GetCurrentTime() = 0;
};

class ITimeoutModule {
public:
    virtual ~ITimeoutModule() = default;
    virtual Engine::Event<const void*>& OnTimeout() = 0;
    /// Milliseconds.
    virtual std::uint32_t Timeout() const = 0;
    virtual void Timeout(std::uint32_t milliseconds) = 0;
    /// While active, checks the clock first, so reading it can end the countdown and raise OnTimeout.
    virtual bool TimeoutReached() = 0;
    virtual bool Active() const = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;
};

/// Watches for inactivity: once started, every tick compares the time since the last start or refresh with
/// Timeout; when it is reached the module stops, remembers it and raises OnTimeout. Single-threaded.
class TimeoutModuleBase : public ITimeoutModule {
public:
    TimeoutModuleBase(const TimeoutModuleBase&) = delete;
    TimeoutModuleBase& operator=(const TimeoutModuleBase&) = delete;

    Engine::Event<const void*>& OnTimeout() override { return _onTimeout; }
    std::uint32_t Timeout() const override { return _timeout; }
    void Timeout(std::uint32_t milliseconds) override { _timeout = milliseconds; }
    bool TimeoutReached() override;
    bool Active() const override { return _active; }
    /// Starting an active module raises an invalid-operation error "TimeoutModule double start attempt".
    void Start() override;
    void Stop() override;
    void Reset() override;

protected:
    /// Missing sources raise argument-null errors "tickProvider" and "timeProvider".
    TimeoutModuleBase(std::shared_ptr<ITickProvider> tickProvider, std::shared_ptr<IDateProvider> timeProvider);

    virtual void StartInternal() {}
    virtual void StopInternal() {}
    /// Restarts the countdown; a passive module raises an invalid-operation error
    /// "Try to update TimeoutModule in passive state".
    void UpdateTime();

private:
    void HandleTick();

    std::uint32_t _timeout = 0;
    bool _active = false;
    bool _timeoutRiched = false;
    Utils::DateTime _lastDateTime;
    std::shared_ptr<ITickProvider> _tickProvider;
    std::shared_ptr<IDateProvider> _timeProvider;
    Engine::Event<const void*> _onTimeout;
    // Held only while active; a module going away leaves the tick on its own.
    Engine::Subscription _tickSubscription;
};

class TimeoutModule : public TimeoutModuleBase {
public:
    TimeoutModule(std::shared_ptr<ITickProvider> tickProvider, std::shared_ptr<IDateProvider> timeProvider)
        : TimeoutModuleBase(std::move(tickProvider), std::move(timeProvider))
    {
    }
};

} // namespace Quillhaven::QuillCore::Network
