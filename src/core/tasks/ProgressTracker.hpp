#pragma once

#include "core/tasks/IProgressSource.hpp"

#include <functional>

namespace Quillhaven::QuillCore::QuillTasks {

/// A progress value that its owner reports. Every report stores the value and raises OnProgressChanged;
/// the constructor's handler (when given) is its first subscriber and receives each reported value.
template <class T>
class ProgressTracker : public IProgressTracker<T> {
public:
    using ProgressChangedEvent = typename IProgressSource<T>::ProgressChangedEvent;

    explicit ProgressTracker(std::function<void(T)> handler) : ProgressTracker(T{}, std::move(handler)) {}
    ProgressTracker(T startValue, std::function<void(T)> handler) : _progress(startValue)
    {
        if (handler) {
            _onProgressChanged.Add([handler = std::move(handler)](IProgressSource<T>&, const ProgressChangedEventArgs<T>& args) {
                handler(args.progress);
            });
        }
    }

    ProgressChangedEvent& OnProgressChanged() override { return _onProgressChanged; }
    T Progress() const override { return _progress; }
    void ReportProgress(T value) override
    {
        _progress = value;
        _onProgressChanged.Raise(*this, ProgressChangedEventArgs<T>(value));
    }

private:
    T _progress;
    ProgressChangedEvent _onProgressChanged;
};

} // namespace Quillhaven::QuillCore::QuillTasks
