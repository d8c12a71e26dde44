/*
 * Replaces global operator new and delete with versions that count heap bytes. The new forms end
 * in Allocate and the delete forms in Release, which share a live total; Allocate also raises the
 * peak. A measurement calls ResetPeak, runs its code and then reads PeakBytes. Direct calls to
 * malloc are not counted.
 */
#include "bench/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* Allocate(std::size_t requested)
{
    void* p = std::malloc(requested == 0 ? 1 : requested);
    if (p == nullptr)
        return nullptr;
    // The usable size is counted, not the requested one, because Release can get the same figure
    // from the pointer alone.
    const std::size_t size = malloc_usable_size(p);
    const std::size_t live = g_live.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this thread's value is stored or
    // another thread's is at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

void Release(void* p) noexcept
{
    if (p == nullptr)
        return;
    g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

} // namespace

namespace HeapCounter {

std::size_t LiveBytes()
{
    return g_live.load(std::memory_order_relaxed);
}

void ResetPeak()
{
    g_peak.store(g_live.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

std::size_t PeakBytes()
{
    return g_peak.load(std::memory_order_relaxed);
}

} // namespace HeapCounter

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    Release(p);
}

void operator delete[](void* p) noexcept
{
    Release(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
