/*
 * Parses a BMP file by taking four numbers from its headers, rebuilding the headers from them and
 * comparing byte for byte, then reading the rows in one block straight into a new picture.
 */
#include "bench/BmpPicture.h"

#include "imagefile/BmpFormat.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

std::int32_t LittleS32(const std::uint8_t* bytes)
{
    // Each byte is widened to unsigned before its shift, since a high byte of 0x80 or more shifted
    // as int would reach the sign bit. Bytes 00 10 00 00 give 4096.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

} // namespace

std::unique_ptr<pixels::Picture> ReadBmpPicture(const std::filesystem::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::uint8_t headers[imagefile::kBmpHeadersSize] = {};
    if (!in.read(reinterpret_cast<char*>(headers), sizeof headers)) {
        error = path.string() + ": no BMP headers";
        return nullptr;
    }
    // The headers must be those the writer makes for the size and the
    // resolution they give.
    const pixels::PictureSize size{LittleS32(headers + 18), LittleS32(headers + 22), LittleS32(headers + 38),
                                   LittleS32(headers + 42)};
    std::uint8_t expected[imagefile::kBmpHeadersSize];
    // The order matters: expected holds nothing until MakeBmpHeaders has succeeded.
    if (!imagefile::MakeBmpHeaders(size, expected) || std::memcmp(headers, expected, sizeof headers) != 0) {
        error = path.string() + ": not a 24-bit bottom-up BMP file as the converter writes it";
        return nullptr;
    }
    std::unique_ptr<pixels::Picture> picture =
        pixels::MakeRgbPicture(size.nWidth, size.nHeight, pixels::PictureStart::kToOverwrite);
    if (!picture) {
        error = path.string() + ": out of memory";
        return nullptr;
    }
    picture->nXPelsPerMeter = size.nXPelsPerMeter;
    picture->nYPelsPerMeter = size.nYPelsPerMeter;
    const auto bytes = static_cast<std::streamsize>(picture->nStride * static_cast<std::size_t>(picture->nHeight));
    // The count is stride times height, so the file's rows must have the picture's stride, padding
    // included. Bytes after the last row go unnoticed; a short read drops the half-filled picture.
    if (!in.read(reinterpret_cast<char*>(picture->pBits.get()), bytes)) {
        error = path.string() + ": the rows are cut short";
        return nullptr;
    }
    return picture;
}
