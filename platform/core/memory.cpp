#include "platform/core/memory.h"

#include <cstdint>
#include <sys/mman.h>

namespace platform {

void AdviseHugePages(void* pBytes, std::size_t nBytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePageBytes = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(pBytes);
    const auto first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const auto last = (start + nBytes) & ~(kHugePageBytes - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)pBytes;
    (void)nBytes;
#endif
}

} // namespace platform
