/*
 * Turns the stored bytes of one layer channel into a plane of samples in a buffer the caller owns.
 * Control runs from the stream read, which takes the whole channel into memory and splits off its
 * leading compression code, to a dispatch that copies, unpacks rows or inflates. Predicted data
 * takes one more pass, in place over the inflated plane. No state is kept between calls, and a
 * result other than kOk can leave the output partly written.
 */
#include "psd/LayerChannels.h"

#include "psd/FieldReader.h"
#include "psd/PackBits.h"
#include "psd/PsdRecords.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <vector>

namespace {

// The data opens with a table of packed row sizes, one per row, and the rows follow back to back.
// With height 3 and 2-byte counts the table takes 6 bytes, so the first row starts at byte 6.
ChannelDecode UnpackRows(const std::uint8_t* pData, std::size_t size, std::int64_t height, std::size_t rowBytes,
                         bool bLargeDocument, std::uint8_t* pOut)
{
    const std::size_t countWidth = bLargeDocument ? 4 : 2;
    const std::size_t countBytes = static_cast<std::size_t>(height) * countWidth;
    if (countBytes > size)
        return ChannelDecode::kTruncated;
    CSpanReader counts(pData, countBytes);
    const std::uint8_t* p = pData + countBytes;
    const std::uint8_t* pEnd = pData + size;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::size_t rowSize = bLargeDocument ? counts.U32() : counts.U16();
        // Compared with what is left before the row is decoded, so neither the decoder's input nor
        // the advance of p passes pEnd.
        if (rowSize > static_cast<std::size_t>(pEnd - p))
            return ChannelDecode::kTruncated;
        // A row whose runs end early is filled with zeros, and runs past its
        // end are dropped, as the editors read such rows.
        DecodePackBitsRow(p, p + rowSize, pOut + static_cast<std::size_t>(y) * rowBytes,
                          static_cast<std::int64_t>(rowBytes));
        p += rowSize;
    }
    return ChannelDecode::kOk;
}

ChannelDecode Inflate(const std::uint8_t* pData, std::size_t size, std::uint8_t* pOut, std::size_t outBytes)
{
    const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!decompressor)
        throw std::bad_alloc();
    // Asking for the produced size makes libdeflate report success for short output too, hence the
    // comparison with outBytes below.
    std::size_t produced = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress(decompressor.get(), pData, size, pOut, outBytes, &produced);
    if (result == LIBDEFLATE_SUCCESS && produced == outBytes)
        return ChannelDecode::kOk;
    // Output that stops early or goes on past the plane does not fit it.
    return ChannelDecode::kMalformed;
}

// Prediction stores each sample as its difference from the one to its left.
void UndoPrediction(std::uint8_t* pBytes, std::int64_t width, std::int64_t height, std::int16_t depth)
{
    for (std::int64_t y = 0; y < height; ++y) {
        if (depth == 8) {
            std::uint8_t* row = pBytes + y * width;
            for (std::int64_t x = 1; x < width; ++x)
                row[x] = static_cast<std::uint8_t>(row[x] + row[x - 1]);
        } else {
            std::uint8_t* row = pBytes + y * width * 2;
            // The sum restarts with each row and wraps at 16 bits. It runs over whole samples, so
            // a carry crosses bytes: stored 00 FF, 00 01 becomes 00 FF, 01 00.
            std::uint16_t sum = 0;
            for (std::int64_t x = 0; x < width; ++x) {
                sum = static_cast<std::uint16_t>(sum + ((row[2 * x] << 8) | row[2 * x + 1]));
                row[2 * x] = static_cast<std::uint8_t>(sum >> 8);
                row[2 * x + 1] = static_cast<std::uint8_t>(sum);
            }
        }
    }
}

} // namespace

ChannelDecode DecodeStoredChannel(std::int16_t compression, const std::uint8_t* pData, std::size_t size,
                                  const PlaneShape& shape, std::uint8_t* pOut)
{
    const std::int64_t width = shape.nWidth;
    const std::int64_t height = shape.nHeight;
    const std::int16_t depth = shape.nDepth;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(depth / 8);
    const std::size_t planeBytes = rowBytes * static_cast<std::size_t>(height);
    switch (compression) {
    case Compression::kRaw:
        // Bytes beyond the plane are ignored here, while a ZIP stream must match its size exactly.
        if (size < planeBytes)
            return ChannelDecode::kTruncated;
        std::memcpy(pOut, pData, planeBytes);
        return ChannelDecode::kOk;
    case Compression::kRunLength: return UnpackRows(pData, size, height, rowBytes, shape.bLargeDocument, pOut);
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

ChannelDecode DecodeLayerChannel(FILE* stream, const ChannelData& channel, const PlaneShape& shape, std::uint8_t* pDest)
{
    // Checked first because the decoding below divides the depth by 8 and undoes prediction for
    // any depth but 8 as 16-bit.
    if (shape.nDepth != 8 && shape.nDepth != 16)
        return ChannelDecode::kUnsupported;
    if (shape.nWidth <= 0 || shape.nHeight <= 0)
        return ChannelDecode::kOk;
    // The length includes the 2-byte compression code, so a channel of 10 bytes leaves 8 for the
    // decoder.
    if (channel.nLength < 2)
        return ChannelDecode::kTruncated;

    std::vector<std::uint8_t> stored(static_cast<std::size_t>(channel.nLength));
    // The absolute seek lets channels be read in any order.
    if (fseeko(stream, channel.nOffset, SEEK_SET) != 0 ||
        std::fread(stored.data(), 1, stored.size(), stream) != stored.size())
        return ChannelDecode::kTruncated;
    CSpanReader reader(stored.data(), stored.size());
    const std::int16_t compression = reader.I16();
    return DecodeStoredChannel(compression, reader.Here(), reader.Left(), shape, pDest);
}
