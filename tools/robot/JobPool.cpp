/*
 * Runs queued jobs on a fixed number of threads until the queue is empty and no job is running.
 * Submit and the end of each job wake the workers, which then take a job or leave. _lock guards
 * the queue, the running count and the first error while threads run.
 */
#include "robot/JobPool.hpp"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace E2E {

JobPool::JobPool(int workers) : _workers(std::max(1, workers)) {}

void JobPool::Submit(Job job)
{
    {
        std::lock_guard guard(_lock);
        _queue.push_back(std::move(job));
    }
    _changed.notify_all();
}

void JobPool::Worker()
{
    for (;;) {
        Job job;
        {
            std::unique_lock guard(_lock);
            _changed.wait(guard, [this] { return !_queue.empty() || _running == 0; });
            if (_queue.empty()) {
                return;  // nothing queued and nothing running that could queue more
            }
            job = std::move(_queue.front());
            _queue.pop_front();
            ++_running;
        }
        try {
            if (job.work) {
                job.work();
            }
            if (job.then) {
                // _lock is not held here, so a follow-up can call Submit.
                std::lock_guard followUp(_followUps);
                job.then();
            }
        } catch (...) {
            std::lock_guard guard(_lock);
            if (!_error) {
                _error = std::current_exception();
            }
        }
        {
            // Counted down only after the follow-up, which may still submit jobs; earlier, idle
            // workers could leave too soon.
            std::lock_guard guard(_lock);
            --_running;
        }
        _changed.notify_all();
    }
}

void JobPool::RunUntilDone()
{
    std::vector<std::thread> threads;
    for (int i = 0; i < _workers; ++i) {
        threads.emplace_back([this] { Worker(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (_error) {
        std::rethrow_exception(std::exchange(_error, nullptr));
    }
}

} // namespace E2E
