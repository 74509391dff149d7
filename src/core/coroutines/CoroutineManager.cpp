/*
 * Keeps the started coroutines in a list and steps them from the time provider's OnUpdate.
 * Starting one checks the inputs, wraps the routine in a processor and inserts an entry; each
 * frame HandleFrame walks the entries, and UpdateEntry runs one step and routes its error.
 * Stopping only sets a processor's state and leaves removal to the walk, so code inside a
 * coroutine may start or stop others while the walk is under way. A time provider must be set
 * before the first start.
 */
#include "core/coroutines/CoroutineManager.hpp"

#include "core/coroutines/CoroutineExceptions.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace Quillhaven::QuillCore::CoroutineSystem {

CoroutineManager::~CoroutineManager()
{
    // The provider may outlive the manager, and its handler captures this, so it has to be removed
    // here.
    TimeProvider(nullptr);
}

void CoroutineManager::TimeProvider(std::shared_ptr<ITimeProvider> timeProvider)
{
    // Detaches from the old provider before the pointer is replaced; otherwise both would drive
    // HandleFrame. Processors already created keep the provider they were built with.
    if (_timeProvider) {
        _timeProvider->OnUpdate().Remove(_frameHandler);
        _frameHandler = 0;
    }
    _timeProvider = std::move(timeProvider);
    if (_timeProvider) {
        _frameHandler = _timeProvider->OnUpdate().Add([this] { HandleFrame(); });
    }
}

CoroutineManager::Entry CoroutineManager::MakeEntry(CoroutineTarget target, RoutinePtr enumerator, ErrorHandler handlerError)
{
    if (!_timeProvider) {
        Raise(NullReferenceException("TimeProvider"));
    }
    if (!target.IsAlive()) {
        Raise(NullReferenceException("parameter 'target'"));
    }
    // Passed by copy because the entry keeps the routine too, for the duplicate check in
    // CreateProcessor.
    ProcessorPtr processor = CreateProcessor(enumerator);
    return Entry{std::move(target), std::move(handlerError), std::move(enumerator), std::move(processor)};
}

CoroutineManager::ProcessorPtr CoroutineManager::StartCoroutine(CoroutineTarget target, RoutinePtr enumerator,
                                                                ErrorHandler handlerError, bool forcePutFirst)
{
    Entry entry = MakeEntry(std::move(target), std::move(enumerator), std::move(handlerError));
    // Copied out before the entry is moved into the list.
    ProcessorPtr processor = entry.CoroutineProcessor;
    if (forcePutFirst) {
        _coroutines.push_front(std::move(entry));
    } else {
        _coroutines.push_back(std::move(entry));
    }
    return processor;
}

CoroutineManager::ProcessorPtr CoroutineManager::StartCoroutineBefore(CoroutineTarget target, RoutinePtr enumerator,
                                                                      const std::shared_ptr<ICoroutineProcessor>& before,
                                                                      ErrorHandler handlerError)
{
    Entry entry = MakeEntry(std::move(target), std::move(enumerator), std::move(handlerError));
    // A null before matches nothing and ends in the error below, with the list unchanged.
    auto position = std::find_if(_coroutines.begin(), _coroutines.end(), [&](const Entry& existing) {
        return before && static_cast<const ICoroutineProcessor*>(existing.CoroutineProcessor.get()) == before.get();
    });
    if (position == _coroutines.end()) {
        Raise(ArgumentException("There's no such element in coroutines list", "before"));
    }
    ProcessorPtr processor = entry.CoroutineProcessor;
    // During a tick the position decides when the first step comes. With A and B listed, C put
    // before B by A runs in this tick, since the walk goes from A to C; put there by B, it waits
    // for the next.
    _coroutines.insert(position, std::move(entry));
    return processor;
}

CoroutineManager::ProcessorPtr CoroutineManager::CreateProcessor(RoutinePtr enumerator)
{
    if (!enumerator || !enumerator->Valid()) {
        Raise(NullReferenceException("parameter 'enumerator'"));
    }
    // Only listed coroutines are compared. A finished one still counts as a duplicate until the
    // walk has erased its entry.
    for (const Entry& entry : _coroutines) {
        if (entry.Enumerator->Identity() == enumerator->Identity()) {
            Raise(DuplicateEnumeratorException(enumerator));
        }
    }
    return std::make_shared<EnumeratorCoroutineProcessor>(_timeProvider, std::move(enumerator));
}

