#include "tools/BmpWriter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

// The format is little-endian whatever the machine is.
void PutU16(std::vector<BYTE>& out, std::uint32_t value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}
void PutU32(std::vector<BYTE>& out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}
void PutS32(std::vector<BYTE>& out, std::int32_t value)
{
    PutU32(out, static_cast<std::uint32_t>(value));
}

} // namespace

bool WriteBmp(FILE* file, const ExportedBitmap& bitmap, std::string& error)
{
    const std::size_t stride = (bitmap.RowBytes() + 3) & ~static_cast<std::size_t>(3);
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(bitmap.nHeight);
    if (bitmap.nWidth <= 0 || bitmap.nHeight <= 0 ||
        pixelBytes > std::numeric_limits<std::uint32_t>::max() - kFileHeaderSize - kInfoHeaderSize) {
        error = "the picture is too large for a BMP file";
        return false;
    }

    std::vector<BYTE> headers;
    headers.reserve(kFileHeaderSize + kInfoHeaderSize);
    headers.push_back('B');
    headers.push_back('M');
    PutU32(headers, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + pixelBytes));
    PutU16(headers, 0);
    PutU16(headers, 0);
    PutU32(headers, kFileHeaderSize + kInfoHeaderSize);

    const BITMAPINFOHEADER& info = bitmap.header;
    PutU32(headers, kInfoHeaderSize);
    PutS32(headers, info.biWidth);
    PutS32(headers, info.biHeight);
    PutU16(headers, info.biPlanes);
    PutU16(headers, info.biBitCount);
    PutU32(headers, info.biCompression);
    PutU32(headers, info.biSizeImage);
    PutS32(headers, info.biXPelsPerMeter);
    PutS32(headers, info.biYPelsPerMeter);
    PutU32(headers, info.biClrUsed);
    PutU32(headers, info.biClrImportant);

    if (std::fwrite(headers.data(), 1, headers.size(), file) != headers.size()) {
        error = std::string("write error: ") + std::strerror(errno);
        return false;
    }
    std::vector<BYTE> row(stride, 0);
    for (LONG y = bitmap.nHeight - 1; y >= 0; --y) {
        const BYTE* in = bitmap.Row(y);
        for (std::size_t x = 0; x < static_cast<std::size_t>(bitmap.nWidth); ++x) {
            row[x * 3 + 0] = in[x * 3 + 2];
            row[x * 3 + 1] = in[x * 3 + 1];
            row[x * 3 + 2] = in[x * 3 + 0];
        }
        if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) {
            error = std::string("write error: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}
