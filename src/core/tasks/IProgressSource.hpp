#pragma once

#include "engine/runtime/Event.hpp"

namespace Quillhaven::QuillCore::QuillTasks {

template <class T>
struct ProgressChangedEventArgs {
    explicit ProgressChangedEventArgs(T value) : progress(value) {}
    const T progress;
};

/// Something whose progress can be watched.
template <class T>
class IProgressSource {
public:
    using ProgressChangedEvent = Engine::Event<IProgressSource<T>&, const ProgressChangedEventArgs<T>&>;

    virtual ~IProgressSource() = default;
    /// Raised with the source as sender and the new value.
    virtual ProgressChangedEvent& OnProgressChanged() = 0;
    virtual T Progress() const = 0;
};

template <class T>
class IProgressTracker : public IProgressSource<T> {
public:
    virtual void ReportProgress(T value) = 0;
};

} // namespace Quillhaven::QuillCore::QuillTasks
