/*
 * Works out the sizes, header bytes and row positions of a 24-bit BMP and does no file access
 * itself. Row and picture sizes come from the pixels helpers, so file and memory layouts share one
 * calculation. No state is kept between calls.
 */
#include "imagefile/BmpFormat.h"

#include "imagefile/FileBytes.h"
#include "pixels/Picture.h"

#include <limits>

namespace imagefile {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
static_assert(kFileHeaderSize + kInfoHeaderSize == kBmpHeadersSize);

} // namespace

bool BmpHolds(std::int32_t nWidth, std::int32_t nHeight)
{
    // The header size is taken off the limit, since the 32-bit file size counts headers and rows
    // together.
    return nWidth > 0 && nHeight > 0 &&
           pixels::RgbPictureBytes(nWidth, nHeight) <= std::numeric_limits<std::uint32_t>::max() - kBmpHeadersSize;
}

std::uint64_t BmpRowBytes(std::int32_t nWidth)
{
    return pixels::RgbRowBytes(nWidth);
}

bool MakeBmpHeaders(const pixels::PictureSize& size, std::uint8_t (&headers)[kBmpHeadersSize])
{
    if (!BmpHolds(size.nWidth, size.nHeight))
        return false;
    // BmpHolds has bounded the sum, so the cast loses nothing.
    const auto fileBytes =
        static_cast<std::uint32_t>(kBmpHeadersSize + pixels::RgbPictureBytes(size.nWidth, size.nHeight));
    std::uint8_t* at = headers;
    // Both lambdas advance at, so the order of the calls below is the file layout.
    const auto u16 = [&at](std::uint32_t value) {
        PutLittleU16(at, value);
        at += 2;
    };
    const auto u32 = [&at](std::uint32_t value) {
        PutLittleU32(at, value);
        at += 4;
    };
    // The value is 0x4D42, stored low byte first as B, M.
    u16('B' | 'M' << 8);
    u32(fileBytes);
    u16(0); // reserved
    u16(0);
    u32(kBmpHeadersSize); // where the rows begin

    u32(kInfoHeaderSize);
    u32(static_cast<std::uint32_t>(size.nWidth));
    u32(static_cast<std::uint32_t>(size.nHeight)); // positive: bottom-up
    u16(1);                                        // planes
    u16(24);                                       // bits a pixel
    u32(0);                                        // no compression
    u32(0);                                        // image size: 0 for uncompressed rows
    u32(static_cast<std::uint32_t>(size.nXPelsPerMeter));
    u32(static_cast<std::uint32_t>(size.nYPelsPerMeter));
    u32(0); // colours used
    u32(0); // colours important
    return true;
}

std::uint64_t BmpRowsOffset(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nFirstRow, std::int32_t nRows)
{
    const std::int32_t last = nFirstRow + nRows - 1;
    // Rows below the range come first: with height 10, rows 2 to 4 and width 3 (12-byte rows), 54
    // + 5 * 12 = 114. The range must lie inside the picture, or the cast wraps a negative count.
    return kBmpHeadersSize + static_cast<std::uint64_t>(nHeight - 1 - last) * BmpRowBytes(nWidth);
}

} // namespace imagefile
