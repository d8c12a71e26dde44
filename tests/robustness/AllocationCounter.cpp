// Global operator new and delete on malloc, with a header that keeps each
// block's size so that delete can take it off the total. Counting is
// switched on only between Start and Stop; the totals are kept all the
// time so that a block made before Start and freed during it is no fault.
#include "tests/robustness/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Keeps the payload aligned as malloc's own blocks are.
constexpr std::size_t kHeaderSize = alignof(std::max_align_t);

std::atomic<bool> g_bCounting{false};
std::atomic<std::size_t> g_nHeld{0};
std::atomic<std::size_t> g_nBase{0};
std::atomic<std::size_t> g_nLargest{0};
std::atomic<std::size_t> g_nPeak{0};

void Raise(std::atomic<std::size_t>& value, std::size_t candidate)
{
    std::size_t current = value.load();
    while (candidate > current && !value.compare_exchange_weak(current, candidate)) {
    }
}

void* Allocate(std::size_t nSize) noexcept
{
    if (nSize > static_cast<std::size_t>(-1) - kHeaderSize)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(nSize + kHeaderSize));
    if (g_bCounting.load())
        Raise(g_nLargest, nSize);
    if (block == nullptr)
        return nullptr;
    *reinterpret_cast<std::size_t*>(block) = nSize;
    const std::size_t nHeld = g_nHeld.fetch_add(nSize) + nSize;
    if (g_bCounting.load()) {
        const std::size_t nBase = g_nBase.load();
        Raise(g_nPeak, nHeld > nBase ? nHeld - nBase : 0);
    }
    return block + kHeaderSize;
}

void Release(void* pointer) noexcept
{
    if (pointer == nullptr)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeaderSize;
    g_nHeld.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

void* AllocateOrThrow(std::size_t nSize)
{
    void* pointer = Allocate(nSize);
    if (pointer == nullptr)
        throw std::bad_alloc();
    return pointer;
}

} // namespace

namespace AllocationCounter {

void Start()
{
    g_nLargest = 0;
    g_nPeak = 0;
    g_nBase = g_nHeld.load();
    g_bCounting = true;
}

Figures Stop()
{
    g_bCounting = false;
    return {g_nLargest.load(), g_nPeak.load()};
}

} // namespace AllocationCounter

void* operator new(std::size_t nSize)
{
    return AllocateOrThrow(nSize);
}
void* operator new[](std::size_t nSize)
{
    return AllocateOrThrow(nSize);
}
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept
{
    return Allocate(nSize);
}
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept
{
    return Allocate(nSize);
}
void operator delete(void* pointer) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    Release(pointer);
}
