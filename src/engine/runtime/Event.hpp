#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

/// Identifies one subscription of an Event; 0 never names a handler.
using HandlerId = std::uint64_t;

/// An ordered list of handlers run synchronously by Raise. Handlers are removed by the id Add returned.
/// Raise works on a snapshot of the list, so handlers may add or remove handlers (even themselves) while it
/// runs; a handler removed during a raise is still called in that raise, as with multicast delegates.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    HandlerId Add(Handler handler)
    {
        if (!handler) {
            return 0;
        }
        HandlerId id = ++_nextId;
        _entries.push_back(std::make_shared<Entry>(Entry{id, std::move(handler)}));
        return id;
    }

    /// Removes the subscription; unknown ids and 0 are ignored. Returns whether something was removed.
    bool Remove(HandlerId id)
    {
        auto it = std::find_if(_entries.begin(), _entries.end(), [id](const auto& e) { return e->id == id; });
        if (it == _entries.end()) {
            return false;
        }
        _entries.erase(it);
        return true;
    }

    void Clear() { _entries.clear(); }
    bool HasHandlers() const { return !_entries.empty(); }
    std::size_t Count() const { return _entries.size(); }

    void Raise(Args... args) const
    {
        if (_entries.empty()) {
            return;
        }
        auto snapshot = _entries;
        for (const auto& entry : snapshot) {
            entry->handler(args...);
        }
    }

private:
    struct Entry {
        HandlerId id;
        Handler handler;
    };
    std::vector<std::shared_ptr<Entry>> _entries;
    HandlerId _nextId = 0;
};

} // namespace Engine
