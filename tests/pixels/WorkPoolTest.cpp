// Jobs on the process's threads: every task of a job runs once, on a slot
// of its own thread; callers on several threads share the pool; a forked
// child, which has none of the pool's threads, still runs its tasks.
#include "pixels/WorkPool.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs a job of nTasks and checks that each index ran once, on a slot below
// TaskSlots().
bool RunsEveryTaskOnce(std::size_t nTasks)
{
    std::vector<std::atomic<int>> runs(nTasks);
    std::atomic<bool> slotsInRange{true};
    pixels::RunTasks(nTasks, [&](std::size_t index, std::size_t slot) {
        runs[index].fetch_add(1);
        if (slot >= pixels::TaskSlots())
            slotsInRange = false;
    });
    for (const std::atomic<int>& count : runs)
        if (count.load() != 1)
            return false;
    return slotsInRange.load();
}

TEST(WorkPool, RunsEveryTaskOnce)
{
    EXPECT_GE(pixels::TaskSlots(), 1u);
    for (const std::size_t tasks : {0u, 1u, 2u, 7u, 1000u})
        EXPECT_TRUE(RunsEveryTaskOnce(tasks)) << tasks << " tasks";
}

TEST(WorkPool, CallersOnSeveralThreadsAllFinish)
{
    std::atomic<int> finished{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&finished] {
            for (int job = 0; job < 50; ++job)
                if (RunsEveryTaskOnce(37))
                    finished.fetch_add(1);
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(finished.load(), 8 * 50);
}

// A child forked while the pool runs has no workers and the pool's locks
// as the fork found them; its jobs must finish all the same.
TEST(WorkPool, AForkedChildRunsItsTasks)
{
    ASSERT_TRUE(RunsEveryTaskOnce(100)); // the pool is up in the parent
    std::atomic<bool> stop{false};
    std::thread busy([&stop] {
        while (!stop.load())
            RunsEveryTaskOnce(64);
    });
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(RunsEveryTaskOnce(500) && pixels::TaskSlots() == 1 ? 0 : 1);
    stop = true;
    busy.join();
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
