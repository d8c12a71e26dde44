// One pool of worker threads for the whole process, so that the stages that
// spread their work (the PNG writer's compression, a banded decode) share
// the processors instead of each starting threads of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pixels {

// The processors this process may run on (at least 1). The affinity mask,
// unlike the machine's count, honours taskset and container limits.
unsigned AffinityProcessorCount();

class CThreadPool {
public:
    // The process's pool: AffinityProcessorCount() threads, started on the
    // first Post.
    static CThreadPool& Process();

    explicit CThreadPool(unsigned nThreads);
    ~CThreadPool();
    CThreadPool(const CThreadPool&) = delete;
    CThreadPool& operator=(const CThreadPool&) = delete;

    // Queues a task for the next free thread. False when the pool has no
    // thread and none can be started: the caller then does the work itself.
    // A task must not wait for another queued task, which may never start
    // while every thread waits; work that needs help posts helpers that
    // finish on their own, and the poster does what no helper took.
    bool Post(std::function<void()> task);

    // The threads the pool runs (or will run once started).
    unsigned Size() const { return m_nThreads; }

private:
    void Run();

    const unsigned m_nThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::size_t m_nIdle = 0; // threads waiting for a task
    bool m_bStopping = false;
};

} // namespace pixels
