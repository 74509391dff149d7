/*
 * Keeps the average of several progress sources up to date. A change in one source makes the
 * tracker read them all again, so the event arguments are ignored and no per-source values are
 * kept.
 */
#include "core/tasks/CompositeProgressTracker.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quillhaven::QuillCore::QuillTasks {
namespace {

// Equal within a relative tolerance of 1e-6, with a floor of a few smallest floats so that values next
// to zero compare as equal too.
bool Approximately(float a, float b)
{
    // Two zeros give a scale of 0, and without the floor the strict comparison would call them
    // different.
    const float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::denorm_min() * 8.0f);
}

} // namespace

CompositeProgressTracker::CompositeProgressTracker(std::vector<std::shared_ptr<IProgressSource<float>>> trackersCollection)
    : _trackersCollection(std::move(trackersCollection))
{
    for (const auto& tracker : _trackersCollection) {
        if (!tracker) {
            Raise(ArgumentNullException("trackersCollection", "One of progress sources is null"));
        }
    }
    _count = static_cast<std::int32_t>(_trackersCollection.size());
    _onProgressChanged.Add([](IProgressSource<float>&, const ProgressChangedEventArgs<float>&) {});
    for (const auto& tracker : _trackersCollection) {
        _subscriptions.Add(tracker->OnProgressChanged().Subscribe(
            [this](IProgressSource<float>&, const ProgressChangedEventArgs<float>&) { UpdateProgress(); }));
    }
    // Picks up progress the sources had made before the tracker subscribed.
    UpdateProgress();
}

void CompositeProgressTracker::UpdateProgress()
{
    float progress = 1.0f;
    if (_count > 0) {
        float sum = 0.0f;
        for (const auto& tracker : _trackersCollection) {
            sum += tracker->Progress();
        }
        // Only the average is clamped: sources at 1.5 and 0 give 0.75, not 0.5.
        progress = std::clamp(sum / static_cast<float>(_count), 0.0f, 1.0f);
    }
    // Compares with the last stored value, so tiny steps add up until they exceed the tolerance.
    if (Approximately(progress, _progress)) {
        return;
    }
    // Stored before raising, so handlers that read Progress see the new value.
    _progress = progress;
    _onProgressChanged.Raise(*this, ProgressChangedEventArgs<float>(progress));
}

} // namespace Quillhaven::QuillCore::QuillTasks
