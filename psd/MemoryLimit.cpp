/*
 * Works out how many bytes loading a picture takes and tests that against a limit.
 * WithinMemoryLimit joins the parts: it compares the need with a plain limit or claims it from a
 * budget, and on refusal leaves the figures in the document's m_loadFailure. The limit set by the
 * environment is only parsed here; it counts once a caller puts it into the load options.
 */
#include "psd/MemoryLimit.h"

#include "psd/LoadFailureWords.h"
#include "psd/LoadMemory.h"
#include "psd/MemoryBudget.h"
#include "psd/PsdDocument.h"
#include "psd/StreamReader.h"

#include <algorithm>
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

std::uint64_t PictureShareBytes(const CPsdDocument& document)
{
    const PsdHeader& header = document.m_header;
    const LoadOptions& options = document.m_loadOptions;
    std::uint64_t bytes = DisplayBitmapBytes(header.nWidth, header.nHeight);
    const std::uint64_t useBytes = options.pictureUseBytes ? options.pictureUseBytes(header.nWidth, header.nHeight) : 0;
    // A sum beyond 64 bits becomes the largest value, as a wrapped one would be small and pass the
    // limit.
    if (__builtin_add_overflow(bytes, useBytes, &bytes))
        return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

bool WithinMemoryLimit(CPsdDocument& document, std::uint64_t nPeakBytes, bool bMakesBitmap)
{
    const LoadOptions& options = document.m_loadOptions;
    // What the caller holds beside the bitmap once the picture is in, and
    // the load's own peak, are never held at once: the larger is claimed.
    const std::uint64_t need = std::max(nPeakBytes, bMakesBitmap ? PictureShareBytes(document) : 0);
    LoadFailure& failure = document.m_loadFailure;
    // Set even when the load fits, whereas the byte counts are written only on refusal.
    failure.szLimitSetting = options.szLimitSetting;
    // With a budget, neither nMemoryLimit nor the default is consulted here.
    if (options.pBudget == nullptr) {
        const std::uint64_t limit = options.nMemoryLimit != 0 ? options.nMemoryLimit : DefaultMemoryLimit();
        if (need <= limit)
            return true;
        failure.nNeedBytes = need;
        failure.nLimitBytes = limit;
        return false;
    }
    if (document.m_loadClaim.Claim(options.pBudget, need, options.bWaitForMemory))
        return true;
    failure.nNeedBytes = need;
    failure.nLimitBytes = options.pBudget->Limit();
    failure.nTakenBytes = options.pBudget->Held();
    return false;
}

std::uint64_t DisplayBitmapBytes(std::int32_t nWidth, std::int32_t nHeight)
{
    if (nWidth <= 0 || nHeight <= 0)
        return 0;
    // Three bytes a pixel, each row rounded up to a multiple of 4: width 5 gives 15 and a stride
    // of 16. Widening first keeps the product out of 32-bit arithmetic.
    const std::uint64_t stride = (static_cast<std::uint64_t>(nWidth) * 3 + 3) & ~std::uint64_t{3};
    return stride * static_cast<std::uint64_t>(nHeight);
}

std::uint64_t DecoderWorkingBytes(std::int64_t nReaders, std::int64_t nChannels, std::int64_t nPieceBytes)
{
    // The bitmap's record, the conversion's contexts, the readers' and the
    // channels' bookkeeping: well below this.
    constexpr std::uint64_t kSmallRecords = 16 * 1024;
    // The arguments must not be negative, since the casts would make them huge.
    return static_cast<std::uint64_t>(nReaders) * CStreamReader::kBufferSize +
           static_cast<std::uint64_t>(nChannels) * static_cast<std::uint64_t>(nPieceBytes) + kSmallRecords;
}
