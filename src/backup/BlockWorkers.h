#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Threads that do the work of single blocks while the calling thread reads, writes and keeps the
// order. Work is handed out first come, first served; each piece runs on one thread, which passes
// its own number so that it can use state of its own (an encoder, say). The calling thread is one of
// them: while it waits it does queued work itself (as number count()), so with one thread in all
// there are no workers and the caller does everything in order, and on a busy machine that is slow
// to schedule the workers the caller, awake anyway, is not left idle.
class BlockWorkers {
public:
    using Work = std::function<void(int worker)>;

    // A handed-out piece of work, to wait for. An empty ticket counts as done.
    class Ticket {
    private:
        friend class BlockWorkers;
        struct Shared;
        std::shared_ptr<Shared> m_shared;
    };

    // `threads` in all, the caller included: threads - 1 workers (none for one or fewer).
    explicit BlockWorkers(int threads);
    // Waits for the work already handed out; nothing is cut off half done.
    ~BlockWorkers();
    BlockWorkers(const BlockWorkers&) = delete;
    BlockWorkers& operator=(const BlockWorkers&) = delete;

    int count() const { return int(m_threads.size()); } // the workers
    // How many states the work needs: one per worker and one for the caller.
    int states() const { return count() + 1; }
    Ticket submit(Work work);
    void wait(const Ticket& ticket);

    // The threads for `requested` (0: one per core the system reports), at least one.
    static int threadsFor(int requested);

private:
    void loop(int worker);

    std::mutex m_mutex;
    std::condition_variable m_wake; // work to do, or time to stop
    std::condition_variable m_finished; // some work is done
    std::deque<std::pair<Work, std::shared_ptr<Ticket::Shared>>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
