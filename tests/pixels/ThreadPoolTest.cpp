// The process's thread pool: posted tasks all run, on threads of the pool,
// and a pool that goes away first finishes what was posted.
#include "pixels/ThreadPool.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

namespace {

TEST(ThreadPool, CountsTheProcessorsItMayRunOn)
{
    EXPECT_GE(pixels::AffinityProcessorCount(), 1u);
    EXPECT_EQ(pixels::CThreadPool::Process().Size(), pixels::AffinityProcessorCount());
}

TEST(ThreadPool, RunsEveryTaskOnNoMoreThreadsThanItHas)
{
    struct Case {
        const char* what;
        unsigned nThreads;
        int nTasks;
    };
    for (const Case& c : {Case{"one thread", 1, 50}, Case{"three threads", 3, 200}}) {
        SCOPED_TRACE(c.what);
        // Declared outside the pool's scope because the tasks capture them by reference, so they
        // must outlive every worker.
        std::mutex mutex;
        std::condition_variable done;
        std::set<std::thread::id> threads;
        int finished = 0;
        {
            pixels::CThreadPool pool(c.nThreads);
            for (int i = 0; i < c.nTasks; ++i) {
                ASSERT_TRUE(pool.Post([&] {
                    const std::lock_guard<std::mutex> lock(mutex);
                    threads.insert(std::this_thread::get_id());
                    ++finished;
                    done.notify_all();
                }));
            }
            // Declared after the pool, so it is destroyed first and the mutex is free again while
            // the pool shuts down.
            std::unique_lock<std::mutex> lock(mutex);
            done.wait(lock, [&] { return finished == c.nTasks; });
        }
        // An upper bound only: one quick thread may take several tasks, so with three threads the
        // set can hold one, two or three ids. The pool is gone by now, so the set is read without
        // the lock.
        EXPECT_LE(threads.size(), c.nThreads);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    }
}

TEST(ThreadPool, FinishesWhatWasPostedBeforeItGoes)
{
    std::atomic<int> finished{0};
    {
        // Nothing waits for the tasks here; leaving this scope is what must drain the queue, or
        // the count falls short of 100.
        pixels::CThreadPool pool(2);
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(pool.Post([&] { finished.fetch_add(1); }));
    }
    EXPECT_EQ(finished.load(), 100);
}

TEST(ThreadPool, APoolWithoutThreadsLeavesTheWorkToTheCaller)
{
    pixels::CThreadPool pool(0);
    EXPECT_FALSE(pool.Post([] {}));
}

} // namespace
