// A job whose caller runs out of memory while it asks the pool for helpers:
// the job still runs every task once and returns, or throws before any task
// ran; it never throws while helpers it posted may still call the task.
// operator new fails here on demand, on the calling thread only.
#include "pixels/WorkPool.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace {

// Allocations on this thread left before one fails; below 0 none fails.
thread_local long t_allocationsBeforeFailure = -1;

// Out of line, so that the compiler does not pair a new it inlined with
// the free inside and warn of a mismatch.
[[gnu::noinline]] void* Take(std::size_t size)
{
    if (t_allocationsBeforeFailure >= 0 && t_allocationsBeforeFailure-- == 0)
        return nullptr;
    return std::malloc(size > 0 ? size : 1);
}

[[gnu::noinline]] void Give(void* memory) noexcept
{
    std::free(memory);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* memory = Take(size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    Give(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    Give(memory);
}

namespace {

TEST(WorkPoolMemory, RunningOutWhileAskingForHelpersLeavesTheTasksToTheCaller)
{
    constexpr std::size_t kTasks = 16;
    for (long failing = 0; failing < 40; ++failing) {
        SCOPED_TRACE(failing);
        std::vector<std::atomic<int>> runs(kTasks);
        bool threw = false;
        t_allocationsBeforeFailure = failing;
        try {
            pixels::RunTasks(kTasks, [&](std::size_t index, std::size_t) { runs[index].fetch_add(1); });
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        t_allocationsBeforeFailure = -1;
        for (std::size_t index = 0; index < kTasks; ++index)
            EXPECT_EQ(runs[index].load(), threw ? 0 : 1)
                << "task " << index << (threw ? " ran, yet the job threw" : "");
    }
}

} // namespace
