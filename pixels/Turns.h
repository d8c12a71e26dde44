// Work handed over in order by the threads that did it: pieces (bands of
// rows, compressed chunks) are made on any thread in any order, and each is
// handed on only once every piece before it has been. The one way the
// program puts parallel work back in order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace pixels {

class CTurns {
public:
    // nSlots: the threads that may wait at once, each with a slot of its
    // own below nSlots (RunTasks' slots), so that a piece's end wakes only
    // the thread holding the next piece.
    explicit CTurns(std::size_t nSlots);

    // Waits until piece index, held by the thread of slot, is next; false
    // when Stop was called and nothing more is handed over. The pieces must
    // be taken in the order of their indices, so that every earlier piece
    // is held by a running thread and none waits for ever.
    bool WaitFor(std::size_t index, std::size_t slot);
    // The piece whose turn it was has been handed over: the next one's turn.
    void Done();
    // Ends the hand-over: every waiting thread and every later one gets false.
    void Stop();
    // The pieces handed over so far.
    std::size_t Next() const;

private:
    static constexpr std::size_t kNone = ~std::size_t{0};
    mutable std::mutex m_mutex;
    std::vector<std::condition_variable> m_waits;
    std::vector<std::size_t> m_waiting; // the piece each slot's thread waits to hand over
    std::size_t m_nNext = 0;
    bool m_bStopped = false;
};

} // namespace pixels
