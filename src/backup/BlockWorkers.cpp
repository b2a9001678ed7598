/*
 * Runs queued pieces of work on a pool of worker threads plus the calling thread. submit appends a
 * function with a fresh shared done flag. Workers in loop, and the caller inside wait, take items
 * from the front of the queue, run them outside the lock, set the flag under the mutex and signal
 * m_finished. The destructor sets m_stopping, wakes every worker and joins them. loop returns only
 * once the queue is empty, so queued work still runs.
 */
#include "backup/BlockWorkers.h"

#include <algorithm>

struct BlockWorkers::Ticket::Shared {
    bool done = false; // guarded by the workers' mutex
};

BlockWorkers::BlockWorkers(int threads)
{
    // Example: threads 4 gives 3 workers numbered 0 to 2, and the caller runs work as number
    // count() = 3, which is why states() is count() + 1.
    const int n = std::max(0, threads - 1);
    m_threads.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_threads.emplace_back([this, i] { loop(i); });
}

BlockWorkers::~BlockWorkers()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

int BlockWorkers::threadsFor(int requested)
{
    if (requested > 0)
        return requested;
    return std::max(1, int(std::thread::hardware_concurrency()));
}

BlockWorkers::Ticket BlockWorkers::submit(Work work)
{
    Ticket ticket;
    ticket.m_shared = std::make_shared<Ticket::Shared>();
    {
        std::lock_guard lock(m_mutex);
        m_queue.emplace_back(std::move(work), ticket.m_shared);
    }
    m_wake.notify_one();
    return ticket;
}

void BlockWorkers::wait(const Ticket& ticket)
{
    if (!ticket.m_shared)
        return;
    std::unique_lock lock(m_mutex);
    while (!ticket.m_shared->done) {
        // With nothing left to take, the awaited item is running on a worker, whose notify on
        // m_finished wakes this wait.
        if (m_queue.empty()) {
            m_finished.wait(lock);
            continue;
        }
        auto next = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        next.first(count());
        lock.lock();
        next.second->done = true;
        m_finished.notify_all();
    }
}

void BlockWorkers::loop(int worker)
{
    for (;;) {
        std::pair<Work, std::shared_ptr<Ticket::Shared>> next;
        {
            std::unique_lock lock(m_mutex);
            // Work already handed out is finished even when stopping: its owner may be waiting.
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        next.first(worker);
        {
            std::lock_guard lock(m_mutex);
            next.second->done = true;
        }
        m_finished.notify_all();
    }
}
