#include "pixels/ThreadPool.h"

#include <sched.h>
#include <system_error>

namespace pixels {

unsigned AffinityProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}

CThreadPool& CThreadPool::Process()
{
    static CThreadPool pool(AffinityProcessorCount());
    return pool;
}

CThreadPool::CThreadPool(unsigned nThreads) : m_nThreads(nThreads) {}

CThreadPool::~CThreadPool()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool CThreadPool::Post(std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Threads start as the work asks for them, when no idle one is left
        // for the task; a refusal leaves the pool with the ones it has.
        if (m_threads.size() < m_nThreads && m_nIdle <= m_tasks.size()) {
            try {
                m_threads.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
            }
        }
        if (m_threads.empty())
            return false;
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
    return true;
}

void CThreadPool::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_nIdle;
        m_wake.wait(lock, [this] { return m_bStopping || !m_tasks.empty(); });
        --m_nIdle;
        if (m_tasks.empty())
            return; // stopping, and nothing left to do
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task(); // tasks do not throw: one that did would end the process
        lock.lock();
    }
}

} // namespace pixels
