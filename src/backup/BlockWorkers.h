#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that do the work of single blocks while the calling thread reads, writes and keeps
// the order. Work is handed out first come, first served; each piece runs on one worker, which
// passes its own number so that it can use state of its own (an encoder, say). A caller that waits
// does queued work itself meanwhile, as one more worker (number count()): on a busy machine the
// workers may not be scheduled for a while, and the caller is awake anyway.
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

    explicit BlockWorkers(int count);
    // Waits for the work already handed out; nothing is cut off half done.
    ~BlockWorkers();
    BlockWorkers(const BlockWorkers&) = delete;
    BlockWorkers& operator=(const BlockWorkers&) = delete;

    int count() const { return int(m_threads.size()); }
    // How many states the work needs: one per worker and one for the waiting caller.
    int states() const { return count() + 1; }
    Ticket submit(Work work);
    void wait(const Ticket& ticket);

    // The number of workers for `requested` (0: one per core the system reports, at least one).
    static int countFor(int requested);

private:
    void loop(int worker);

    std::mutex m_mutex;
    std::condition_variable m_wake; // work to do, or time to stop
    std::condition_variable m_finished; // some work is done
    std::deque<std::pair<Work, std::shared_ptr<Ticket::Shared>>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
