/*
 * Builds the 54 header bytes of a BMP file in memory and, for a whole bitmap, writes them and the
 * pixel store to a stream. WriteBmp takes its headers from MakeBmpHeaders, which touches no file
 * and so also serves code that places the pixels itself. The fields must be added in file order,
 * since the byte collector can only append.
 */
#include "tools/BmpWriter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// The format is little-endian whatever the machine is.
class HeaderBytes {
public:
    // Low byte first; bits above the lowest 16 are dropped. There is no bounds check, so the calls
    // together must not add more than kHeadersSize bytes.
    void U16(std::uint32_t value)
    {
        m_bytes[m_nSize++] = static_cast<BYTE>(value);
        m_bytes[m_nSize++] = static_cast<BYTE>(value >> 8);
    }
    void U32(std::uint32_t value)
    {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    // The cast keeps the two's complement bits: a height of -2 is stored as FE FF FF FF.
    void S32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    const BYTE* Data() const { return m_bytes; }

private:
    BYTE m_bytes[kHeadersSize] = {};
    std::size_t m_nSize = 0;
};

} // namespace

bool MakeBmpHeaders(const BITMAPINFOHEADER& info, std::size_t pixelBytes, BYTE (&bytes)[kBmpHeadersSize])
{
    // The headers are subtracted from the limit rather than added to pixelBytes, so the test
    // itself cannot wrap round. The largest store accepted is 4294967295 - 54 = 4294967241 bytes.
    if (pixelBytes > std::numeric_limits<std::uint32_t>::max() - kHeadersSize)
        return false;
    HeaderBytes headers;
    // The shift binds tighter than the or: 0x4D42, which goes out low byte first as the letters
    // BM.
    headers.U16('B' | 'M' << 8);
    headers.U32(static_cast<std::uint32_t>(kHeadersSize + pixelBytes));
    headers.U16(0);
    headers.U16(0);
    // Where the pixels start: straight after both headers, at byte 54.
    headers.U32(kHeadersSize);

    headers.U32(kInfoHeaderSize);
    headers.S32(info.biWidth);
    headers.S32(info.biHeight);
    headers.U16(info.biPlanes);
    headers.U16(info.biBitCount);
    headers.U32(info.biCompression);
    headers.U32(info.biSizeImage);
    headers.S32(info.biXPelsPerMeter);
    headers.S32(info.biYPelsPerMeter);
    headers.U32(info.biClrUsed);
    headers.U32(info.biClrImportant);
    std::memcpy(bytes, headers.Data(), kBmpHeadersSize);
    return true;
}

bool WriteBmp(FILE* file, const GdiBitmap& bitmap, std::string& error)
{
    if (bitmap.nWidth <= 0 || bitmap.nHeight <= 0 || !bitmap.pBits) {
        error = "the picture is empty";
        return false;
    }
    const std::size_t pixelBytes = bitmap.nStride * static_cast<std::size_t>(bitmap.nHeight);
    BYTE headers[kBmpHeadersSize];
    if (!MakeBmpHeaders(bitmap.header, pixelBytes, headers)) {
        error = "the picture is too large for a BMP file";
        return false;
    }
    // Two writes: the stream keeps the headers and hands the store, far
    // larger than its buffer, to the system in one call.
    if (std::fwrite(headers, 1, kBmpHeadersSize, file) != kBmpHeadersSize ||
        std::fwrite(bitmap.pBits.get(), 1, pixelBytes, file) != pixelBytes) {
        error = std::string("write error: ") + std::strerror(errno);
        return false;
    }
    return true;
}
