#include "pixels/HugePages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uintptr_t kHugePageBytes = 2 * 1024 * 1024;

// Whether a fault in an advised region may compact memory synchronously:
// the kernel's transparent huge page defrag setting, whose chosen value is
// the one in brackets, does so for advised regions under "always",
// "madvise" and "defer+madvise".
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

// Free memory held in free blocks of a huge page or more, after the
// kernel's buddy lists: "Node 0, zone Normal" and the free blocks of each
// order from 0 up. 0 when they cannot be read.
std::uint64_t FreeHugeBlockBytes()
{
    std::FILE* file = std::fopen("/proc/buddyinfo", "re");
    if (file == nullptr)
        return 0;
    const long page = sysconf(_SC_PAGE_SIZE);
    std::uint64_t bytes = 0;
    char line[512];
    while (page > 0 && std::fgets(line, sizeof line, file) != nullptr) {
        const char* zone = std::strstr(line, "zone");
        if (zone == nullptr)
            continue;
        char name[32] = {};
        int consumed = 0;
        if (std::sscanf(zone, "zone %31s%n", name, &consumed) != 1)
            continue;
        const char* counts = zone + consumed;
        std::uint64_t blockBytes = static_cast<std::uint64_t>(page);
        unsigned long long count = 0;
        while (std::sscanf(counts, "%llu%n", &count, &consumed) == 1) {
            if (blockBytes >= kHugePageBytes)
                bytes += count * blockBytes;
            counts += consumed;
            blockBytes *= 2;
        }
    }
    std::fclose(file);
    return bytes;
}

// A fault in an advised region takes a free huge page when there is one and
// compacts only when there is none. Where compaction runs in the fault, a
// fragmented machine stalls a large buffer's first touch for up to a
// second, where ordinary pages cost a steady few milliseconds more: there
// the advice covers only as much of the buffer as half the free huge pages
// hold, leaving the other half to what other processes take meanwhile.
std::size_t AdvisedBytes(std::size_t nBytes)
{
    static const bool s_bMayStall = AdviceMayStall();
    if (!s_bMayStall)
        return nBytes;
    const std::uint64_t spare = FreeHugeBlockBytes() / 2 & ~std::uint64_t{kHugePageBytes - 1};
    return spare < nBytes ? static_cast<std::size_t>(spare) : nBytes;
}

} // namespace

namespace pixels {

void AdviseHugePages(void* pBytes, std::size_t nBytes)
{
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<std::uintptr_t>(pBytes);
    const auto first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const auto last = (start + nBytes) & ~(kHugePageBytes - 1);
    if (last <= first)
        return;
    if (const std::size_t advised = AdvisedBytes(last - first); advised > 0)
        madvise(reinterpret_cast<void*>(first), advised, MADV_HUGEPAGE);
#else
    (void)pBytes;
    (void)nBytes;
#endif
}

} // namespace pixels
