// One pool of worker threads for the whole process, as many as the
// processors the process may run on, less the caller's own: work that
// splits into independent tasks runs on them and on the calling thread.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// The processors in the process's affinity mask, which, unlike the
// machine's count, honours taskset and container limits; at least 1.
unsigned ProcessorCount();

// The most threads RunTasks runs a job's tasks on at once, the caller's
// included: the pool's size plus one (before the pool is made, the size it
// will have, or more). Asking makes no thread.
std::size_t TaskSlots();

// Runs task(index, slot) for every index below nTasks and returns when all
// have run. slot (below TaskSlots()) names the thread that runs the task,
// so that each thread can work in buffers of its own. The caller takes
// tasks too, so a job finishes even when every pool thread is busy with
// another caller's. The task must not throw.
void RunTasks(std::size_t nTasks, const std::function<void(std::size_t index, std::size_t slot)>& task);

} // namespace platform
