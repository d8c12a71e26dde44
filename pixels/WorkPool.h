// Jobs of independent tasks on the process's pool of threads
// (platform/core/threadpool.h) and on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace pixels {

// The most threads RunTasks runs a job's tasks on at once, the caller's
// included: the pool's size plus one. Asking starts no thread.
std::size_t TaskSlots();

// Runs task(index, slot) for every index below nTasks and returns when all
// have run. slot (below TaskSlots()) names the thread that runs the task,
// so that each thread can work in buffers of its own. The caller takes
// tasks too, so a job finishes even when no pool thread is free. In a
// child forked from the process, which has none of the pool's threads and
// its locks as the fork found them, the caller runs every task. The task
// must not throw. Memory running out while helpers are asked for leaves
// the caller more tasks to run; only the job's own record, made before any
// task runs, may throw std::bad_alloc.
void RunTasks(std::size_t nTasks, const std::function<void(std::size_t index, std::size_t slot)>& task);

} // namespace pixels
