#include "pixels/WorkPool.h"

#include "pixels/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <unistd.h>

namespace pixels {

namespace {

// The process the pool's threads belong to, read before main.
const pid_t g_process = ::getpid();

bool Forked()
{
    return ::getpid() != g_process;
}

struct Job {
    std::size_t nTasks = 0;
    const std::function<void(std::size_t, std::size_t)>* pTask = nullptr;
    std::atomic<std::size_t> nextTask{0};
    std::atomic<std::size_t> nextSlot{1}; // the caller is slot 0
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t nDone = 0; // guarded by mutex
};

// Runs tasks of the job until none is left. A helper that starts after the
// caller has returned finds none and never touches the caller's task.
void TakeTasks(Job& job, std::size_t slot)
{
    std::size_t done = 0;
    for (std::size_t index = job.nextTask.fetch_add(1); index < job.nTasks; index = job.nextTask.fetch_add(1)) {
        (*job.pTask)(index, slot);
        ++done;
    }
    if (done == 0)
        return;
    const std::lock_guard<std::mutex> lock(job.mutex);
    job.nDone += done;
    if (job.nDone == job.nTasks)
        job.finished.notify_all();
}

} // namespace

std::size_t TaskSlots()
{
    return Forked() ? 1 : CThreadPool::Process().Size() + 1;
}

void RunTasks(std::size_t nTasks, const std::function<void(std::size_t index, std::size_t slot)>& task)
{
    if (nTasks == 0)
        return;
    if (nTasks == 1 || Forked()) {
        for (std::size_t index = 0; index < nTasks; ++index)
            task(index, 0);
        return;
    }
    auto job = std::make_shared<Job>();
    job->nTasks = nTasks;
    job->pTask = &task;
    const std::size_t helpers = std::min<std::size_t>(nTasks - 1, CThreadPool::Process().Size());
    for (std::size_t h = 0; h < helpers; ++h) {
        // A post that runs out of memory is one helper fewer, never an
        // exception: helpers posted before it hold the job and will call
        // the task, which must outlive them.
        try {
            if (!CThreadPool::Process().Post([job] { TakeTasks(*job, job->nextSlot.fetch_add(1)); }))
                break; // no thread to be had: the caller does the rest
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    TakeTasks(*job, 0);
    std::unique_lock<std::mutex> lock(job->mutex);
    job->finished.wait(lock, [&job] { return job->nDone == job->nTasks; });
}

} // namespace pixels
