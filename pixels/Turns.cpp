/*
 * Sleeps each thread on its slot's condition variable until a counter, guarded by one mutex,
 * reaches its piece.
 */
#include "pixels/Turns.h"

namespace pixels {

CTurns::CTurns(std::size_t nSlots) : m_waits(nSlots), m_waiting(nSlots, kNone) {}

bool CTurns::WaitFor(std::size_t index, std::size_t slot)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Set under the lock, so Done either finds the piece here or has already advanced the count
    // tested below.
    m_waiting[slot] = index;
    m_waits[slot].wait(lock, [&] { return m_nNext == index || m_bStopped; });
    m_waiting[slot] = kNone;
    // A stop wins even when the turn has come.
    return !m_bStopped;
}

void CTurns::Done()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    ++m_nNext;
    for (std::size_t slot = 0; slot < m_waiting.size(); ++slot)
        if (m_waiting[slot] == m_nNext)
            m_waits[slot].notify_one();
}

void CTurns::Stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopped = true;
    // One waiter per slot, so notify_one suffices.
    for (std::condition_variable& wait : m_waits)
        wait.notify_one();
}

std::size_t CTurns::Next() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_nNext;
}

} // namespace pixels
