#pragma once

#include "core/tasks/IProgressSource.hpp"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {

/// The average progress of several sources, clamped to [0, 1]; raises OnProgressChanged only when the
/// average really changes. With no sources the progress is 1 (nothing is left to do).
class CompositeProgressTracker : public IProgressSource<float> {
public:
    /// A missing source: argument-null error naming "trackersCollection".
    explicit CompositeProgressTracker(std::vector<std::shared_ptr<IProgressSource<float>>> trackersCollection);
    CompositeProgressTracker(const CompositeProgressTracker&) = delete;
    CompositeProgressTracker& operator=(const CompositeProgressTracker&) = delete;

    ProgressChangedEvent& OnProgressChanged() override { return _onProgressChanged; }
    float Progress() const override { return _progress; }

private:
    void UpdateProgress();

    std::vector<std::shared_ptr<IProgressSource<float>>> _trackersCollection;
    // Leave the sources' events with the tracker; the sources may outlive it.
    Engine::SubscriptionSet _subscriptions;
    std::int32_t _count = 0;
    float _progress = 0.0f;
    ProgressChangedEvent _onProgressChanged;
};

} // namespace Quillhaven::QuillCore::QuillTasks
