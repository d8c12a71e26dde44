#include "psd/MemoryLimit.h"

#include "psd/LoadFailureWords.h"

#include <cstdlib>
#include <limits>
#include <unistd.h>

std::uint64_t DefaultMemoryLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<std::uint64_t>::max();
    // Halving the pages before multiplying keeps the product smaller; an odd count loses half a
    // page, so 5 pages of 4096 bytes give 8192.
    return static_cast<std::uint64_t>(pages) / 2 * static_cast<std::uint64_t>(pageSize);
}

bool EnvironmentMemoryLimit(std::uint64_t& nBytes)
{
    // A value that is not a size, or 0, sets no limit: the default holds.
    const char* text = std::getenv(kMemoryLimitVariable);
    std::uint64_t value = 0;
    if (text == nullptr || !ParseMemorySize(text, value) || value == 0)
        return false;
    nBytes = value;
    return true;
}

bool ParseMemorySize(std::string_view text, std::uint64_t& nBytes)
{
    unsigned shift = 0;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
        case 'k': shift = 10; break;
        case 'M':
        case 'm': shift = 20; break;
        case 'G':
        case 'g': shift = 30; break;
        default: break;
        }
        if (shift != 0)
            text.remove_suffix(1);
    }
    // This also refuses a lone suffix: "K" is empty once its letter is removed.
    if (text.empty())
        return false;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        if (__builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, static_cast<unsigned>(c - '0'), &value))
            return false;
    }
    // The shift would drop high bits silently: 17179869184G is 2^64 and would come out as 0, while
    // 17179869183G still fits.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> shift))
        return false;
    nBytes = value << shift;
    return true;
}
