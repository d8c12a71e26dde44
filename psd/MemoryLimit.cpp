#include "psd/MemoryLimit.h"

#include "psd/LoadMemory.h"
#include "psd/StreamReader.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t> g_nLimitSet{0};
thread_local bool t_bLastLoadExceeded = false;

// Half of the physical memory: a picture that needs more would push the
// machine into swapping or the kernel's out-of-memory killer. Without an
// answer from the system there is no limit.
std::uint64_t DefaultLimit()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(pages) / 2 * static_cast<std::uint64_t>(pageSize);
}

} // namespace

std::uint64_t LoadMemoryLimit()
{
    if (const std::uint64_t set = g_nLimitSet.load(std::memory_order_relaxed); set != 0)
        return set;
    // Read at every load, so that a change of the environment takes effect.
    std::uint64_t fromEnvironment = 0;
    return EnvironmentMemoryLimit(fromEnvironment) ? fromEnvironment : DefaultLimit();
}

bool EnvironmentMemoryLimit(std::uint64_t& nBytes)
{
    // A value that is not a size, or 0, sets no limit: the default holds.
    const char* text = std::getenv("QUARNEL_MEMORY_LIMIT");
    std::uint64_t value = 0;
    if (text == nullptr || !ParseMemorySize(text, value) || value == 0)
        return false;
    nBytes = value;
    return true;
}

void SetLoadMemoryLimit(std::uint64_t nBytes)
{
    g_nLimitSet.store(nBytes, std::memory_order_relaxed);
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
    if (value > (std::numeric_limits<std::uint64_t>::max() >> shift))
        return false;
    nBytes = value << shift;
    return true;
}

bool LastLoadExceededMemoryLimit()
{
    return t_bLastLoadExceeded;
}

void NoteLoadStarted()
{
    t_bLastLoadExceeded = false;
}

bool WithinMemoryLimit(std::uint64_t nPeakBytes)
{
    if (nPeakBytes <= LoadMemoryLimit())
        return true;
    t_bLastLoadExceeded = true;
    return false;
}

std::uint64_t DisplayBitmapBytes(std::int32_t nWidth, std::int32_t nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return 0;
    const std::uint64_t stride = (static_cast<std::uint64_t>(nWidth) * 3 + 3) & ~std::uint64_t{3};
    return stride * static_cast<std::uint64_t>(nHeight);
}

std::uint64_t DecoderWorkingBytes(std::int64_t nReaders, std::int64_t nChannels, std::int64_t nPieceBytes)
{
    // The bitmap's record, the conversion's contexts, the readers' and the
    // channels' bookkeeping: well below this.
    constexpr std::uint64_t kSmallRecords = 16 * 1024;
    return static_cast<std::uint64_t>(nReaders) * CStreamReader::kBufferSize +
           static_cast<std::uint64_t>(nChannels) * static_cast<std::uint64_t>(nPieceBytes) + kSmallRecords;
}
