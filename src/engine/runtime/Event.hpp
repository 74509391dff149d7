#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine {

/// Identifies one subscription of an Event; 0 never names a handler.
using HandlerId = std::uint64_t;

namespace Detail {

/// What a Subscription needs of an event: removal by id, reachable after the subscriber forgot the type.
class EventCoreBase {
public:
    virtual ~EventCoreBase() = default;
    virtual bool Remove(HandlerId id) = 0;
};

} // namespace Detail

/// A move-only handle to one handler of an Event: destroying or resetting it removes the handler. It refers
/// to the event weakly, so it may outlive the event (it then removes nothing). Components keep their
/// subscriptions as members, so they can never be called after they are gone.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<Detail::EventCoreBase> event, HandlerId id) : _event(std::move(event)), _id(id) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : _event(std::move(other._event)), _id(std::exchange(other._id, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            Reset();
            _event = std::move(other._event);
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    ~Subscription() { Reset(); }

    /// Removes the handler (when the event still exists) and empties the handle.
    void Reset()
    {
        if (_id != 0) {
            if (auto event = _event.lock()) {
                event->Remove(_id);
            }
        }
        _event.reset();
        _id = 0;
    }
    /// Holds a handler of an event that still exists.
    bool Active() const { return _id != 0 && !_event.expired(); }
    HandlerId Id() const { return _id; }

private:
    std::weak_ptr<Detail::EventCoreBase> _event;
    HandlerId _id = 0;
};

/// Subscriptions kept together and removed together (a screen's button handlers, say).
class SubscriptionSet {
public:
    void Add(Subscription subscription) { _subscriptions.push_back(std::move(subscription)); }
    SubscriptionSet& operator+=(Subscription subscription)
    {
        Add(std::move(subscription));
        return *this;
    }
    void Clear() { _subscriptions.clear(); }
    std::size_t Size() const { return _subscriptions.size(); }

private:
    std::vector<Subscription> _subscriptions;
};

/// An ordered list of handlers run synchronously by Raise. Our own code subscribes with Subscribe and keeps
/// the handle; Add / Remove by id stay for callers that manage ids themselves.
///
/// Raise works on a snapshot of the list, so handlers may add or remove handlers (even themselves) while it
/// runs; a handler removed during a raise is still called in that raise, as with multicast delegates.
/// Adding, removing and taking the snapshot are guarded by a lock, so handlers may be added or removed from
/// any thread; the handlers themselves run on the thread that raises.
///
/// Copying an event copies its handler list (subscriptions stay with the original); moving it moves the
/// list and its subscriptions.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event& other) { _core->entries = other._core->Snapshot(); }
    Event& operator=(const Event& other)
    {
        if (this != &other) {
            auto entries = other._core->Snapshot();
            std::lock_guard<std::mutex> lock(_core->mutex);
            _core->entries = std::move(entries);
        }
        return *this;
    }
    Event(Event&& other) noexcept : _core(std::exchange(other._core, std::make_shared<Core>())) {}
    Event& operator=(Event&& other) noexcept
    {
        if (this != &other) {
            _core = std::exchange(other._core, std::make_shared<Core>());
        }
        return *this;
    }

    /// Adds a handler; the returned handle removes it when destroyed. An empty handler gives an empty handle.
    Subscription Subscribe(Handler handler)
    {
        HandlerId id = Add(std::move(handler));
        if (id == 0) {
            return {};
        }
        return Subscription(std::weak_ptr<Detail::EventCoreBase>(_core), id);
    }

    /// Adds a handler and returns its id (0 for an empty handler, which is not added).
    HandlerId Add(Handler handler)
    {
        if (!handler) {
            return 0;
        }
        std::lock_guard<std::mutex> lock(_core->mutex);
        HandlerId id = ++_core->nextId;
        _core->entries.push_back(std::make_shared<Entry>(Entry{id, std::move(handler)}));
        return id;
    }

    /// Removes the subscription; unknown ids and 0 are ignored. Returns whether something was removed.
    bool Remove(HandlerId id) { return _core->Remove(id); }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(_core->mutex);
        _core->entries.clear();
    }
    bool HasHandlers() const { return Count() != 0; }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(_core->mutex);
        return _core->entries.size();
    }

    void Raise(Args... args) const
    {
        auto snapshot = _core->Snapshot();
        for (const auto& entry : snapshot) {
            entry->handler(args...);
        }
    }

private:
    struct Entry {
        HandlerId id;
        Handler handler;
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;

    struct Core final : Detail::EventCoreBase {
        bool Remove(HandlerId id) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e->id == id; });
            if (it == entries.end()) {
                return false;
            }
            entries.erase(it);
            return true;
        }
        Entries Snapshot() const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return entries;
        }

        mutable std::mutex mutex;
        Entries entries;
        HandlerId nextId = 0;
    };

    std::shared_ptr<Core> _core = std::make_shared<Core>();
};

} // namespace Engine
