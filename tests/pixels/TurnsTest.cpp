// The ordered hand-over: pieces made on several threads in any order are
// handed on in the order of their indices, and a stop releases every
// waiting thread.
#include "pixels/Turns.h"

#include "pixels/WorkPool.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

TEST(Turns, HandsPiecesOverInTheOrderOfTheirIndices)
{
    constexpr std::size_t kPieces = 500;
    pixels::CTurns turns(pixels::TaskSlots());
    std::vector<std::size_t> order;
    std::atomic<std::size_t> next{0};
    pixels::RunTasks(pixels::TaskSlots(), [&](std::size_t, std::size_t slot) {
        for (std::size_t index = next.fetch_add(1); index < kPieces; index = next.fetch_add(1)) {
            if (!turns.WaitFor(index, slot))
                return;
            order.push_back(index); // only the piece whose turn it is runs here
            turns.Done();
        }
    });
    ASSERT_EQ(order.size(), kPieces);
    for (std::size_t i = 0; i < kPieces; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(turns.Next(), kPieces);
}

TEST(Turns, AStopReleasesEveryWaitingThreadWithFalse)
{
    constexpr std::size_t kFailing = 7;
    pixels::CTurns turns(pixels::TaskSlots());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> handed{0};
    pixels::RunTasks(pixels::TaskSlots(), [&](std::size_t, std::size_t slot) {
        for (std::size_t index = next.fetch_add(1); index < 100; index = next.fetch_add(1)) {
            if (index == kFailing) {
                turns.Stop();
                return;
            }
            if (!turns.WaitFor(index, slot))
                return;
            handed.fetch_add(1);
            turns.Done();
        }
    });
    EXPECT_LE(handed.load(), kFailing);
    EXPECT_FALSE(turns.WaitFor(0, 0));
}

} // namespace
