#include "platform/core/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>

namespace {

// Whether a fault in an advised region may compact memory synchronously:
// the kernel's transparent huge page defrag setting, whose chosen value is
// the one in brackets, does so for advised regions under "always",
// "madvise" and "defer+madvise". On a machine whose memory is fragmented
// that stalls the first touch of a large buffer for up to a second, where
// ordinary pages cost a steady few milliseconds more.
bool AdviceMayStall()
{
    std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/defrag", "re");
    if (file == nullptr)
        return true;
    char text[128] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = '\0';
    return std::strstr(text, "[defer]") == nullptr && std::strstr(text, "[never]") == nullptr;
}

} // namespace

namespace platform {

void AdviseHugePages(void* pBytes, std::size_t nBytes)
{
#ifdef MADV_HUGEPAGE
    // Read once: the setting is the machine's, and buffers come often.
    static const bool s_bAdvise = !AdviceMayStall();
    if (!s_bAdvise)
        return;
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
