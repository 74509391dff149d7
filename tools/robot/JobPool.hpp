#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace E2E {

/// Runs jobs on a few worker threads until none is left. A job's work runs in parallel with others; its
/// follow-up (`then`) runs one at a time, so follow-ups may share state without locks of their own, and may
/// submit more jobs.
class JobPool {
public:
    struct Job {
        std::function<void()> work;
        std::function<void()> then;
    };

    explicit JobPool(int workers);
    void Submit(Job job);
    /// Returns once every job submitted, and every job their follow-ups submitted, is done; rethrows the first
    /// exception a job let out (the other jobs still ran).
    void RunUntilDone();

private:
    void Worker();

    int _workers;
    std::mutex _lock;
    std::mutex _followUps;
    std::condition_variable _changed;
    std::deque<Job> _queue;
    int _running = 0;
    std::exception_ptr _error;
};

} // namespace E2E