void CoroutineManager::StartProcessorImmediate(CoroutineTarget target, const std::shared_ptr<ICoroutineProcessor>& processor,
                                               ErrorHandler handlerError)
{
    if (!processor) {
        Raise(NullReferenceException("parameter 'processor'"));
    }
    try {
        std::size_t updates = 0;
        while (!processor->IsCompleted()) {
            // With a limit of 2, two updates run; the third pass finds 2 == 2, leaves the counter
            // at 3 and reports updates - 1, which is 2. This error is raised inside the try, so it
            // reaches handlerError as well.
            if (updates++ == _settings.maxImmediateUpdates) {
                Raise(InvalidOperationException(
                    fmt::format("Processor did not complete within {0} updates; it waits for later frames", updates - 1)));
            }
            processor->Update();
        }
    } catch (...) {
        if (!handlerError) {
            throw;
        }
        handlerError(target.Target(), ToException(std::current_exception()));
    }
}

void CoroutineManager::StopAllCoroutinesForTarget(const CoroutineTarget& target)
{
    // Only a freed or empty target is refused; an engine object that is destroyed but still held
    // in memory can be used to stop its coroutines.
    if (!target.Target()) {
        Raise(NullReferenceException("parameter 'target'"));
    }
    for (Entry& entry : _coroutines) {
        if (entry.target.IsSameObject(target)) {
            entry.CoroutineProcessor->State(CoroutineState::Stopped);
        }
    }
}

void CoroutineManager::StopAllCoroutines()
{
    for (Entry& entry : _coroutines) {
        entry.CoroutineProcessor->State(CoroutineState::Stopped);
    }
}

void CoroutineManager::Dispose()
{
    // From here on MakeEntry refuses new coroutines, including any that handlers try to start
    // while the stops below run.
    TimeProvider(nullptr);
    _onError.Clear();
    StopAllCoroutines();
}

// Only this walk removes nodes, and a std::list keeps the other nodes in place while coroutines start new
// ones, so the iterator stays valid across every step.
void CoroutineManager::HandleFrame()
{
    // A nested tick could erase the node on which the outer walk's iterator stands.
    if (_inTick) {
        return;
    }
    _inTick = true;
    // Resets the flag when an error leaves the walk too; otherwise every later tick would return
    // at once.
    struct TickGuard {
        bool& flag;
        ~TickGuard() { flag = false; }
    } guard{_inTick};

    auto it = _coroutines.begin();
    while (it != _coroutines.end()) {
        // Drops entries stopped since the last walk without giving them another step.
        if (it->CoroutineProcessor->IsCompleted()) {
            it = _coroutines.erase(it);
            continue;
        }
        if (it->IsAlive()) {
            UpdateEntry(*it);
        } else {
            // The check below then erases the entry in this same pass.
            it->CoroutineProcessor->State(CoroutineState::Stopped);
        }
        if (it->CoroutineProcessor->IsCompleted()) {
            it = _coroutines.erase(it);
        } else {
            ++it;
        }
    }
}

void CoroutineManager::UpdateEntry(Entry& entry)
{
    const ProcessorPtr processor = entry.CoroutineProcessor;
    try {
        processor->Update();
    } catch (...) {
        const std::exception_ptr raised = std::current_exception();
        const ExceptionPtr error = ToException(raised);
        // Stopped before the error handlers are called, so if the error leaves the tick, the next
        // walk erases this entry at its first check.
        processor->State(CoroutineState::Stopped);
        processor->Exception(error);
        if (entry.HandlerError) {
            entry.HandlerError(entry.target.Target(), error);
        } else if (_onError.HasHandlers()) {
            _onError.Raise(entry.target.Target(), error);
        } else {
            // Rethrows the original exception, not the converted one; entries after this one get
            // no step in this tick.
            std::rethrow_exception(raised);
        }
    }
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
