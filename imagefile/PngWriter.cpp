#include "imagefile/PngWriter.h"

#include "imagefile/FileBytes.h"
#include "imagefile/PngIdat.h"

#include <cstdint>
#include <cstring>
#include <zlib.h>

namespace imagefile {

namespace {

// A chunk: length, type, data and the CRC of type and data.
bool WriteChunk(FILE* file, const char (&type)[5], const std::uint8_t* data, std::size_t n, std::string& error)
{
    std::uint8_t head[8];
    PutU32(head, static_cast<std::uint32_t>(n));
    std::memcpy(head + 4, type, 4);
    // zlib takes a null buffer as a request for the initial value, so an
    // empty chunk's data is left out rather than passed.
    uLong crc = crc32(0, head + 4, 4);
    if (n > 0)
        crc = crc32_z(crc, data, n);
    std::uint8_t tail[4];
    PutU32(tail, static_cast<std::uint32_t>(crc));
    return WriteBytes(file, head, sizeof head, error) && WriteBytes(file, data, n, error) &&
           WriteBytes(file, tail, sizeof tail, error);
}

} // namespace

bool HasPngResolution(const pixels::Picture& picture)
{
    return picture.nXPelsPerMeter >= 0 && picture.nYPelsPerMeter >= 0;
}

std::uint64_t PngWriterBytes(std::int32_t width, std::int32_t height, const PngOptions& options)
{
    return PngIdatBytes(width, height, options);
}

bool WritePng(FILE* file, const pixels::Picture& picture, const PngOptions& options, std::string& error)
{
    if (!picture.HasPixels()) {
        error = "the picture is empty";
        return false;
    }
    // The rows are read as 3-byte pixels: a picture of another form would
    // be read past its rows' ends.
    if (picture.nPixelBytes != 3 || picture.nStride < static_cast<std::size_t>(picture.nWidth) * 3) {
        error = "the picture is not of 3-byte pixels";
        return false;
    }
    if (options.nLevel < kMinPngLevel || options.nLevel > kMaxPngLevel) {
        error = "the PNG level must be " + std::to_string(kMinPngLevel) + " to " + std::to_string(kMaxPngLevel);
        return false;
    }
    // The memory first, so that a picture too large for it leaves nothing
    // written.
    const PngIdatJobPtr job = PreparePngIdat(picture, options);
    if (!job) {
        error = "out of memory";
        return false;
    }
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t header[13];
    PutU32(header, static_cast<std::uint32_t>(picture.nWidth));
    PutU32(header + 4, static_cast<std::uint32_t>(picture.nHeight));
    header[8] = 8;  // bits per sample
    header[9] = 2;  // colour type: RGB
    header[10] = 0; // deflate
    header[11] = 0; // filter method 0
    header[12] = 0; // no interlacing
    if (!WriteBytes(file, kSignature, sizeof kSignature, error) || !WriteChunk(file, "IHDR", header, 13, error))
        return false;
    if (HasPngResolution(picture)) {
        std::uint8_t physical[9];
        PutU32(physical, static_cast<std::uint32_t>(picture.nXPelsPerMeter));
        PutU32(physical + 4, static_cast<std::uint32_t>(picture.nYPelsPerMeter));
        physical[8] = 1; // unit: metre
        if (!WriteChunk(file, "pHYs", physical, 9, error))
            return false;
    }
    return WritePngIdat(file, *job, error) && WriteChunk(file, "IEND", nullptr, 0, error);
}

} // namespace imagefile
