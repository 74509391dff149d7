#pragma once

#include "core/tasks/CancellationToken.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Quillhaven::QuillCore::QuillTasks::Detail {

/// What a source and its tokens share. Links to parent sources live here, so that a token alone keeps a
/// linked source listening to its parents.
class CancellationState : public std::enable_shared_from_this<CancellationState> {
public:
    ~CancellationState();

    bool IsCancelled() const { return _cancelled; }
    /// Returns 0 when the callback ran at once (already cancelled).
    std::uint64_t Add(std::function<void()> callback);
    bool Remove(std::uint64_t id);
    void Cancel();
    void AddLink(CancellationTokenRegistration link) { _links.push_back(std::move(link)); }

private:
    bool _cancelled = false;
    std::uint64_t _nextId = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> _callbacks;
    std::vector<CancellationTokenRegistration> _links;
};

} // namespace Quillhaven::QuillCore::QuillTasks::Detail
