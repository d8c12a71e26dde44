/*
 * Keeps a shared count of claimed bytes under one mutex, and ties each holding to a claim object
 * that gives it back. Claims reach the count through Take and Give; moving or absorbing a claim
 * within one budget leaves the total unchanged.
 */
#include "psd/MemoryBudget.h"

#include <algorithm>
#include <utility>

std::uint64_t CMemoryBudget::Held() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_nHeld;
}

std::uint64_t CMemoryBudget::Peak() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_nPeak;
}

bool CMemoryBudget::Take(std::uint64_t nBytes, bool bWait)
{
    // Refused before any wait, since no amount given back could make it fit.
    if (nBytes > m_nLimit)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Subtracting avoids the overflow a sum could have: with limit 100 and 70 held, 40 exceeds the
    // free 30.
    const auto Fits = [&] { return nBytes <= m_nLimit - m_nHeld; };
    if (!Fits()) {
        if (!bWait)
            return false;
        m_given.wait(lock, Fits);
    }
    m_nHeld += nBytes;
    m_nPeak = std::max(m_nPeak, m_nHeld);
    return true;
}

void CMemoryBudget::Give(std::uint64_t nBytes)
{
    if (nBytes == 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_nHeld -= std::min(nBytes, m_nHeld);
    }
    // Waiters want different amounts, so all wake and test again.
    m_given.notify_all();
}

CMemoryClaim::CMemoryClaim(CMemoryClaim&& other) noexcept
    : m_pBudget(std::exchange(other.m_pBudget, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0))
{
}

CMemoryClaim& CMemoryClaim::operator=(CMemoryClaim&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pBudget = std::exchange(other.m_pBudget, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
    }
    return *this;
}

bool CMemoryClaim::Claim(CMemoryBudget* budget, std::uint64_t nBytes, bool bWait)
{
    // The old holding goes first, so a waiting claim holds nothing itself; a refused one ends up
    // empty.
    Release();
    if (budget == nullptr || !budget->Take(nBytes, bWait))
        return budget == nullptr;
    m_pBudget = budget;
    m_nBytes = nBytes;
    return true;
}

bool CMemoryClaim::Grow(std::uint64_t nBytes)
{
    if (m_pBudget == nullptr || nBytes <= m_nBytes)
        return true;
    // Never waits, because this claim already holds bytes others may need.
    if (!m_pBudget->Take(nBytes - m_nBytes, false))
        return false;
    m_nBytes = nBytes;
    return true;
}

void CMemoryClaim::Absorb(CMemoryClaim& other)
{
    if (other.m_pBudget == nullptr)
        return;
    // One claim cannot span two budgets, so the other's bytes go back to their own.
    if (m_pBudget != nullptr && m_pBudget != other.m_pBudget) {
        other.Release();
        return;
    }
    m_pBudget = other.m_pBudget;
    m_nBytes += std::exchange(other.m_nBytes, 0);
    other.m_pBudget = nullptr;
}

void CMemoryClaim::Shrink(std::uint64_t nBytes)
{
    if (m_pBudget == nullptr || nBytes >= m_nBytes)
        return;
    m_pBudget->Give(m_nBytes - nBytes);
    m_nBytes = nBytes;
}

void CMemoryClaim::Release()
{
    if (m_pBudget != nullptr)
        m_pBudget->Give(m_nBytes);
    m_pBudget = nullptr;
    m_nBytes = 0;
}
