#include "psd/LayerChannels.h"

#include "psd/FieldReader.h"
#include "psd/PsdRecords.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <vector>

namespace {

// Decodes one run-length row into exactly rowBytes bytes; a row whose runs
// end early is filled with zeros, runs past its end are dropped.
void UnpackRow(const BYTE* p, const BYTE* pEnd, BYTE* pOut, std::size_t rowBytes)
{
    std::size_t at = 0;
    while (p < pEnd && at < rowBytes) {
        const BYTE header = *p++;
        if (header < 128) {
            const std::size_t stored =
                std::min<std::size_t>(std::size_t{header} + 1, static_cast<std::size_t>(pEnd - p));
            const std::size_t count = std::min(stored, rowBytes - at);
            std::memcpy(pOut + at, p, count);
            p += stored;
            at += count;
        } else if (header > 128 && p < pEnd) {
            const std::size_t count = std::min<std::size_t>(257 - header, rowBytes - at);
            std::memset(pOut + at, *p++, count);
            at += count;
        }
    }
    std::memset(pOut + at, 0, rowBytes - at);
}

ChannelDecode UnpackRows(const BYTE* pData, std::size_t size, std::int64_t height, std::size_t rowBytes,
                         bool bLargeDocument, BYTE* pOut)
{
    const std::size_t countWidth = bLargeDocument ? 4 : 2;
    const std::size_t countBytes = static_cast<std::size_t>(height) * countWidth;
    if (countBytes > size)
        return ChannelDecode::kTruncated;
    CSpanReader counts(pData, countBytes);
    const BYTE* p = pData + countBytes;
    const BYTE* pEnd = pData + size;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::size_t rowSize = bLargeDocument ? counts.U32() : counts.U16();
        if (rowSize > static_cast<std::size_t>(pEnd - p))
            return ChannelDecode::kTruncated;
        UnpackRow(p, p + rowSize, pOut + static_cast<std::size_t>(y) * rowBytes, rowBytes);
        p += rowSize;
    }
    return ChannelDecode::kOk;
}

ChannelDecode Inflate(const BYTE* pData, std::size_t size, BYTE* pOut, std::size_t outBytes)
{
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        throw std::bad_alloc();
    std::size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor.get(), pData, size, pOut, outBytes, &produced);
    if (result == LIBDEFLATE_SUCCESS && produced == outBytes)
        return ChannelDecode::kOk;
    // Output that stops early or goes on past the plane does not fit it.
    return ChannelDecode::kMalformed;
}

// Prediction stores each sample as its difference from the one to its left.
void UndoPrediction(BYTE* pBytes, std::int64_t width, std::int64_t height, std::int16_t depth)
{
    for (std::int64_t y = 0; y < height; ++y) {
        if (depth == 8) {
            BYTE* row = pBytes + y * width;
            for (std::int64_t x = 1; x < width; ++x)
                row[x] = static_cast<BYTE>(row[x] + row[x - 1]);
        } else {
            BYTE* row = pBytes + y * width * 2;
            std::uint16_t sum = 0;
            for (std::int64_t x = 0; x < width; ++x) {
                sum = static_cast<std::uint16_t>(sum + ((row[2 * x] << 8) | row[2 * x + 1]));
                row[2 * x] = static_cast<BYTE>(sum >> 8);
                row[2 * x + 1] = static_cast<BYTE>(sum);
            }
        }
    }
}

} // namespace

ChannelDecode DecodeStoredChannel(std::int16_t compression, const BYTE* pData, std::size_t size, std::int64_t width,
                                  std::int64_t height, std::int16_t depth, bool bLargeDocument, BYTE* pOut)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(depth / 8);
    const std::size_t planeBytes = rowBytes * static_cast<std::size_t>(height);
    switch (compression) {
    case Compression::kRaw:
        if (size < planeBytes)
            return ChannelDecode::kTruncated;
        std::memcpy(pOut, pData, planeBytes);
        return ChannelDecode::kOk;
    case Compression::kRunLength: return UnpackRows(pData, size, height, rowBytes, bLargeDocument, pOut);
    case Compression::kZip: return Inflate(pData, size, pOut, planeBytes);
    case Compression::kZipPrediction: {
        const ChannelDecode inflated = Inflate(pData, size, pOut, planeBytes);
        if (inflated == ChannelDecode::kOk)
            UndoPrediction(pOut, width, height, depth);
        return inflated;
    }
    default: return ChannelDecode::kMalformed;
    }
}

ChannelDecode DecodeLayerChannel(FILE* stream, const ChannelData& channel, std::int64_t nWidth, std::int64_t nHeight,
                                 std::int16_t nDepth, bool bLargeDocument, BYTE* pDest)
{
    if (nDepth != 8 && nDepth != 16)
        return ChannelDecode::kUnsupported;
    if (nWidth <= 0 || nHeight <= 0)
        return ChannelDecode::kOk;
    if (channel.nLength < 2)
        return ChannelDecode::kTruncated;

    std::vector<BYTE> stored(static_cast<std::size_t>(channel.nLength));
    if (fseeko(stream, channel.nOffset, SEEK_SET) != 0 ||
        std::fread(stored.data(), 1, stored.size(), stream) != stored.size())
        return ChannelDecode::kTruncated;
    CSpanReader reader(stored.data(), stored.size());
    const std::int16_t compression = reader.I16();
    return DecodeStoredChannel(compression, reader.Here(), reader.Left(), nWidth, nHeight, nDepth, bLargeDocument,
                               pDest);
}
