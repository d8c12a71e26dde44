// Memory that a run of loads and writes may hold at once. Each large buffer
// is claimed before it is allocated; a claim that does not fit is refused,
// or waits until other holders give back enough. Several threads may claim
// from one budget.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CMemoryBudget {
public:
    explicit CMemoryBudget(std::uint64_t nLimit) : m_nLimit(nLimit) {}
    CMemoryBudget(const CMemoryBudget&) = delete;
    CMemoryBudget& operator=(const CMemoryBudget&) = delete;

    std::uint64_t Limit() const { return m_nLimit; }
    std::uint64_t Held() const;
    // The most that was held at once.
    std::uint64_t Peak() const;

    // Takes nBytes when they are free. With bWait, a claim that fits the
    // limit waits while others hold too much; one beyond the limit is
    // refused at once. Only a holder of nothing else may wait, so that
    // waiters never hold what another waits for.
    bool Take(std::uint64_t nBytes, bool bWait);
    void Give(std::uint64_t nBytes);

private:
    const std::uint64_t m_nLimit;
    mutable std::mutex m_mutex;
    std::condition_variable m_given;
    std::uint64_t m_nHeld = 0; // guarded by m_mutex
    std::uint64_t m_nPeak = 0; // guarded by m_mutex
};

// A holding in a budget, given back when it ends; with no budget it holds
// nothing and every Grow succeeds.
class CMemoryClaim {
public:
    CMemoryClaim() = default;
    ~CMemoryClaim() { Release(); }
    CMemoryClaim(CMemoryClaim&& other) noexcept;
    CMemoryClaim& operator=(CMemoryClaim&& other) noexcept;
    CMemoryClaim(const CMemoryClaim&) = delete;
    CMemoryClaim& operator=(const CMemoryClaim&) = delete;

    // Gives back what is held and takes nBytes from budget (see Take).
    bool Claim(CMemoryBudget* budget, std::uint64_t nBytes, bool bWait);
    // Holds at least nBytes in all, taking the difference without waiting.
    bool Grow(std::uint64_t nBytes);
    // Takes over what other holds of the same budget (or, holding nothing,
    // of its own); other then holds nothing.
    void Absorb(CMemoryClaim& other);
    // Gives back what is held beyond nBytes.
    void Shrink(std::uint64_t nBytes);
    void Release();

    CMemoryBudget* Budget() const { return m_pBudget; }
    std::uint64_t Bytes() const { return m_nBytes; }

private:
    CMemoryBudget* m_pBudget = nullptr;
    std::uint64_t m_nBytes = 0;
};
