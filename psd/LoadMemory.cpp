#include "psd/LoadMemory.h"

#include "pixels/Picture.h"
#include "pixels/RowSink.h"
#include "psd/MemoryBudget.h"
#include "psd/MemoryLimit.h"
#include "psd/PsdDocument.h"
#include "psd/StreamReader.h"

#include <algorithm>
#include <limits>

pixels::CRowSink* TakingSink(const CPsdDocument& document)
{
    pixels::CRowSink* sink = document.m_loadOptions.pRowSink;
    if (sink == nullptr || !sink->Takes(document.m_header.nWidth, document.m_header.nHeight))
        return nullptr;
    return sink;
}

std::uint64_t PictureBytes(const CPsdDocument& document)
{
    const PsdHeader& header = document.m_header;
    // A sink keeps the picture in its own form, and the document none.
    if (const pixels::CRowSink* sink = TakingSink(document))
        return sink->HeldBytes(header.nWidth, header.nHeight);
    return DisplayBitmapBytes(header.nWidth, header.nHeight);
}

std::uint64_t PictureShareBytes(const CPsdDocument& document)
{
    std::uint64_t bytes = PictureBytes(document);
    if (__builtin_add_overflow(bytes, document.m_loadOptions.nCallerBytes, &bytes))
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
    failure.szLimitSetting = options.szLimitSetting;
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
    return pixels::RgbPictureBytes(nWidth, nHeight);
}

std::uint64_t DecoderWorkingBytes(std::int64_t nReaders, std::int64_t nChannels, std::int64_t nPieceBytes)
{
    // The bitmap's record, the conversion's contexts, the readers' and the
    // channels' bookkeeping: well below this.
    constexpr std::uint64_t kSmallRecords = 16 * 1024;
    return static_cast<std::uint64_t>(nReaders) * CStreamReader::kBufferSize +
           static_cast<std::uint64_t>(nChannels) * static_cast<std::uint64_t>(nPieceBytes) + kSmallRecords;
}
