#include "platform/core/workpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// More threads than this gain nothing for loading a picture.
constexpr unsigned kMostThreads = 64;
constexpr std::size_t kStackBytes = 512 * 1024;

struct Job {
    std::size_t nTasks = 0;
    const std::function<void(std::size_t, std::size_t)>* pTask = nullptr;
    std::atomic<std::size_t> nextTask{0};
    std::atomic<std::size_t> nextSlot{0};
    std::size_t nDone = 0; // guarded by the pool's mutex
};

class CWorkPool {
public:
    CWorkPool() : m_pid(::getpid())
    {
        // Small stacks: the tasks need little, and a process whose address
        // space is limited should not lose it to threads that wait.
        pthread_attr_t attributes;
        const bool sized = ::pthread_attr_init(&attributes) == 0;
        if (sized)
            ::pthread_attr_setstacksize(&attributes, kStackBytes);
        const unsigned workers = std::min(ProcessorCount(), kMostThreads) - 1;
        for (unsigned i = 0; i < workers; ++i) {
            pthread_t thread;
            if (::pthread_create(&thread, sized ? &attributes : nullptr, &CWorkPool::Start, this) != 0)
                break; // fewer workers: the callers take the tasks left
            m_threads.push_back(thread);
        }
        if (sized)
            ::pthread_attr_destroy(&attributes);
    }

    ~CWorkPool()
    {
        if (Forked())
            return; // the threads are the parent's
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStopping = true;
        }
        m_wake.notify_all();
        for (const pthread_t thread : m_threads)
            ::pthread_join(thread, nullptr);
    }

    // A child forked from this process has none of the pool's threads, and
    // its locks are in whatever state the fork caught them: there the
    // caller runs every task itself and the pool is left alone.
    bool Forked() const { return ::getpid() != m_pid; }

    std::size_t Slots() const { return Forked() ? 1 : m_threads.size() + 1; }

    void Run(std::size_t nTasks, const std::function<void(std::size_t, std::size_t)>& task)
    {
        if (nTasks == 0)
            return;
        if (Forked()) {
            for (std::size_t index = 0; index < nTasks; ++index)
                task(index, 0);
            return;
        }
        auto job = std::make_shared<Job>();
        job->nTasks = nTasks;
        job->pTask = &task;
        if (nTasks > 1 && !m_threads.empty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(job);
        }
        m_wake.notify_all();
        const std::size_t done = TakeTasks(*job);
        std::unique_lock<std::mutex> lock(m_mutex);
        job->nDone += done;
        if (job->nDone < nTasks)
            m_finished.wait(lock, [&job] { return job->nDone == job->nTasks; });
        std::erase(m_jobs, job);
    }

private:
    // Runs tasks of the job until none is left; returns how many it ran.
    static std::size_t TakeTasks(Job& job)
    {
        const std::size_t slot = job.nextSlot.fetch_add(1);
        std::size_t done = 0;
        for (std::size_t index = job.nextTask.fetch_add(1); index < job.nTasks; index = job.nextTask.fetch_add(1)) {
            (*job.pTask)(index, slot);
            ++done;
        }
        return done;
    }

    static void* Start(void* pool)
    {
        static_cast<CWorkPool*>(pool)->Work();
        return nullptr;
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_bStopping || !m_jobs.empty(); });
            if (m_bStopping)
                return;
            // The oldest job with tasks left; a job whose tasks are all
            // taken leaves the queue.
            std::shared_ptr<Job> job = m_jobs.front();
            if (job->nextTask.load() >= job->nTasks) {
                m_jobs.pop_front();
                continue;
            }
            lock.unlock();
            const std::size_t done = TakeTasks(*job);
            lock.lock();
            job->nDone += done;
            if (job->nDone == job->nTasks)
                m_finished.notify_all();
        }
    }

    const pid_t m_pid;
    std::vector<pthread_t> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Job>> m_jobs;
    bool m_bStopping = false;
};

std::atomic<CWorkPool*> g_pool{nullptr};

// The pool, made at its first use, so that a process that never runs a
// job in parallel starts no thread.
CWorkPool& Pool()
{
    static CWorkPool pool;
    g_pool.store(&pool);
    return pool;
}

} // namespace

unsigned ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t TaskSlots()
{
    // Before the pool is made, as many as it will have unless a thread
    // cannot be had.
    if (const CWorkPool* pool = g_pool.load())
        return pool->Slots();
    return std::min(ProcessorCount(), kMostThreads);
}

void RunTasks(std::size_t nTasks, const std::function<void(std::size_t index, std::size_t slot)>& task)
{
    Pool().Run(nTasks, task);
}

} // namespace platform
