#include "tools/PngWriter.h"

#include "tools/PngBytes.h"
#include "tools/PngIdat.h"

#include <cstdint>
#include <cstring>
#include <zlib.h>

namespace {

// A chunk: length, type, data and the CRC of type and data.
bool WriteChunk(FILE* file, const char (&type)[5], const BYTE* data, std::size_t n, std::string& error)
{
    BYTE head[8];
    PutU32(head, static_cast<std::uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    // zlib takes a null buffer as a request for the initial value, so an
    // empty chunk's data is left out rather than passed.
    uLong crc = crc32(0, head + 4, 4);
    if (n > 0)
        crc = crc32_z(crc, data, n);
    BYTE tail[4];
    PutU32(tail, static_cast<std::uint32_t>(crc));
    return WriteBytes(file, head, sizeof head, error) && WriteBytes(file, data, n, error) &&
           WriteBytes(file, tail, sizeof tail, error);
}

} // namespace

bool HasPngResolution(const GdiBitmap& bitmap)
{
    return bitmap.header.biXPelsPerMeter >= 0 && bitmap.header.biYPelsPerMeter >= 0;
}

std::uint64_t PngWriterBytes(LONG width, LONG height, const PngOptions& options)
{
    return PngIdatBytes(width, height, options);
}

bool WritePng(FILE* file, const GdiBitmap& bitmap, const PngOptions& options, std::string& error)
{
    if (bitmap.nWidth <= 0 || bitmap.nHeight <= 0 || !bitmap.pBits) {
        error = "the picture is empty";
        return false;
    }
    if (options.nLevel < kMinPngLevel || options.nLevel > kMaxPngLevel) {
        error = "the PNG level must be " + std::to_string(kMinPngLevel) + " to " + std::to_string(kMaxPngLevel);
        return false;
    }
    // The memory first, so that a picture too large for it leaves nothing
    // written.
    const std::shared_ptr<PngIdatJob> job = PreparePngIdat(bitmap, options);
    if (!job) {
        error = "out of memory";
        return false;
    }
    static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    BYTE header[13];
    PutU32(header, static_cast<std::uint32_t>(bitmap.nWidth));
    PutU32(header + 4, static_cast<std::uint32_t>(bitmap.nHeight));
    header[8] = 8;  // bits per sample
    header[9] = 2;  // colour type: RGB
    header[10] = 0; // deflate
    header[11] = 0; // filter method 0
    header[12] = 0; // no interlacing
    if (!WriteBytes(file, kSignature, sizeof kSignature, error) || !WriteChunk(file, "IHDR", header, 13, error))
        return false;
    if (HasPngResolution(bitmap)) {
        BYTE physical[9];
        PutU32(physical, static_cast<std::uint32_t>(bitmap.header.biXPelsPerMeter));
        PutU32(physical + 4, static_cast<std::uint32_t>(bitmap.header.biYPelsPerMeter));
        physical[8] = 1; // unit: metre
        if (!WriteChunk(file, "pHYs", physical, 9, error))
            return false;
    }
    return WritePngIdat(file, job, error) && WriteChunk(file, "IEND", nullptr, 0, error);
}
